// The launcher's ImGui text: the font atlas (a Latin text font with the
// Japanese, symbol and pictograph fonts merged in), the colour emoji glyphs
// of the registry, the GL font texture and the style made from the theme.
#pragma once

#include <imgui.h>

#include <string>

#include "ui_kit/launcher_theme.h"

// Rebuilds everything; empty or missing merge fonts are skipped, a missing
// text font falls back to ImGui's default font at the theme's size. The
// scale raises only the rasterisation density: metrics stay logical. Needs
// a current ImGui context; the GL texture is remade only when the OpenGL3
// back-end is initialised.
void pui_build_fonts(const LauncherTheme& theme, const char* text_font_path, const char* japanese_font_path,
                     const char* symbol_font_path, const char* pictograph_font_path, float ui_scale);

// The ImGui style of the theme (ImGui's dark colours with the theme's
// entries set), as pui_build_fonts makes current.
ImGuiStyle pui_launcher_style(const LauncherTheme& theme);

// The four font files the launcher asks for, by the names its assets
// folder would hold them under, and the system font each stands for here.
struct PuiFontFiles {
    const char* asset_name;   // "assets/fonts/LatoLatin-Regular.ttf", ...
    const char* system_name;  // the Debian package's file, found by system_font_path
};
extern const PuiFontFiles pui_font_files[4];
// The file for the index of pui_font_files: the asset beside the
// executable when it is there, else the system's font; the empty text
// (with one "[pui]" line on standard error naming the package) when neither.
std::string pui_font_path(int index);
