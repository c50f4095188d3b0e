// The dashboard's game panel: the game's picture, the verdict on the
// selected game file, its details, the buttons that choose it, the BIOS
// note, the MSU-1 offer and the save row.
#pragma once

#include "launcher/model/launcher_model.h"
#include "launcher/pages/pages_shell.h"

void draw_game_section(LauncherModel* model, const LauncherTheme& theme);
// fill: the panel fills its column (the dashboard's side column).
void draw_game_panel(LauncherModel* model, const LauncherTheme& theme, bool fill);
// One picture fitted into the box and centred, or the cartridge placeholder.
void draw_cover_image(const PuiTexture& cover, float max_height, float width);
// Releases the covers of the game shown and forgets which game that was:
// their textures die with the launcher's GL context at the end of a run.
void game_panel_clear_cover_cache();
