// The netplay mode page (LAN / Direct IP or online), the "Player Name" modal
// with the optional Discord sign-in, and the dashboard's identity section.
#pragma once

#include "launcher/netplay/netplay_records.h"
#include "ui_kit/launcher_theme.h"

void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme& theme);
bool draw_mode_card(const LauncherTheme& theme, const char* id, const char* title, const char* description,
                    bool primary, float width);
void draw_player_name_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_identity_section(LauncherModel* model, const LauncherTheme& theme);
bool identity_section_visible(LauncherModel* model);
