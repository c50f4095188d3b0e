// The generic keybinds.ini of the consoles without a binding file of their
// own: sixteen keys for each of eight players. Unlike the other binding
// files, changes stay in memory until the front saves.
#pragma once

#include <cstdint>

constexpr int generic_keybinds_players = 8;
constexpr int generic_keybinds_inputs = 16;

void keybinds_load(const char* base_path);
bool keybinds_write();
bool keybinds_save();
// Players 1..8; any other number means player 1.
int32_t keybinds_get_key(int player, int input);
void keybinds_set_key(int player, int input, int32_t code);
void keybinds_reset_player(int player);
void keybinds_trim(char* line);
const char* keybinds_input_name(int input);
int keybinds_input_count();
const int32_t* keybinds_player1_table();
// Bits: 0 r, 1 l, 2 x, 3 a, 4 right, 5 left, 6 down, 7 up, 8 start,
// 9 select, 10 y, 11 b, from a keyboard state indexed by scancode.
uint16_t keybinds_poll_mask(const uint8_t* keyboard_state, int player);
// The file the last load or save used ("" before either).
const char* keybinds_path();
