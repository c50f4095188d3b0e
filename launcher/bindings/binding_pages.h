// The controller and keyboard pages of the launcher, drawn with Dear ImGui
// inside the launcher frame. Every function reads and changes state only
// through the model, its accessors and the binding front.
#pragma once

#include <cstddef>

struct LauncherModel;
struct LauncherTheme;

// Dashboard section "controller": the player tabs and the player's card.
void draw_controller_section(LauncherModel* model, const LauncherTheme& theme);
void draw_player_card(LauncherModel* model, const LauncherTheme& theme, int player, float width);
// Player 1's seat while netplay is on (1-based): the pending match's seat,
// else the seat of the lobby member with the local name, else 1.
int player_card_netplay_seat(const LauncherModel* model);
// The items of an open input-source combo.
void draw_input_source_items(LauncherModel* model, int player);
void draw_pak_kind_combo(LauncherModel* model, int player, float width);

// Controller page section "controller_config".
void draw_controller_config_section(LauncherModel* model, const LauncherTheme& theme);
void draw_controller_config_page(LauncherModel* model, const LauncherTheme& theme);
// The page's binding tables ("cfg_binds") and camera keys ("cfg_camera").
void draw_binding_tables(LauncherModel* model, const LauncherTheme& theme, int player);
void draw_camera_bindings(LauncherModel* model, const LauncherTheme& theme);
// The hover text of a PlayStation key slot (player 0-based): its label and
// the other actions that hold the same key in any slot.
void psx_key_tooltip(const LauncherModel* model, int player, int action, int slot, char* out, size_t size);

// Settings section "hotkeys", the host shortcut tables and the input switches.
void draw_hotkeys_section(LauncherModel* model, const LauncherTheme& theme);
void draw_assist_controls(LauncherModel* model, const LauncherTheme& theme);
void draw_page_shortcuts(LauncherModel* model, const LauncherTheme& theme);
void draw_assist_chord_hint(LauncherModel* model, const LauncherTheme& theme);
bool player1_gamepad_connected(const LauncherModel* model);
bool input_section_visible(LauncherModel* model);
void draw_input_section(LauncherModel* model, const LauncherTheme& theme);
