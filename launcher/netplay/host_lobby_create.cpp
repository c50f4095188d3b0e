/*
 * Turns the host dialog's fields into a created lobby. host_lobby_can_create tells whether the
 * port, address and disc allow it; host_lobby_create checks the name and disc, settles the port,
 * sends the netplay options and then creates the lobby. A refusal returns false, in most cases
 * with a message in lobby_name_error or the shared dialog_error. The address, port and room size
 * are written back only after the service has accepted the lobby.
 */
#include "launcher/netplay/host_lobby_create.h"

#include "launcher/model/players.h"
#include "launcher/model/readiness.h"
#include "launcher/model/udp_ports.h"
#include "launcher/netplay/lobby_match_rules.h"
#include "launcher/netplay/netplay_actions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

char dialog_error[160];

}  // namespace

char* host_lobby_dialog_error() { return dialog_error; }

bool host_lobby_can_create(const LauncherModel* model) {
    const NetplayPageState& state = model->netplay_page;
    return netplay_port_text_valid(model->host_port_text) &&
           netplay_advertised_address_usable(state.advertised_address) && launcher_model_can_netplay(model);
}

bool host_lobby_create(LauncherModel* model) {
    NetplayPageState& state = model->netplay_page;
    const NetplayServiceTable* service = netplay_service(model);
    // An empty name skips the check, since a default name is used for it further down.
    if (service && service->validate_name && model->host_lobby_name[0] &&
        service->validate_name(service->user, model->host_lobby_name) != 0) {
        netplay_copy(state.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
        return false;
    }
    if (!launcher_model_can_netplay(model)) {
        netplay_copy(dialog_error, netplay_refusal_reason(model, "Disc TOC not valid for netplay."));
        return false;
    }
    if (!service || !service->create_lobby)
        return false;
    const bool lan = state.host_dialog_lan;
    if (!lan)
        netplay_refresh_lobby_list(model);

    const char* port_text = model->host_port_text[0] ? model->host_port_text : "7777";
    char host_address[96];
    std::snprintf(host_address, sizeof host_address, "%s:%s",
                  state.advertised_address[0] ? state.advertised_address : "127.0.0.1", port_text);
    const int port = netplay_port_of_address(host_address);
    // Composed before the search below can move host_address to another port, so the message names
    // the port the user asked for.
    char port_busy[160];
    std::snprintf(port_busy, sizeof port_busy,
                  lan ? "Port %s is already in use. Choose a different port for this LAN lobby."
                      : "No free UDP port near %s. Try again.",
                  port_text);
    // A LAN lobby takes exactly the port entered or fails. Otherwise a different free port may be
    // used, and host_address is rewritten to match.
    if (lan) {
        if (!netplay_udp_port_free(port)) {
            netplay_copy(dialog_error, port_busy);
            return false;
        }
    } else {
        const int free_port = netplay_find_free_udp_port(port, 32);
        if (free_port < 0 ||
            (free_port != port && netplay_set_address_port(host_address, sizeof host_address, free_port) != 0)) {
            netplay_copy(dialog_error, port_busy);
            return false;
        }
    }

    const char* name = model->host_lobby_name[0] ? model->host_lobby_name : "Netplay Lobby";
    const int limit = launcher_model_player_limit(model, lan ? 0 : 1);
    // The limit is applied last and so wins over the 2 to 8 range: 12 players with a limit of 4
    // become 8, then 4.
    state.host_max_players = std::min(std::clamp(state.host_max_players, 2, 8), limit);

    // The options go to the service before the lobby is created. Each setter is optional, and a
    // missing one is skipped.
    if (service->set_rollback_enabled)
        service->set_rollback_enabled(service->user, state.rollback_enabled);
    if (service->set_input_prediction)
        service->set_input_prediction(service->user, state.input_prediction);
    if (service->set_input_delay)
        service->set_input_delay(service->user, state.input_delay);

    const int result = service->create_lobby(service->user, name, host_address, state.host_password,
                                             &model->settings, lan ? 1 : 0, state.host_max_players);
    // The port test above holds only for the moment it was made, so the service can still refuse
    // with -4, which shows the same port message.
    if (result == -4) {
        netplay_copy(dialog_error, port_busy);
        return false;
    }
    if (result != 0) {
        netplay_copy(dialog_error, "Could not create lobby.");
        return false;
    }
    // The port may have moved, say from 7777 to 7779, so the field takes the one really used
    // before the settings are saved.
    if (const char* colon = std::strrchr(host_address, ':'))
        netplay_copy(model->host_port_text, colon + 1);
    netplay_copy(state.lan_lobby_address, host_address);
    netplay_copy(state.selected_address, state.advertised_address);
    save_netplay_network_settings(model);
    dialog_error[0] = 0;
    model->room_size = state.host_max_players;
    // A lobby not created as LAN still counts as one when the service has no is_connected or
    // reports no connection.
    state.joined_lan_lobby = lan || !service->is_connected || service->is_connected(service->user) == 0;
    state.host_dialog_open = 0;
    return true;
}
