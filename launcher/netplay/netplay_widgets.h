// What the netplay and memory-card pages draw with: the theme's colours by
// role, the launcher shell's widgets and pickers (reached through hooks the
// shell fills; plain Dear ImGui stands in while a hook is missing), and the
// small widgets the pages share.
#pragma once

#include <cstddef>

#include <imgui.h>

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

ImVec4 netplay_colour(const LauncherColour& colour);
// The roles the pages name: section headings take the accent until the theme
// carries a title colour of its own; cards the raised panel colour.
inline ImVec4 theme_title(const LauncherTheme& theme) { return netplay_colour(theme.accent); }
inline ImVec4 theme_dim(const LauncherTheme& theme) { return netplay_colour(theme.text_dim); }
inline ImVec4 theme_text(const LauncherTheme& theme) { return netplay_colour(theme.text); }
inline ImVec4 theme_ok(const LauncherTheme& theme) { return netplay_colour(theme.ok); }
inline ImVec4 theme_warning(const LauncherTheme& theme) { return netplay_colour(theme.warn); }
inline ImVec4 theme_accent(const LauncherTheme& theme) { return netplay_colour(theme.accent); }
inline ImVec4 theme_border(const LauncherTheme& theme) { return netplay_colour(theme.border); }
inline ImVec4 theme_card(const LauncherTheme& theme) { return netplay_colour(theme.panel_bg_high); }
inline ImVec4 theme_panel(const LauncherTheme& theme) { return netplay_colour(theme.panel_bg); }
inline ImVec4 theme_control(const LauncherTheme& theme) { return netplay_colour(theme.control_bg); }
inline ImVec4 theme_focus(const LauncherTheme& theme) { return netplay_colour(theme.focus); }

// The launcher shell's services the pages call. A missing hook falls back to
// a plain widget (titles, buttons) or does nothing (pickers, other pages' rows).
struct LauncherPageHooks {
    void (*draw_section_title)(const LauncherTheme& theme, const char* title);
    bool (*draw_action_button)(const char* id, const char* label, bool enabled, bool arrow, ImVec2 size);
    void (*request_rom_picker_for_model)(LauncherModel* model);
    bool (*file_picker_open)();
    void (*request_folder_picker)(LauncherModel* model, const char* title, void (*callback)(const char* path));
    void (*draw_save_row)(LauncherModel* model, const LauncherTheme& theme);
    void (*draw_memcard_slot)(LauncherModel* model, const LauncherTheme& theme, int slot);
    void (*draw_quick_mods)(LauncherModel* model);
};
LauncherPageHooks& launcher_page_hooks();

void page_section_title(const LauncherTheme& theme, const char* title);
bool page_action_button(const char* id, const char* label, bool enabled, bool arrow, ImVec2 size);

// Text in a colour (printf form).
void text_coloured(const ImVec4& colour, const char* format, ...) IM_FMTARGS(2);
void text_wrapped_coloured(const ImVec4& colour, float wrap_width, const char* format, ...) IM_FMTARGS(3);

// A two-letter country code as a flag (colour emoji), else "[XX]" dimmed;
// nothing for a code that is not two letters. Stays on the line, 6 px on.
void draw_country_flag(const LauncherTheme& theme, const char* code);
// "Your display" combo over the host's view sizes (more than one).
void draw_view_size_choice(LauncherModel* model);
void draw_readonly_field(const char* id, char* buffer, size_t size, const LauncherTheme& theme);
