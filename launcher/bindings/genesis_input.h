// The Genesis profile's [input.p1] .. [input.p4] sections of settings.ini,
// a file the Genesis runtime owns: a changed player's section is rewritten
// in place and every other line stays as it was.
#pragma once

#include <cstdint>

constexpr int genesis_input_players = 4;
constexpr int genesis_input_buttons = 12;  // Up Down Left Right A B C Start X Y Z Mode

struct GenesisPadBinding {
    int32_t type;       // 0 none, 1 button, 2 axis
    int32_t code;       // SDL game-controller button or axis
    int32_t direction;  // -1 or +1 for an axis, 0 otherwise
};

void genesis_input_read(const char* path);
bool genesis_input_write_player(const char* path, int player);
void genesis_input_load(const char* path);
int32_t genesis_input_get_key(const char* path, int player, int button);
void genesis_input_get_pad(const char* path, int player, int button, int32_t* type, int32_t* code, int32_t* direction);
void genesis_input_set_key(const char* path, int player, int button, int32_t code);
void genesis_input_set_pad(const char* path, int player, int button, int32_t type, int32_t code, int32_t direction);
void genesis_input_reset_player(const char* path, int player);
