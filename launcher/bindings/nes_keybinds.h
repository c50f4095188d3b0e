// The NES profile's keybinds.ini: four players' keys, the two Zapper
// switches and twelve camera keys. The file is written whole only when it
// is missing; every later change edits single values in place, because the
// user and the game window read and edit it too.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int nes_keybinds_players = 4;
constexpr int nes_keybinds_buttons = 8;   // up, down, left, right, a, b, start, select
constexpr int nes_keybinds_camera_keys = 12;

int32_t nes_keybinds_parse_key(std::string_view name);
// Reads "true", "on", "yes", "1" as on and "false", "off", "no", "0" as off
// (any case); false for any other text, which leaves a switch as it was.
bool nes_keybinds_parse_switch(std::string_view value, bool& on);
// Defaults, then the file over them; a missing file is created with the
// default text, and a file without some camera keys gains them.
void nes_keybinds_load(const char* path);
int32_t nes_keybinds_get_key(const char* path, int player, int button);
void nes_keybinds_set_key(const char* path, int player, int button, int32_t scancode);
void nes_keybinds_reset_player(const char* path, int player);
void nes_keybinds_get_zapper(const char* path, int* mouse, int* crosshair);
void nes_keybinds_set_zapper(const char* path, int mouse, int crosshair);
int32_t nes_keybinds_get_camera_key(const char* path, int action);
void nes_keybinds_set_camera_key(const char* path, int action, int32_t scancode);
void nes_keybinds_reset_camera(const char* path);
