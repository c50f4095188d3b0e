// A netplay service of the tests: every slot of NetplayServiceTable answers
// from this record and logs its call; a test nulls the slots it wants
// absent. No network traffic.
#pragma once

#include "launcher/netplay/netplay_records.h"

#include <string>
#include <vector>

struct FakeNetplay {
    NetplayServiceTable table{};
    std::vector<std::string> calls;  // "name" or "name(args)"

    int connected = 0;
    int connecting = 0;
    int sign_in = 0;  // sign_in_state
    int sign_in_offered = 1;
    std::string account_name;
    std::string account_handle;
    std::string sign_in_error_text;
    std::vector<NetplayHostAddress> host_addresses;
    std::string detected_address;
    std::vector<NetplayLobbyInfo> lobbies;
    std::vector<NetplayMember> members;
    std::vector<NetplayOnlinePlayer> online;
    std::vector<NetplayChatLine> room_chat, server_chat;
    std::vector<NetplayQueueInfo> queues;
    std::vector<NetplayLobbyMod> lobby_mods;
    int join_result = 0;
    int create_result = 0;
    int start_result = 0;
    int join_automatch_result = 0;
    int move_result = 0, request_seat_result = 0, request_swap_result = 0;
    int report_result = 0;
    int chat_send_result = 0;
    int validate_result = 0;
    int set_account_name_result = 0;
    int start_sign_in_result = 0;
    std::string error_code;  // last_error_code
    std::string matchmaking;
    int public_endpoint = 0;
    NetplayMatch pending{};
    int is_host_answer = 0;
    int in_lobby_answer = 1;
    int room_capacity_answer = 0;
    int spectators_enabled_answer = 0, spectator_slots = 0, first_spectator = 0;
    int lobby_kind_answer = 0, tandem = 0;
    int host_can_spectate_answer = 0;
    int guest_cards = 1;
    int match_state_answer = 0;
    NetplayMatchOffer offer{};
    int swap_state_answer = 0;
    int swap_request_seat = -1;
    std::string swap_request_name;
    int start_option_answer = 0;
    int spectators_allowed_answer = 0;
    int set_max_players_answer = 1;
    std::string lobby_server;
    std::string blocked;
    int input_delay_answer = 4, input_prediction_answer = 8, rollback_answer = 1;
    int player_limit_lan = 2, player_limit_online = 4;  // the player_limit slot (online flag)
    std::string joined_key;  // the key of the last join_lobby
    NetplayAutomatchStatus automatch{};  // what automatch_status reports
};

// Fills fake.table with every slot pointing at fake.
void fake_netplay_install(FakeNetplay& fake);
bool fake_called(const FakeNetplay& fake, const std::string& call);
int fake_call_count(const FakeNetplay& fake, const std::string& prefix);

NetplayMember fake_member(int seat, const char* name, int latency = -1, bool local = false, bool host = false);
// A chat line from sender (account "acct-<sender>", message id "m<serial>").
NetplayChatLine fake_chat_line(const char* sender, const char* text, uint32_t serial, bool local = false);
NetplayLobbyInfo fake_lobby(const char* key, const char* name, int players, int max_players, int password = 0);
