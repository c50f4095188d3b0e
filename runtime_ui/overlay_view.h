// The runtime menu drawn with ImGui: a centred settings window with the
// section list, the setting rows and a footer with hints and the toast,
// plus a notice window while the menu is closed. Reads and changes the
// menu only through the model's operations.
#pragma once

#include "ui_kit/launcher_theme.h"
#include "runtime_ui/runtime_menu.h"

void draw_runtime_overlay(RuntimeMenu* menu);
void draw_overlay_sections(RuntimeMenu* menu, const LauncherTheme& theme, bool full_width);
void draw_overlay_setting_row(RuntimeMenu* menu, const LauncherTheme& theme, bool large);
void draw_overlay_toast(RuntimeMenu* menu, const LauncherTheme& theme);
// The launcher's theme for the console code ("nes").
void overlay_palette_for_console(LauncherTheme& theme, const char* console_code);
// The menu's colours and sizes for the save-state and rewind panels.
class ScopedStyle;
void overlay_push_panel_style(ScopedStyle& pushed, float opacity);
// Counts the toast down by the frame's time (60 ticks a second).
void overlay_count_down_toast(RuntimeMenu* menu, float delta_seconds);
