// What belongs to one game besides its ROM: the battery save with import
// and clear, the game password, and the optional ROM patch.
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

bool save_section_visible(const LauncherModel* model);
void draw_save_row(LauncherModel* model, const LauncherTheme& theme);
void draw_rom_patch(LauncherModel* model, const LauncherTheme& theme);
