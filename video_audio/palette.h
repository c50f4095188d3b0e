// The 512-colour RGB table behind every 9-bit colour index the PPU outputs
// (emphasis << 6 | palette value), computed once by simulating the NTSC
// composite signal. PAL uses the same table: its red/green emphasis swap
// happens before the index is formed.
#pragma once

#include <cstdint>

#include "video_audio/ppu_types.h"

extern PaletteRgbTable palette_rgb_table;

// Fills palette_rgb_table. Machine power-on calls it once per process.
void ppu_build_palette();

inline uint32_t palette_rgb(uint16_t colour_index) { return palette_rgb_table.rgb[colour_index & 0x1FF]; }
