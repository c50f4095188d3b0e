// Widgets the in-game overlay and the launcher draw alike, in the theme's
// colours and sizes.
#pragma once

#include <imgui.h>

#include "ui_kit/launcher_theme.h"

// The theme's colour as ImGui takes it, its alpha scaled.
ImVec4 ui_colour(const LauncherColour& c, float alpha_scale = 1.0f);

// A small window at the top centre of the screen that takes no input: the
// title in the link colour, a rule, then the body; either may be empty.
void ui_notice_window(const char* id, const LauncherTheme& theme, float opacity, const char* title,
                      const char* body);

// A footer's texts, wrapped to the space left: the key hint dimmed, then
// the passing message in the link colour (null: none).
void ui_footer_lines(const LauncherTheme& theme, const char* hint, const char* message);
