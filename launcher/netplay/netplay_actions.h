// The actions the netplay pages, the launcher frame and its footer share:
// the name other players see, the host's addresses, connecting and asking for
// the lobby list, joining a lobby or the automatch queue, the service's error
// codes as sentences, taking over a settled match and publishing the block
// list. Each returns at once without a netplay service.
#pragma once

#include "launcher/netplay/netplay_records.h"

// The signed-in account's display name, else the local player name.
const char* netplay_display_name(const LauncherModel* model);
void netplay_refresh_host_addresses(LauncherModel* model);
void netplay_refresh_lobby_list(LauncherModel* model);
void netplay_join_automatch_queue(LauncherModel* model, const char* queue_id);
void netplay_show_lobby_error(LauncherModel* model, const NetplayServiceTable* service);
void netplay_take_pending_launch(LauncherModel* model);
void netplay_publish_blocked_list(LauncherModel* model);
void open_host_lobby_dialog(LauncherModel* model);
void netplay_join_selected_lobby(LauncherModel* model);

// Joins a lobby through the service with a password, binding the first free
// local UDP port; on success the room's LAN address and size are taken over.
// netplay_join_ok, netplay_join_no_port, netplay_join_unsupported, or the
// service's own non-zero answer.
constexpr int netplay_join_ok = 0;
constexpr int netplay_join_no_port = -1000;
constexpr int netplay_join_unsupported = -1001;
int netplay_join_lobby_info(LauncherModel* model, const NetplayLobbyInfo& info, const char* password);

// The reason netplay is refused for the selection that the model keeps, or
// the fallback when it keeps none.
const char* netplay_refusal_reason(const LauncherModel* model, const char* fallback);
// The "%s's Lobby" default lobby name for a player name.
void netplay_default_lobby_name(char* out, size_t out_size, const char* player_name);

// The network settings file, read at most once per process (the first frame
// of the lobby list page), and written by "Create Lobby", the host dialog's
// address choice and the network settings dialog. A failed write returns
// false and puts the reason on the netplay status line.
void netplay_read_network_settings_once(LauncherModel* model);
bool save_netplay_network_settings(LauncherModel* model);
// Forgets that the file was read and the published block list (tests).
void netplay_actions_reset_process_state();
