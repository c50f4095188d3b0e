// The lobby room footer's actions: leaving the room, the reasons PLAY waits,
// and starting the match with the input delay and prediction settled from the
// measured latencies.
#pragma once

#include "launcher/netplay/lobby_snapshot.h"

// Process-wide flags of the room page and its footer.
struct LobbyRoomFlags {
    double decline_swaps_until = 0;    // ImGui time; swap requests are declined before it
    bool rom_prompt_later = false;     // "Later" on the Game ROM needed prompt
    bool host_settings_loaded = false; // the host's match settings were read since Settings opened
};
LobbyRoomFlags& lobby_room_flags();

// Why the host's PLAY is disabled (the first reason that holds), or null.
const char* lobby_play_blocked_reason(const LobbySnapshot& snapshot);

// The highest latency of the other members (ms), 0 when none is known.
int lobby_highest_latency(const NetplayServiceTable* service);
void lobby_start_match(LauncherModel* model, const NetplayServiceTable* service);
void lobby_leave(LauncherModel* model);
