// The launcher theme as the binding pages see it: one include to change
// when the theme moves, and the colours the pages use by role.
#pragma once

#include "ui_kit/launcher_theme.h"

#include <imgui.h>

inline ImVec4 theme_colour(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }
// Section headings in the title colour, which this theme calls its accent.
inline void draw_binds_heading(const LauncherTheme& theme, const char* text) {
    ImGui::TextColored(theme_colour(theme.accent), "%s", text);
}
