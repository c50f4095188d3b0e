// How long the PPU's address line A12 stays where it is. Boards that watch
// the bus for A12 edges alone (the MMC3 family's scanline counter) see
// nothing while it holds, so the picture unit may lag behind the CPU
// through such a stretch and still hand the board every edge while it
// steps, at the CPU cycle the edge falls in.
#pragma once

#include <cstdint>

// Whole dots from the PPU's position through which every address it puts
// on its bus keeps A12 at `level`, provided no register is written
// meanwhile: UINT32_MAX while rendering is off, 0 when that cannot be
// shown (NTSC only). With rendering on only the low background pattern
// table is followed; sprite fetches from the high table end the stretch at
// dot 257 of the next rendering line.
uint32_t ppu_a12_steady_dots(unsigned level);

// Whether a watching board sees no edge at the fetches of a faster path's
// run: it takes A12 alone, has seen it low, and the run's fetches keep it
// low (the name tables and the low background table, and the sprite
// fetches when the run has them).
bool ppu_watch_sees_no_edge(bool sprite_fetches);
