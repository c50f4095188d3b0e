// The seat tables of the lobby room and what a dragged row dropped on another
// row asks of the netplay service: the host moves somebody, a player asks for
// an empty seat or asks the occupant to swap. Refusals go to the netplay
// status line.
#pragma once

#include "launcher/netplay/lobby_snapshot.h"

// One seat table: the players (first seat 0, prefix "P") or the spectators
// (first seat = the first spectator seat, prefix "S").
struct LobbySeatGroup {
    const NetplayMember* members;
    const uint8_t* occupied;
    int32_t rows;
    int32_t first_seat;
    bool spectators;
    const char* prefix;
};

inline constexpr const char* lobby_seat_payload_type = "NETPLAY_MEMBER_SLOT";

LobbySeatGroup lobby_player_group(const LobbySnapshot& snapshot);
LobbySeatGroup lobby_spectator_group(const LobbySnapshot& snapshot);

// Whether the row at place may be dragged by the local user.
bool lobby_row_draggable(const NetplayServiceTable* service, const LobbySeatGroup& group, int place,
                         bool local_is_host);

// A row of seat dragged_seat dropped on the row at place of target.
void lobby_member_drop(LauncherModel* model, const NetplayServiceTable* service, const LobbySeatGroup& target,
                       int place, const LobbySeatGroup* groups, int group_count, int dragged_seat,
                       bool local_is_host);
