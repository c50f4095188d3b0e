/*
 * Carries the footer's automatch button and the netplay dialogs between the page state and the
 * service table. Functions that open a dialog fill or clear its fields before raising its open
 * flag; those that act on it read the typed fields, call the service and leave any reason in an
 * error field. Both joins build a NetplayLobbyInfo, one fetched from the service and one holding
 * only a composed key, and meet in join_and_explain, which turns the numeric answer into text.
 */
#include "launcher/netplay/netplay_dialog_actions.h"

#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/netplay/netplay_actions.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const no_free_port = "No free UDP port near 7778. Try again.";

// The texts a join dialog shows for the service's answers, in its own words.
struct JoinRefusals {
    // Shown for -2.
    const char* wrong_password;
    const char* no_answer;  // -3
    // Every remaining failure, netplay_join_unsupported included.
    const char* other;
};

// Filled by position, so the order must follow the struct; swapped texts would still compile.
const JoinRefusals lobby_refusals = {
    "Incorrect password.",
    "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.",
    "Could not join lobby.",
};

const JoinRefusals direct_refusals = {
    "Incorrect password.",
    "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the firewall "
    "allows the game port.",
    "Could not join (lobby full, already started, or game/version mismatch).",
};

// Writes join_error on success too, so an earlier refusal disappears. The port failure is tested
// before the service's answers and has one text for both dialogs: -1000 gives no_free_port, -2 the
// password text, and -1001 falls through to refusals.other.
bool join_and_explain(LauncherModel* model, const NetplayLobbyInfo& info, const char* password,
                      const JoinRefusals& refusals) {
    NetplayPageState& state = model->netplay_page;
    const int result = netplay_join_lobby_info(model, info, password);
    const char* reason = result == netplay_join_ok        ? ""
                         : result == netplay_join_no_port ? no_free_port
                         : result == -2                   ? refusals.wrong_password
                         : result == -3                   ? refusals.no_answer
                                                          : refusals.other;
    netplay_copy(state.join_error, reason);
    return result == netplay_join_ok;
}

bool offer_pending(int queue_state) { return queue_state == 2 || queue_state == 3; }

// The first matching reason wins, so a missing service hides all later ones. The texts are
// literals, which keeps the pointer valid after the view is copied. A waiting count of 1 reads as
// nobody else, so this player is counted in it.
const char* automatch_tooltip(bool service, const NetplayAutomatchStatus& status) {
    if (!service) return "This build has no automatch support yet";
    if (!status.offered) return "This lobby server does not offer automatch";
    if (offer_pending(status.queue_state)) return "Answer the match offer to continue";
    if (status.queue_state == 1)
        return status.waiting > 1 ? "Others are waiting in this queue - click to leave"
                                  : "Nobody else is waiting yet - click to leave";
    return "Queue for a match against anyone else waiting";
}

}  // namespace

NetplayAutomatchView netplay_automatch_view(const LauncherModel* model) {
    NetplayAutomatchView view{};
    const NetplayServiceTable* service = netplay_service(model);
    // A failed read drops whatever the call may have written, leaving a status that is neither
    // offered nor queued.
    if (service && service->automatch_status && !service->automatch_status(service->user, &view.status))
        view.status = NetplayAutomatchStatus{};
    view.queued = view.status.queue_state == 1;
    view.enabled = view.status.offered && !offer_pending(view.status.queue_state);
    char label[80];
    if (view.queued) {
        // Negative times show as 0:00. Minutes are not folded into hours: 75 seconds gives 1:15
        // and 3700 gives 61:40.
        const int seconds = view.status.seconds_queued > 0 ? view.status.seconds_queued : 0;
        std::snprintf(label, sizeof label, "\xE2\x9A\xA1 %s %d:%02d", "Queued", seconds / 60, seconds % 60);
    } else {
        std::snprintf(label, sizeof label, "\xE2\x9A\xA1 %s", "Automatch");
    }
    filter_display_text(label, view.label, sizeof view.label);
    view.tooltip = automatch_tooltip(service != nullptr, view.status);
    return view;
}

// Reads the queue state afresh through the view. Leaving is decided first, so a press while queued
// never opens the dialog or joins again.
void netplay_press_automatch(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service) return;
    if (netplay_automatch_view(model).queued) {
        if (service->leave_automatch) service->leave_automatch(service->user);
        return;
    }
    if (service->match_state && service->match_state(service->user) > 1) model->netplay_page.automatch_open = 1;
    else netplay_join_automatch_queue(model, "");
}

void netplay_footer_refresh(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service) return;
    if (model->netplay_page.mode == netplay_mode_lan) {
        // The scope is set before the request so that the list is asked for under it.
        if (service->set_list_scope) service->set_list_scope(service->user, 1);
        if (service->request_lobby_list) service->request_lobby_list(service->user);
        // The selection is an index into the list being replaced; -1 means none, and
        // netplay_join_with_password refuses it.
        model->selected_lobby = -1;
        return;
    }
    netplay_refresh_lobby_list(model);
}

void open_network_settings_dialog(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service) return;
    NetplayPageState& state = model->netplay_page;
    netplay_copy(state.lobby_url_edit, service->lobby_server_url ? service->lobby_server_url(service->user) : "");
    state.network_settings_error[0] = 0;
    state.network_settings_open = 1;
}

bool netplay_network_settings_save(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    NetplayPageState& state = model->netplay_page;
    if (!service || !state.lobby_url_edit[0]) return false;
    // The service and the model take the new address before the file is written, so it stays in
    // use for this run even when the write fails.
    if (service->set_lobby_server_url) service->set_lobby_server_url(service->user, state.lobby_url_edit);
    netplay_copy(model->lobby_server_url, state.lobby_url_edit);
    const bool saved = save_netplay_network_settings(model);
    // Copied before the lobby list is refreshed, so a status set by that refresh cannot replace
    // the reason for the failed write.
    netplay_copy(state.network_settings_error, saved ? "" : netplay_status(model));
    netplay_refresh_lobby_list(model);
    return saved;
}

bool netplay_join_with_password(LauncherModel* model) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service) return false;
    NetplayPageState& state = model->netplay_page;
    NetplayLobbyInfo info{};
    // A negative index, a missing slot and a lobby the service no longer finds all end in the same
    // message.
    if (model->selected_lobby < 0 || !service->get_lobby ||
        !service->get_lobby(service->user, model->selected_lobby, &info)) {
        netplay_copy(state.join_error, "Selected lobby is no longer available.");
        return false;
    }
    // Guarantees a terminated key whatever the service wrote into it.
    info.key[sizeof info.key - 1] = 0;
    return join_and_explain(model, info, state.typed_password, lobby_refusals);
}

void open_join_direct_dialog(LauncherModel* model) {
    if (!netplay_service(model)) return;
    NetplayPageState& state = model->netplay_page;
    state.join_error[0] = 0;
    // The password starts empty at each opening, while host and port live in the model and are
    // kept.
    state.join_direct_password[0] = 0;
    state.join_direct_open = 1;
}

bool netplay_join_direct_ready(const char* host, const char* port) {
    if (!host || !host[0] || !port || !port[0]) return false;
    long value = 0;
    for (const char* c = port; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (*c - '0');
        // Checked per digit so a long string cannot overflow: value is at most 65535 before the
        // next step, which gives 655359 at most. Leading zeros pass, signs and spaces do not, and
        // "0" fails at the final test.
        if (value > 65535) return false;
    }
    return value >= 1;
}

bool netplay_join_direct(LauncherModel* model) {
    if (!netplay_service(model) || !netplay_join_direct_ready(model->join_host, model->join_port)) return false;
    NetplayPageState& state = model->netplay_page;
    NetplayLobbyInfo info{};
    // Host "pc" and port "7778" give "lan:pc:7778". snprintf returns the length it needed, so a
    // result equal to the buffer size is already cut, the terminator taking the last byte.
    const int length = std::snprintf(info.key, sizeof info.key, "lan:%s:%s", model->join_host, model->join_port);
    if (length < 0 || size_t(length) >= sizeof info.key) {
        // A cut key would name another host.
        netplay_copy(state.join_error, "That host address is too long.");
        return false;
    }
    return join_and_explain(model, info, state.join_direct_password, direct_refusals);
}
