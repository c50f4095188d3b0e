// The 512-colour RGB table behind every 9-bit colour index the PPU outputs
// (emphasis << 6 | palette value), computed once by simulating the NTSC
// composite signal. PAL uses the same table: its red/green emphasis swap
// happens before the index is formed.
#pragma once

#include <cstdint>

#include "records/ppu_types.h"

// Fills palette_rgb_table. Machine power-on calls it once per process.
void ppu_build_palette();
