// The launcher's font and ImGui style from its theme at a UI scale.
#pragma once

#include "ui_kit/launcher_theme.h"

// Rebuilds the font atlas from the launcher's four fonts (found once per
// process) and makes the theme's style current.
void launcher_build_fonts(const LauncherTheme& theme, float ui_scale);
// Fills the page hooks the netplay and binding pages call the shell by.
void launcher_fill_page_hooks();
