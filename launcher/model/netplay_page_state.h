// The netplay pages' state kept in the launcher model, and the host address
// record it shares with the netplay service.
#pragma once

#include <cstddef>
#include <cstdint>

struct NetplayHostAddress {
    char address[64];
    char label[64];
};
static_assert(offsetof(NetplayHostAddress, label) == 64);
static_assert(sizeof(NetplayHostAddress) == 128);

constexpr int netplay_max_host_addresses = 8;
constexpr size_t netplay_status_capacity = 160;

enum NetplayMode : int32_t {
    netplay_mode_none = 0,
    netplay_mode_lan = 1,     // "LAN / Direct IP"
    netplay_mode_online = 2,  // "Online Netplay"
};

// One chat's input state; the caller keeps one per chat.
struct NetplayChatInput {
    char edit[256];
    int32_t last_serial;
    uint8_t refocus;
};

// The netplay pages' dialogs, host address list, match settings, chats and
// report for one launcher run; the launcher model holds it beside its other
// netplay page fields (`LauncherModel::netplay_page`).
struct NetplayPageState {
    int32_t mode;  // NetplayMode
    char status[netplay_status_capacity];
    uint8_t lobby_list_requested;
    uint8_t joined_lan_lobby;
    char lan_lobby_address[96];

    uint8_t name_modal_open;
    uint8_t name_prompted;
    char name_edit[64];
    char name_error[128];

    uint8_t host_dialog_open;
    uint8_t host_dialog_lan;
    char lobby_name_error[128];
    char host_password[64];
    int32_t host_max_players;

    uint8_t password_prompt_open;  // "Join Lobby"
    char typed_password[64];
    char join_error[160];  // the service's refusal, shown in the join dialogs

    uint8_t join_direct_open;
    char join_direct_password[64];

    uint8_t network_settings_open;
    char lobby_url_edit[256];
    char network_settings_error[160];

    NetplayHostAddress host_addresses[netplay_max_host_addresses];
    int32_t host_address_count;
    char advertised_address[64];
    char selected_address[64];  // empty: use the advertised one

    int32_t input_delay;       // frames, 2..20
    int32_t input_prediction;  // frames, 2..16
    uint8_t manual_input_delay;
    uint8_t manual_input_prediction;
    uint8_t rollback_enabled;

    uint8_t lobby_settings_open;
    char public_address[64];
    uint8_t public_address_fetched;
    char match_relay[200];

    NetplayChatInput server_chat;
    NetplayChatInput room_chat;

    uint8_t automatch_open;
    uint8_t match_found_opened;

    uint8_t report_open;
    char report_message_id[40];
    char report_name[64];
    int32_t report_reason;  // 0..6
    char report_note[512];
    char report_error[160];

    uint8_t moderation_list_open;
};

// The state a launcher run starts with: the match settings' defaults.
void netplay_page_state_defaults(NetplayPageState& state);
