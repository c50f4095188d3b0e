// The settings page's DISPLAY section: the display, picture and
// presentation rows the host and the console profile offer.
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

void draw_video_section(LauncherModel* model, const LauncherTheme& theme);
void draw_display_controls(LauncherModel* model, const LauncherTheme& theme);
// Whether the host offers any display row beyond the three every host gets.
bool display_rows_offered(const LauncherModel* model);
