// Side-effect-free views of what the PPU used on each line of the frame just
// rendered, and of its memories, for the game presentation module. Line
// arguments are clamped to 0-239; nothing here calls a board read hook.
#pragma once

#include <cstdint>

#include "records/ppu_types.h"

unsigned ppu_line_scroll_x(int line);   // 9-bit horizontal scroll at the line's start
unsigned ppu_line_scroll_y(int line);   // 0-479: coarse Y x 8 + fine Y, + 240 for the lower name tables
uint16_t ppu_line_bg_table(int line);   // $0000 or $1000
uint16_t ppu_line_sprite_table(int line);
int ppu_line_sprite16(int line);
uint8_t ppu_line_mask(int line);        // the line's $2001 bits as recorded
const uint8_t* ppu_oam();
uint8_t ppu_chr_peek(uint16_t address);
uint8_t ppu_line_chr_peek(int line, uint16_t address);
// Sprites shown on a line were fetched on the line before it.
uint8_t ppu_sprite_chr_peek(int line, uint16_t address);
int ppu_lines_same_chr(int line_a, int line_b);
uint8_t ppu_nametable_peek(uint16_t address);
uint8_t ppu_palette_peek(unsigned index);
uint32_t ppu_palette_rgb(unsigned index);
uint32_t ppu_color_rgb(unsigned colour);
