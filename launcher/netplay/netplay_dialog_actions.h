// What the launcher's netplay footer and its dialogs do through the netplay
// service: the automatch button's face and press, the footer's Refresh, and
// the checks and results of "Network Settings", "Join Lobby" and
// "Join Direct". The texts a dialog shows land in the page state's fields.
#pragma once

#include "launcher/netplay/netplay_records.h"

// The automatch button as the footer draws it this frame.
struct NetplayAutomatchView {
    NetplayAutomatchStatus status;
    bool queued;
    bool enabled;
    char label[80];       // in display-text form
    const char* tooltip;  // never null
};
NetplayAutomatchView netplay_automatch_view(const LauncherModel* model);
// Leaves the queue while queued; otherwise opens the automatch dialog when
// the service reports a match state above 1, else joins the queue.
void netplay_press_automatch(LauncherModel* model);

// The footer's Refresh: the server list again, and on the LAN / Direct IP
// tab a new LAN scan.
void netplay_footer_refresh(LauncherModel* model);

// "Network Settings": opens with the service's lobby server address in the
// edit field. Save hands the field to the service, writes the network
// settings file and asks for the lobby list; true when the dialog may close
// (a failed write keeps it open with the reason in network_settings_error).
void open_network_settings_dialog(LauncherModel* model);
bool netplay_network_settings_save(LauncherModel* model);

// "Join Lobby": joins the selected lobby with the typed password; true when
// joined (the dialog closes), else join_error holds why.
bool netplay_join_with_password(LauncherModel* model);

// "Join Direct": the host and port fields of the model; the button is
// enabled for a non-empty host and a decimal port 1..65535.
void open_join_direct_dialog(LauncherModel* model);
bool netplay_join_direct_ready(const char* host, const char* port);
bool netplay_join_direct(LauncherModel* model);
