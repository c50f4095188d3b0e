// The records the netplay pages exchange with the host's netplay service
// (fixed layouts; the launcher zeroes each before a call). The pages' own
// state lives in the launcher model (netplay_page_state.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/model/launcher_model.h"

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
