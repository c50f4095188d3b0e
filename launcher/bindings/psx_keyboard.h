// The PlayStation profile's keybinds.ini: a primary and a secondary key for
// each of the 24 inputs of five players. The PlayStation runtime reads and
// regenerates the same file, so it is always written whole.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int psx_keyboard_players = 5;
constexpr int psx_keyboard_inputs = 24;

int32_t psx_keyboard_parse_key(std::string_view name);
void psx_keyboard_load(const char* path);
bool psx_keyboard_write(const char* path);
int32_t psx_keyboard_get_key(const char* path, int player, int input);
void psx_keyboard_set_key(const char* path, int player, int input, int32_t code);
int32_t psx_keyboard_get_slot_key(const char* path, int player, int input, int slot);
void psx_keyboard_set_slot_key(const char* path, int player, int input, int slot, int32_t code);
void psx_keyboard_save(const char* path);
void psx_keyboard_reset_player(const char* path, int player);
