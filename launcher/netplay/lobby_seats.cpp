/*
 * Turns a row dropped in the room into at most one move, seat or swap request to the netplay
 * service. Both tables share one seat numbering, so a drop is resolved by finding the table that
 * holds the dragged seat and adding the target place to the target table's first seat. The host
 * moves other members directly, while the local user's own row goes through a seat or swap
 * request, apart from host moves that touch the spectator table.
 */
#include "launcher/netplay/lobby_seats.h"

namespace {

const char* const host_cannot_spectate = "This room cannot run the match with the host in the spectator table.";

// A service without this query counts as a no, so the host is kept out of the spectator table.
bool host_may_spectate(const NetplayServiceTable* service) {
    return service->host_can_spectate && service->host_can_spectate(service->user);
}

void move_or_report(LauncherModel* model, const NetplayServiceTable* service, int from, int to, const char* name,
                    const LobbySeatGroup& target, int place) {
    if (service->move_member(service->user, from, to) != 0)
        netplay_set_status(model, "Could not move %s to %s%d.", name, target.prefix, place + 1);
}

// An occupied target becomes a swap request to its occupant, and an empty one a plain seat
// request.
void request_rule(LauncherModel* model, const NetplayServiceTable* service, const LobbySeatGroup& target,
                  int place, int seat) {
    if (target.occupied[place]) {
        if (!service->request_swap)
            netplay_set_status(model, "%s%d is taken.", target.prefix, place + 1);
        else if (service->request_swap(service->user, seat) != 0)
            netplay_set_status(model, "Could not ask %s to swap seats.", target.members[place].name);
        return;
    }
    if (!service->request_seat || service->request_seat(service->user, seat) != 0)
        netplay_set_status(model, "Could not move to %s%d (seat refused by the host).", target.prefix, place + 1);
}

}  // namespace

LobbySeatGroup lobby_player_group(const LobbySnapshot& snapshot) {
    return {snapshot.seats, snapshot.seat_occupied, snapshot.seat_count, 0, false, "P"};
}

// The group only points into the snapshot, so it must not outlive it.
LobbySeatGroup lobby_spectator_group(const LobbySnapshot& snapshot) {
    return {snapshot.spectators, snapshot.spectator_occupied, snapshot.spectator_slot_count,
            snapshot.first_spectator_seat, true, "S"};
}

bool lobby_row_draggable(const NetplayServiceTable* service, const LobbySeatGroup& group, int place,
                         bool local_is_host) {
    if (!service || place < 0 || place >= group.rows || !group.occupied[place])
        return false;
    // The user's own row needs just one way to move, since a guest can still ask for a seat or a
    // swap.
    if (group.members[place].is_local)
        return (local_is_host && service->move_member) || service->request_seat || service->request_swap;
    return local_is_host && service->move_member;
}

void lobby_member_drop(LauncherModel* model, const NetplayServiceTable* service, const LobbySeatGroup& target,
                       int place, const LobbySeatGroup* groups, int group_count, int dragged_seat,
                       bool local_is_host) {
    if (!service || place < 0 || place >= target.rows)
        return;
    const LobbySeatGroup* source = nullptr;
    // The first table whose range holds the seat wins: with spectators starting at 8, seat 9 is
    // past the player rows and gives spectator place 1.
    for (int k = 0; k < group_count && !source; ++k) {
        int index = dragged_seat - groups[k].first_seat;
        if (index >= 0 && index < groups[k].rows)
            source = &groups[k];
    }
    if (!source)
        return;
    const NetplayMember& dragged = source->members[dragged_seat - source->first_seat];
    const int seat = target.first_seat + place;

    // Another member's row moves only by the host's hand; for a guest the drop does nothing.
    if (!dragged.is_local) {
        if (seat != dragged_seat && local_is_host && service->move_member)
            move_or_report(model, service, dragged_seat, seat, dragged.name, target, place);
        return;
    }
    if (seat == dragged_seat)
        return;
    if (local_is_host) {
        if (target.spectators && !host_may_spectate(service)) {
            netplay_set_status(model, "%s", host_cannot_spectate);
            return;
        }
        // Reached with a spectator table involved only if the host may watch. Moves between player
        // seats fall through to the request below.
        if ((source->spectators || target.spectators) && host_may_spectate(service) && service->move_member) {
            move_or_report(model, service, dragged_seat, seat, dragged.name, target, place);
            return;
        }
        request_rule(model, service, target, place, seat);
        return;
    }
    // A spectator guest taking the host's player seat would put the host in
    // the spectator table.
    if (source->spectators && target.occupied[place] && target.members[place].is_host &&
        !host_may_spectate(service)) {
        netplay_set_status(model, "%s", host_cannot_spectate);
        return;
    }
    request_rule(model, service, target, place, seat);
}
