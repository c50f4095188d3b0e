// The lobby list page (launcher page 3): the lobbies of this game, who is
// online, the server chat; and the "Host Lobby" dialog.
#pragma once

#include "launcher/netplay/netplay_records.h"
#include "ui_kit/launcher_theme.h"

void draw_lobby_list_page(LauncherModel* model, const LauncherTheme& theme);
void draw_host_lobby_modal(LauncherModel* model, const LauncherTheme& theme);
