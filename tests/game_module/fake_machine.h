// A machine of the tests' own behind the game module's services: a picture,
// 240 per-line records, OAM, CHR, nametables, palette, the background layer,
// 2 KB of RAM and a 128 KB PRG, all plain arrays a test fills in.
#pragma once

#include <cstdint>
#include <vector>

#include "game/vek_machine.h"

struct FakeMachine {
    uint32_t picture[256 * 240];
    int width, height;
    uint8_t mask[240];
    uint8_t sprite16[240];
    uint16_t sprite_table[240], bg_table[240];
    uint16_t scroll_x[240], scroll_y[240];
    uint8_t oam[256];
    uint8_t chr[8192];
    uint8_t nametable[4096];
    uint32_t palette[32];
    uint8_t opaque[256 * 240];
    uint32_t background[256 * 240];
    bool has_background;
    bool background_enabled;
    bool pictures_composed;
    uint8_t ram[2048];
    std::vector<uint8_t> prg;
    int machine_reads;  // calls of the picture and per-line services
};
extern FakeMachine fake;

// A plain frame: every line shows background and sprites, scrolled
// continuously from (0, 0); OAM empty; background layer present.
void fake_reset();
const VekMachine* fake_machine();
// Puts OAM entry e at (x, y) with a tile and attribute.
void fake_sprite(int entry, int x, int y, uint8_t tile, uint8_t attribute);
// An 8x8 tile in CHR whose every pixel has colour index `index`.
void fake_solid_tile(int base, uint8_t tile, int index);

// Every module record back to its state at process start, on the fake.
void module_reset();
