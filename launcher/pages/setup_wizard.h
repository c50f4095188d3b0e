// The first-run setup wizard of builds that compile the game on the user's
// machine, and the progress of its jobs. Neither opens in this program:
// its host has no setup jobs.
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme& theme);
void open_setup_progress(LauncherModel* model, const LauncherTheme& theme);
void draw_setup_progress(LauncherModel* model, const LauncherTheme& theme);
