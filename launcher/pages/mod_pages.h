// The mods page's two views (features and installed packages), the Quick
// Mods list of the dashboard, and the pieces both views share.
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"
#include "runtime/launcher_mod_provider.h"

void draw_mod_features(LauncherModel* model, const LauncherTheme& theme);
void draw_mod_packages(LauncherModel* model, const LauncherTheme& theme);
void draw_quick_mods(LauncherModel* model);
// "by: " and the author text with its linked names.
void draw_mod_authors_line(const char* author, const ModAuthorLink* links, int link_count,
                           const LauncherTheme& theme);
// "Install .kitbag" and its picker.
void draw_mod_install_button(LauncherModel* model);
