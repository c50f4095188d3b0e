/*
 * Decides whether a lobby can play, starts its match and leaves it. Starting pushes the rollback,
 * delay and prediction choices to the service before start_match, while leaving resets the room's
 * local state and sends the player back to the lobby list.
 */
#include "launcher/netplay/lobby_match_start.h"

#include "launcher/netplay/lobby_match_rules.h"
#include "launcher/netplay/netplay_actions.h"

#include <algorithm>

LobbyRoomFlags& lobby_room_flags() {
    static LobbyRoomFlags flags;
    return flags;
}

// The first obstacle found is the one reported, so the order of the tests sets their priority;
// nullptr means nothing blocks the match.
const char* lobby_play_blocked_reason(const LobbySnapshot& snapshot) {
    if (snapshot.seated_count <= 1)
        return "Waiting for another player to join";
    if (snapshot.local_cannot_play)
        return "Select your copy of the game first";
    if (snapshot.local_missing_files_count > 0)
        return "Select the files this lobby's mods need first";
    if (snapshot.not_ready_count > 0)
        return "Waiting for every player to be ready (their copy of the game, or this lobby's mods)";
    if (snapshot.needs_files_count > 0)
        return "Waiting for every player to select the files this lobby's mods need";
    return nullptr;
}

int lobby_highest_latency(const NetplayServiceTable* service) {
    if (!service || !service->member_count || !service->get_member)
        return 0;
    // Starting from 0 makes an empty lobby, or members with a negative latency, count as 0.
    int highest = 0;
    const int count = service->member_count(service->user);
    for (int index = 0; index < count; ++index) {
        NetplayMember member{};
        if (service->get_member(service->user, index, &member) && !member.is_local)
            highest = std::max(highest, member.latency_ms);
    }
    return highest;
}

void lobby_start_match(LauncherModel* model, const NetplayServiceTable* service) {
    if (!model || !service)
        return;
    NetplayPageState& state = model->netplay_page;
    if (service->set_rollback_enabled)
        service->set_rollback_enabled(service->user, state.rollback_enabled);
    const int latency = lobby_highest_latency(service);
    // A delay set by hand is kept. Otherwise 100 ms with rollback gives 7 frames, and the
    // prediction below, which is derived from this value and so must come second, becomes 11.
    if (!state.manual_input_delay && service->set_input_delay) {
        state.input_delay = netplay_auto_input_delay(latency, state.rollback_enabled);
        service->set_input_delay(service->user, state.input_delay);
    }
    if (state.rollback_enabled && !state.manual_input_prediction && service->set_input_prediction) {
        state.input_prediction = netplay_auto_input_prediction(state.input_delay);
        service->set_input_prediction(service->user, state.input_prediction);
    }
    if (service->set_start_option) {
        // Without a query entry the answer counts as no, which sets the option to 1.
        bool query_says_no = !service->start_option_query || service->start_option_query(service->user, 1) == 0;
        service->set_start_option(service->user, query_says_no ? 1 : 0);
    }
    // start_match returns 0 on success.
    if (!service->start_match || service->start_match(service->user, &model->settings) != 0) {
        netplay_set_status(model, "Could not start lobby (need at least two players, or server rejected start).");
        return;
    }
    netplay_set_status(model, "%s", "");
    // A launch that is already pending is taken at once; otherwise the status tells the player
    // that the match is starting.
    if (service->has_pending_launch && service->has_pending_launch(service->user))
        netplay_take_pending_launch(model);
    else
        netplay_set_status(model, "Starting match\xE2\x80\xA6");
}

void lobby_leave(LauncherModel* model) {
    NetplayPageState& state = model->netplay_page;
    lobby_room_flags().rom_prompt_later = false;
    state.joined_lan_lobby = 0;
    state.lobby_settings_open = 0;
    model->room_size = 0;
    if (const NetplayServiceTable* service = netplay_service(model); service && service->leave_lobby)
        service->leave_lobby(service->user);
    launcher_model_set_page(model, launcher_page_netplay);
    // Makes the list page request a fresh list instead of showing the one from before the lobby.
    state.lobby_list_requested = 0;
}
