// The background fetch addresses the PPU forms from its VRAM address v
// (fine Y, name table, coarse Y, coarse X), for its own fetches and for a
// board that answers a run of them at once.
#pragma once

#include <cstdint>

inline uint16_t ppu_tile_nametable_address(unsigned v) { return uint16_t(0x2000 | (v & 0x0FFF)); }

inline uint16_t ppu_tile_attribute_address(unsigned v) {
    return uint16_t(0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7));
}

// v on to the next tile: coarse X up, past 31 into the next name table.
inline unsigned ppu_next_tile(unsigned v) { return (v & 0x1F) == 31 ? (v & ~0x001Fu) ^ 0x0400 : v + 1; }
