// The records the netplay pages exchange with the host's netplay service
// (fixed layouts; the launcher zeroes each before a call), and the page state
// the netplay pages keep for one launcher run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/model/launcher_model.h"

struct NetplayHostAddress {
    char address[64];
    char label[64];
};
static_assert(offsetof(NetplayHostAddress, label) == 64);
static_assert(sizeof(NetplayHostAddress) == 128);

struct NetplayLobbyInfo {
    char key[40];        // "lan:" followed by the host's address for a LAN / Direct IP lobby
    char name[160];      // empty shows "Unnamed lobby"
    int32_t players;
    int32_t max_players;
    int32_t password_protected;
    int32_t latency_ms;  // negative when not measured
    int32_t kind;        // 1 Tandem (two linked consoles)
    char country[4];     // two letters
    int32_t spectators_allowed;
    int32_t max_spectators;
    int32_t spectators_present;
    int32_t latency_estimated;
};
static_assert(offsetof(NetplayLobbyInfo, players) == 200);
static_assert(offsetof(NetplayLobbyInfo, country) == 220);
static_assert(offsetof(NetplayLobbyInfo, latency_estimated) == 236);
static_assert(sizeof(NetplayLobbyInfo) == 240);

struct NetplayMember {
    int32_t seat;  // 0..7 for players; spectators: first spectator seat + place
    char name[64]; // non-empty: the seat is occupied
    char account_id[40];
    int32_t ready;  // selected his copy of the game
    int32_t is_host;
    int32_t latency_ms;  // negative when not measured
    int32_t is_local;
    int32_t bios_known;  // the three BIOS fields are valid
    int32_t has_scph_dump;
    int32_t uses_openbios;
    int32_t is_spectator;
    int32_t can_bring_card;
    int32_t has_card;
    int32_t card_offered;
    char country[4];
    int32_t mods_known;  // the two counts below are valid
    int32_t missing_mods;
    int32_t missing_files;
    char files_plan[256];  // ";"-separated "package/feature" items
};
static_assert(offsetof(NetplayMember, account_id) == 68);
static_assert(offsetof(NetplayMember, ready) == 108);
static_assert(offsetof(NetplayMember, country) == 152);
static_assert(offsetof(NetplayMember, files_plan) == 168);
static_assert(sizeof(NetplayMember) == 424);

struct NetplayOnlinePlayer {
    char name[64];  // empty shows "Player"
    char account_id[40];
    char country[4];
    char lobby_name[64];
    int32_t in_lobby;
    int32_t hosting;
    int32_t is_local;
};
static_assert(offsetof(NetplayOnlinePlayer, in_lobby) == 172);
static_assert(sizeof(NetplayOnlinePlayer) == 184);

struct NetplayChatLine {
    char sender[64];
    char message_id[40];
    char account_id[40];
    char text[256];
    int32_t from_local;
    int32_t system;
    uint32_t serial;
};
static_assert(offsetof(NetplayChatLine, text) == 144);
static_assert(sizeof(NetplayChatLine) == 412);

struct NetplayQueueInfo {
    char id[48];
    char label[64];  // empty shows the id
    char description[128];
    char release[52];
};
static_assert(sizeof(NetplayQueueInfo) == 292);

struct NetplayMatchOffer {
    char opponent_name[64];
    char opponent_handle[64];
    char country[4];
    char queue_label[64];
    int32_t latency_ms;  // negative when not measured
    int32_t seconds_left;
};
static_assert(offsetof(NetplayMatchOffer, latency_ms) == 196);
static_assert(sizeof(NetplayMatchOffer) == 204);

struct NetplayLobbyMod {
    char package_id[128];
    char name[64];
    int32_t in_use;
    uint8_t reserved[296];
    char feature_ids[192];  // ","-separated
};
static_assert(offsetof(NetplayLobbyMod, in_use) == 192);
static_assert(offsetof(NetplayLobbyMod, feature_ids) == 492);
static_assert(sizeof(NetplayLobbyMod) == 684);

// The automatch queue as the service reports it.
struct NetplayAutomatchStatus {
    int32_t offered;         // the lobby server runs automatch
    int32_t queue_state;     // 0 idle, 1 queued, 2 an offer to answer, 3 accepted, waiting for the other side
    int32_t waiting;         // players in the queue, the user included
    int32_t seconds_queued;  // while queued
};
static_assert(sizeof(NetplayAutomatchStatus) == 16);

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

// The netplay pages' state for one launcher run that the launcher model does
// not hold: dialogs, the host address list, the match settings, chats and the
// report. Lives beside the model (netplay_page_state) until the model carries
// these fields itself.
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

// The page state of this model's launcher run: a fresh one (the defaults of
// netplay_page_state_defaults) whenever another model asks.
NetplayPageState& netplay_page_state(const LauncherModel* model);
void netplay_page_state_defaults(NetplayPageState& state);

// The service table when netplay is available, else null.
const NetplayServiceTable* netplay_service(const LauncherModel* model);

// Writes the netplay status line (printf form, cut at its capacity).
void netplay_set_status(LauncherModel* model, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* netplay_status(const LauncherModel* model);

// Copies a text (null as empty) into a fixed text field, cut at its end.
template <size_t N>
void netplay_copy(char (&field)[N], const char* text) {
    size_t i = 0;
    for (; text && text[i] && i + 1 < N; ++i)
        field[i] = text[i];
    field[i] = 0;
}
