// The small pieces every launcher page draws with, so that all pages share
// one look: the letter-spaced heading, the large accent button of the
// footers, the transparent child, the settings-row label and the fitted
// texture. They draw into the current ImGui window.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "ui_kit/launcher_theme.h"

// The theme the heading and the action button read; the run loop sets it
// before any page is drawn. Without one, the NES theme.
void pui_set_current_theme(const LauncherTheme* theme);
const LauncherTheme& pui_current_theme();

void draw_section_title(const char* title);
// True only when pressed while enabled; ImGui's last item is the button.
bool draw_action_button(const char* id, const char* label, bool enabled, bool with_arrow, ImVec2 size);
// The caller ends the child and pops one style colour.
void begin_transparent_child(const char* id, ImVec2 size, ImGuiChildFlags flags);
void draw_row_label(const char* label, const LauncherTheme& theme);
// Scaled into the box keeping its aspect, at the cursor (not centred); an
// empty box of that size without a texture.
void draw_texture_fitted(uint32_t texture, int width, int height, float box_width, float box_height);
