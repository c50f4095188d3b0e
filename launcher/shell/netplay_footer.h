// The launcher footer of the lobby list page: Host Lobby, Network Settings,
// Refresh, and Join Direct (LAN / Direct IP) or the automatch button; an
// "Actions" menu in their place when the footer is narrow.
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

// Narrower footers fold the buttons into the "Actions" menu.
constexpr float netplay_footer_wide = 708;

void draw_netplay_footer(LauncherModel* model, const LauncherTheme& theme, float x, float row, float width);
