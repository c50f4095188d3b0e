// What the presentation reads from the machine and the picture processor.
// Stand-in declarations until the PPU's own headers (ppu.h, palette.h,
// ppu_lines.h) and the machine's RGB conversion are on this branch; the
// declarations match those headers, so switching is a change of includes.
#pragma once

#include <cstdint>

#include "video_audio/ppu_types.h"

extern PpuState ppu;
extern PpuPixelBuffer ppu_picture;
extern PpuLineRecord ppu_lines[ppu_screen_height];
extern PaletteRgbTable palette_rgb_table;

// CHR byte at a PPU pattern address through the cartridge's current map.
uint8_t ppu_chr_peek(uint16_t address);

// The PPU picture converted through palette_rgb_table: 256 x 240 pixels,
// valid until the next call.
const uint32_t* machine_frame_rgb();
