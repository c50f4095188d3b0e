// One picture of the lobby room, rebuilt from the netplay service every frame
// by the room page, its rows and its footer: who sits in which seat, who
// watches, who is not ready or still lacks files for the lobby's mods.
#pragma once

#include <string>
#include <vector>

#include "launcher/netplay/netplay_records.h"
#include "runtime/launcher_mod_provider.h"

constexpr int lobby_max_seats = 8;
constexpr int lobby_max_spectators = 4;

struct LobbySnapshot {
    NetplayMember seats[lobby_max_seats];
    uint8_t seat_occupied[lobby_max_seats];
    NetplayMember spectators[lobby_max_spectators];
    uint8_t spectator_occupied[lobby_max_spectators];
    int32_t seat_count;            // 2..8
    int32_t spectator_slot_count;  // 0..4
    int32_t first_spectator_seat;
    int32_t seated_count;          // occupied seats below the seat count
    int32_t not_ready_count;
    char not_ready_names[160];     // ", "-joined
    int32_t needs_files_count;
    char needs_files_text[256];    // "name (files)" items, ", "-joined
    int32_t local_missing_files_count;
    char local_missing_files[160]; // ", "-joined resource labels
    uint8_t local_cannot_play;
    uint8_t local_is_host;
    uint8_t tandem;                // two linked consoles, 2 players each
};

// A file the lobby's mods need that this user has not selected yet.
struct LobbyModNeed {
    std::string package_id;
    std::string feature_id;
    std::string mod_name;
    PlinthLauncherCModResource resource;
};

void read_lobby_snapshot(LauncherModel* model, const NetplayServiceTable* service, LobbySnapshot* out);
std::vector<LobbyModNeed> list_lobby_mod_needs(const LauncherModel* model, const NetplayServiceTable* service);
// The files a member's plan ("package/feature" items, ";"-separated) names:
// the labels of each feature's required resources, else the feature id.
std::string describe_needed_files(const LauncherModel* model, const char* files_plan);
// What the PlayStation profile tells the service of the user's slot-1 card:
// -1 on other profiles, 0 switched off or found invalid, else 1.
int local_memcard_offer_state(const LauncherModel* model);
