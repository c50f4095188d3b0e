// The game's own values read from CPU RAM at each frame end. The values
// used are those read one frame earlier: they match the picture the PPU
// has just produced.
#pragma once

#include <cstdint>

struct GameValues {
    bool valid;
    uint8_t state;   // $0018
    uint8_t mode;    // $0030
    int camera_x;    // $0040-$0041
    int camera_y;    // $0042
};

struct GameValuePair {
    GameValues next;     // just read
    GameValues current;  // read one frame earlier: the ones used
};
extern GameValuePair vek_values;

void vek_read_game_values();
void vek_game_values_reset();

// The rink is in view in the game's coordinates: play, a rink mode, the
// camera within the rink.
bool vek_values_show_rink(const GameValues& v);
