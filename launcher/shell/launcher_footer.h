// The strip at the bottom of every launcher frame: PLAY (RESUME over a
// running game), QUIT GAME, NETPLAY and the page's extras.
#pragma once

#include <cstddef>

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

void draw_launcher_footer(LauncherModel* model, const LauncherTheme& theme);
// The PLAY preflight: the mod provider's commit and the BIOS check; true
// when the game may start (and for a null model).
bool launcher_prepare_play(LauncherModel* model);
// What PLAY does when pressed (the footer's button, and tests).
void launcher_press_play(LauncherModel* model);
// The tooltip of a disabled PLAY (its first reason, written into buffer
// when it names the content), or null when the verdict's own message is
// shown instead.
const char* launcher_play_tooltip(const LauncherModel* model, char* buffer, size_t size);
