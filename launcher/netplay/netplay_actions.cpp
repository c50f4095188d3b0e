/*
 * Carries out what the netplay pages ask for: refreshing addresses and lobbies, hosting, joining,
 * showing errors and starting a match. Each action looks up the service table on the model, checks
 * that the optional entries it uses exist, and leaves its outcome in the page state or the status
 * line. Network settings are read once per process and feed the address choice, which the host
 * dialog then reuses. A launch the service offers passes the content and mod checks before the
 * model is told to run. Three process-wide variables keep the block list from being resent and the
 * settings from being reread.
 */
#include "launcher/netplay/netplay_actions.h"

#include "launcher/model/moderation.h"
#include "launcher/model/players.h"
#include "launcher/model/readiness.h"
#include "launcher/model/udp_ports.h"
#include "launcher/netplay/netplay_network_settings.h"
#include "launcher/netplay/netplay_texts.h"
#include "records/input_file.h"
#include "runtime/launcher_mod_provider.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t blocked_list_capacity = 10496;

// Process-wide: the block list last sent to the service, and whether the
// network settings file was read.
char published_blocked_list[blocked_list_capacity];
bool blocked_list_published = false;
bool network_settings_read = false;

bool has_text(const char* text) { return text && text[0]; }

// A service that cannot report its connection counts as not connected.
bool service_connected(const NetplayServiceTable* service) {
    return service->is_connected && service->is_connected(service->user);
}

bool starts_with_lan(const char* key) { return std::strncmp(key, "lan:", 4) == 0; }

}  // namespace

// The account name wins only in sign-in state 2 and when it is not empty; otherwise the name from
// the settings is used, which may be empty. The text is borrowed from the service or the model, so
// callers must not free it.
const char* netplay_display_name(const LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (service && service->sign_in_state && service->account_display_name &&
        service->sign_in_state(service->user) == 2) {
        const char* account = service->account_display_name(service->user);
        if (has_text(account))
            return account;
    }
    return model->settings.player_name;
}

const char* netplay_refusal_reason(const LauncherModel*, const char* fallback) {
    // The model keeps no refusal reason of its own for this program's
    // selections (a cartridge has no disc layout to refuse).
    return fallback;
}

// A null player name gives "'s Lobby", and a long one is cut to fit the buffer.
void netplay_default_lobby_name(char* out, size_t out_size, const char* player_name) {
    std::snprintf(out, out_size, "%s's Lobby", player_name ? player_name : "");
}

// Rebuilds the address list from the service, then settles which entry is advertised. The local
// address is detected only if the service listed none.
void netplay_refresh_host_addresses(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service)
        return;
    NetplayPageState& state = model->netplay_page;
    state.host_address_count = 0;
    // Does not check for a full list. The loop below adds at most one entry per index, and the
    // detected address is added only to an empty list.
    auto append = [&](const char* address, const char* label) {
        NetplayHostAddress& entry = state.host_addresses[state.host_address_count++];
        netplay_copy(entry.address, address);
        netplay_copy(entry.label, label);
    };
    if (service->get_host_address) {
        for (int index = 0; index < netplay_max_host_addresses; ++index) {
            NetplayHostAddress entry{};
            if (!service->get_host_address(service->user, index, &entry))
                break;
            entry.address[sizeof entry.address - 1] = 0;
            entry.label[sizeof entry.label - 1] = 0;
            // An empty address is marked as known so that it is skipped like a duplicate.
            bool known = !entry.address[0];
            for (int k = 0; k < state.host_address_count && !known; ++k)
                known = std::strcmp(state.host_addresses[k].address, entry.address) == 0;
            if (!known)
                append(entry.address, entry.label);
        }
    }
    if (state.host_address_count == 0 && service->detect_local_address) {
        char detected[64] = "";
        if (service->detect_local_address(service->user, detected, sizeof detected) && detected[0]) {
            detected[sizeof detected - 1] = 0;
            append(detected, "Local network");
        }
    }
    if (state.host_address_count == 0) {
        // Only the advertised text changes. The selected address is kept, so it is looked for
        // again once addresses return.
        netplay_copy(state.advertised_address, "Unavailable");
        return;
    }
    // The user's choice comes before the advertised address. If the wanted one is no longer
    // listed, the first entry replaces it in both fields.
    const char* wanted = state.selected_address[0] ? state.selected_address : state.advertised_address;
    const NetplayHostAddress* picked = &state.host_addresses[0];
    for (int k = 0; k < state.host_address_count; ++k)
        if (std::strcmp(state.host_addresses[k].address, wanted) == 0) {
            picked = &state.host_addresses[k];
            break;
        }
    char address[64];
    netplay_copy(address, picked->address);
    netplay_copy(state.advertised_address, address);
    netplay_copy(state.selected_address, address);
}

// Sends the player name first, then asks for the list. Without a connection it also starts one,
// unless an attempt is already running, and says so on the status line.
void netplay_refresh_lobby_list(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service)
        return;
    NetplayPageState& state = model->netplay_page;
    if (service->set_player_name && model->settings.player_name[0])
        service->set_player_name(service->user, model->settings.player_name);
    if (service_connected(service)) {
        if (service->is_connecting)
            service->is_connecting(service->user);
        if (service->request_lobby_list)
            service->request_lobby_list(service->user);
        state.lobby_list_requested = 1;
        return;
    }
    bool connecting = service->is_connecting && service->is_connecting(service->user);
    if (!connecting && service->connect)
        service->connect(service->user);
    // The list is requested even though the connection may not be up yet; the flag below records
    // only that it was asked for, not that it arrived.
    if (service->request_lobby_list)
        service->request_lobby_list(service->user);
    state.lobby_list_requested = 1;
    netplay_set_status(model, "Connecting to lobby server\xE2\x80\xA6");
}

void netplay_join_automatch_queue(LauncherModel* model, const char* queue_id) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service || !service->join_automatch)
        return;
    // Zero means the queue accepted the request, and any older message is cleared.
    if (service->join_automatch(service->user, queue_id ? queue_id : "") == 0) {
        netplay_set_status(model, "%s", "");
        return;
    }
    const char* message = service->matchmaking_message ? service->matchmaking_message(service->user) : nullptr;
    netplay_set_status(model, "%s", has_text(message) ? message : "Could not join the automatch queue.");
}

// Shows the service's last error once, then clears it. The code is looked up in the error table
// first, and only an unlisted code is tried as a start refusal; one that neither knows is shown as
// it is.
void netplay_show_lobby_error(LauncherModel* model, const NetplayServiceTable* service) {
    if (!model || !service || !service->last_error_code)
        return;
    const char* reported = service->last_error_code(service->user);
    if (!has_text(reported))
        return;
    // The service may reuse its buffer once the error is cleared.
    char code[128];
    netplay_copy(code, reported);
    NetplayPageState& state = model->netplay_page;
    const LobbyErrorRow* row = lobby_error_row(code);
    const char* start_refusal = nullptr;
    if (!row) {
        // The start refusal text depends on whether the service has a public endpoint, so this is
        // asked only when that text is needed.
        bool public_endpoint = service->has_public_endpoint && service->has_public_endpoint(service->user, 0);
        start_refusal = netplay_start_error_text(code, public_endpoint ? 1 : 0);
    }
    if (row && row->effect == LobbyErrorEffect::name_rejected) {
        // The stored name is emptied and the name window opened, so the user has to enter another
        // one.
        model->settings.player_name[0] = 0;
        state.name_modal_open = 1;
        state.name_prompted = 1;
        netplay_copy(state.name_error, row->text);
    } else if (row && row->effect == LobbyErrorEffect::lobby_name_rejected) {
        // The host dialog is opened again with the reason beside the lobby name, as the name has
        // to be changed there.
        state.host_dialog_open = 1;
        netplay_copy(state.lobby_name_error, row->text);
    } else if (row && row->effect == LobbyErrorEffect::cooldown) {
        const char* message = service->matchmaking_message ? service->matchmaking_message(service->user) : nullptr;
        // The service's own matchmaking message is preferred, with the fixed text as fallback.
        netplay_set_status(model, "Matchmaking: %s", has_text(message) ? message : lobby_error_cooldown_fallback);
    } else if (row) {
        netplay_set_status(model, "%s", row->text);
    } else if (start_refusal) {
        netplay_set_status(model, "%s", start_refusal);
    } else {
        netplay_set_status(model, lobby_error_unknown_format, code);
    }
    // Without this the same error would be shown again on the next call.
    if (service->clear_error)
        service->clear_error(service->user);
}

// Turns a launch offered by the service into a run of the program. The order is content check,
// lobby mods, match settings, consuming the launch, and last the run action.
void netplay_take_pending_launch(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service || !service->get_pending_launch)
        return;
    NetplayMatch match{};
    if (!service->get_pending_launch(service->user, &match) || match.active == 0)
        return;
    const char* noun = launcher_model_content_noun(model);
    if (!launcher_model_can_play(model)) {
        std::fprintf(stderr, "netplay: launch refused: no verified %s selected\n", noun);
        netplay_set_status(model, "Cannot start: select your %s first.", noun);
        // Consumed although nothing starts, so this launch is given up and is not waiting when the
        // user later selects something.
        if (service->consume_launch)
            service->consume_launch(service->user);
        return;
    }
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    if (provider && provider->apply_lobby_mods &&
        !provider->apply_lobby_mods(provider->user_data, launcher_model_get_content_path(model))) {
        // Left pending: the service offers the launch again next frame.
        const char* error = provider->last_error ? provider->last_error(provider->user_data) : nullptr;
        netplay_copy(model->status_line, error);
        netplay_set_status(model, "Cannot start: %s",
                           model->status_line[0] ? model->status_line
                                                 : "this lobby's mods could not be applied on this machine.");
        return;
    }
    // Stored only after the mods were applied, so a failed attempt leaves the earlier match
    // settings alone. The match is a local copy and outlasts consuming the launch.
    model->settings.netplay_match = match;
    if (service->consume_launch)
        service->consume_launch(service->user);
    // Set last, when the match settings are complete.
    model->run_action = 1;
}

// Meant to be called repeatedly: the list is rebuilt each time but sent only if it changed or the
// connection was lost since the last send.
void netplay_publish_blocked_list(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service || !service->set_blocked_accounts)
        return;
    std::vector<char> list(blocked_list_capacity, 0);
    moderation_blocked_ids(list.data(), list.size());
    // Ends the list within the buffer, which the comparison below relies on.
    list.back() = 0;
    if (!service_connected(service)) {
        // Forgetting the earlier send makes the next connected call publish again, even if the
        // list is the same.
        blocked_list_published = false;
        return;
    }
    if (blocked_list_published && std::strcmp(published_blocked_list, list.data()) == 0)
        return;
    // Copies the whole fixed size; both buffers have the same capacity.
    std::memcpy(published_blocked_list, list.data(), blocked_list_capacity);
    blocked_list_published = true;
    service->set_blocked_accounts(service->user, list.data());
}

// Opens the dialog only when the content allows netplay and the user has a name. A missing name
// opens the name window instead, and hosting must then be asked for again.
void open_host_lobby_dialog(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service)
        return;
    NetplayPageState& state = model->netplay_page;
    if (!launcher_model_can_netplay(model)) {
        netplay_set_status(model, "%s",
                           netplay_refusal_reason(model, "Mount the supported .cue dump before hosting."));
        return;
    }
    const char* name = netplay_display_name(model);
    if (!name[0]) {
        netplay_copy(state.name_edit, name);
        state.name_error[0] = 0;
        state.name_modal_open = 1;
        return;
    }
    state.host_dialog_lan = state.mode == netplay_mode_lan;
    // A LAN lobby does not need the server, so only the other modes refresh the list and connect
    // if necessary.
    if (!state.host_dialog_lan)
        netplay_refresh_lobby_list(model);
    netplay_refresh_host_addresses(model);
    // A lobby name already present is kept from one opening to the next, while the password below
    // starts empty each time.
    if (!model->host_lobby_name[0])
        netplay_default_lobby_name(model->host_lobby_name, sizeof model->host_lobby_name,
                                   netplay_display_name(model));
    state.host_password[0] = 0;
    state.host_dialog_open = 1;
}

// Fetches the selected lobby afresh, since the list may have changed after the row was picked. A
// protected lobby only opens the password prompt here; others are joined at once with an empty
// password.
void netplay_join_selected_lobby(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service)
        return;
    NetplayPageState& state = model->netplay_page;
    if (model->selected_lobby < 0) {
        netplay_set_status(model, "Select a lobby from the server list.");
        return;
    }
    NetplayLobbyInfo info{};
    if (!service->get_lobby || !service->get_lobby(service->user, model->selected_lobby, &info)) {
        netplay_set_status(model, "Selected lobby is no longer available.");
        return;
    }
    info.key[sizeof info.key - 1] = 0;
    if (info.password_protected) {
        state.typed_password[0] = 0;
        state.join_error[0] = 0;
        state.password_prompt_open = 1;
        return;
    }
    const int result = netplay_join_lobby_info(model, info, "");
    // Success needs no message, and a service that cannot join is passed over silently.
    if (result == netplay_join_ok || result == netplay_join_unsupported)
        return;
    if (result == netplay_join_no_port)
        netplay_set_status(model, "No free UDP port near 7778. Try again.");
    else if (result == -3)
        netplay_set_status(model,
                           "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
    else
        netplay_set_status(model, "Could not join lobby.");
}

// Returns netplay_join_ok, one of this program's own codes when there is no join call or no local
// port, or else the service's nonzero code unchanged. Page state and room size change only after
// the service accepts, so a failed join leaves them as they were.
int netplay_join_lobby_info(LauncherModel* model, const NetplayLobbyInfo& info, const char* password) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service || !service->join_lobby)
        return netplay_join_unsupported;
    char bind_address[32];
    if (netplay_local_host_address(bind_address, sizeof bind_address) != 0)
        return netplay_join_no_port;
    const int result = service->join_lobby(service->user, &info, password ? password : "", bind_address);
    if (result != 0)
        return result;
    NetplayPageState& state = model->netplay_page;
    // The key's prefix tells the two kinds apart: "lan:host" is a LAN lobby with the address
    // "host", and any other key clears the stored address.
    const bool lan = starts_with_lan(info.key);
    state.joined_lan_lobby = lan;
    netplay_copy(state.lan_lobby_address, lan ? info.key + 4 : "");
    // A lobby that gives no limit above 1 gets the model's own player limit for its kind: 0 asks
    // for LAN, 1 for the server.
    model->room_size = info.max_players > 1 ? info.max_players : launcher_model_player_limit(model, lan ? 0 : 1);
    return netplay_join_ok;
}

void netplay_read_network_settings_once(LauncherModel* model) {
    if (network_settings_read)
        return;
    // Set before reading, so a missing or unreadable file is not tried again on each call.
    network_settings_read = true;
    std::vector<uint8_t> bytes;
    InputProblem problem;
    if (input_read_all(netplay_network_settings_path, 1 << 20, bytes, problem)) {
        NetplayNetworkSettingsValues values =
            netplay_network_settings_parse(std::string(bytes.begin(), bytes.end()));
        NetplayPageState& state = model->netplay_page;
        // An empty value leaves what the model already holds, so a partial file replaces only the
        // fields it fills.
        if (!values.lobby_url.empty())
            netplay_copy(model->lobby_server_url, values.lobby_url.c_str());
        if (!values.preferred_ip.empty()) {
            netplay_copy(state.advertised_address, values.preferred_ip.c_str());
            netplay_copy(state.selected_address, values.preferred_ip.c_str());
        }
        if (!values.preferred_port.empty())
            netplay_copy(model->host_port_text, values.preferred_port.c_str());
    }
    // Runs even when the file could not be read, so the service still gets a server address the
    // model already had.
    if (const NetplayServiceTable* service = netplay_service(model)) {
        if (service->set_lobby_server_url && model->lobby_server_url[0])
            service->set_lobby_server_url(service->user, model->lobby_server_url);
        if (service->enable_option_a)
            service->enable_option_a(service->user, 1);
        if (service->enable_option_b)
            service->enable_option_b(service->user, 1);
    }
    // Must follow the file values: the preferred address becomes the wanted one and is kept if the
    // machine still has it.
    netplay_refresh_host_addresses(model);
}

// Returns false for a null model or a failed write; the writer's message then goes to the status
// line.
bool save_netplay_network_settings(LauncherModel* model) {
    if (!model)
        return false;
    const NetplayPageState& state = model->netplay_page;
    const char* address = state.selected_address[0] ? state.selected_address : state.advertised_address;
    std::string text = netplay_network_settings_text(model->lobby_server_url, address, model->host_port_text);
    char message[netplay_status_capacity];
    if (netplay_network_settings_write(netplay_network_settings_folder, netplay_network_settings_path, text,
                                       message, sizeof message))
        return true;
    netplay_set_status(model, "%s", message);
    return false;
}

// Puts the process-wide state back to its starting point, so the next calls read the settings file
// and publish the block list again.
void netplay_actions_reset_process_state() {
    blocked_list_published = false;
    published_blocked_list[0] = 0;
    network_settings_read = false;
}
