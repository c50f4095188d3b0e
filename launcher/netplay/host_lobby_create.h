// "Create Lobby" of the host-lobby dialog: the checks of the name, the
// selection, the address and the UDP port, then the service's create_lobby.
#pragma once

#include "launcher/netplay/netplay_records.h"

// The dialog's error text under its buttons (process-wide, 160 bytes).
char* host_lobby_dialog_error();
// "Create Lobby" is enabled: a usable port text and advertised address, and
// netplay offered for the selection.
bool host_lobby_can_create(const LauncherModel* model);
// Runs "Create Lobby"; true when the lobby was created (the dialog closes).
bool host_lobby_create(LauncherModel* model);
