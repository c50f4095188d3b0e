// The settings page's SYSTEM section: the BIOS the console needs, whether
// one was found, and the way back to automatic detection.
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

bool system_section_visible(const LauncherModel* model);
void draw_system_section(LauncherModel* model, const LauncherTheme& theme);
void draw_system_panel(LauncherModel* model, const LauncherTheme& theme);
// The BIOS file picker (also the setup wizard's); embedded draws the
// built-in browser inside the wizard.
void request_bios_picker(LauncherModel* model, const char* title, bool embedded);
