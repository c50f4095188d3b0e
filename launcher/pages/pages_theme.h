// The theme's colours by the roles the pages name them, as ImGui colours.
#pragma once

#include <imgui.h>

#include "ui_kit/launcher_theme.h"

inline ImVec4 im_colour(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }
inline ImU32 im_colour_u32(const LauncherColour& c) { return ImGui::GetColorU32(im_colour(c)); }

// Section headings draw in the link colour; the pages' titles follow them.
inline ImVec4 theme_title(const LauncherTheme& theme) { return im_colour(theme.link); }
// Raised cards and placeholders.
inline ImVec4 theme_card(const LauncherTheme& theme) { return im_colour(theme.panel_bg_high); }
