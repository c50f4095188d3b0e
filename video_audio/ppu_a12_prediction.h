// How long the PPU's address line A12 stays where it is. Boards that watch
// the bus for A12 edges alone (the MMC3 family's scanline counter) see
// nothing while it holds, so the picture unit may lag behind the CPU
// through such a stretch and still hand the board every edge that counts
// while it steps, at the CPU cycle the edge falls in.
#pragma once

#include <cstdint>

// Whole dots from the PPU's position through which it puts no A12 edge on
// its bus that such a board must see at its own CPU cycle, provided no
// register is written meanwhile: A12 holds at `level`, or, with 8x8 sprites
// from the high table, it only dips low for four dots between two sprite
// pattern reads, which a counter that filters short lows cannot count.
// UINT32_MAX while rendering is off; 0 when that cannot be shown (NTSC
// only). With rendering on only the low background pattern table is
// followed.
uint32_t ppu_a12_quiet_dots(unsigned level);

// Whether a watching board sees no edge at the fetches of a faster path's
// run: it takes A12 alone, has seen it low, and the run's fetches keep it
// low (the name tables and the low background table, and the sprite
// fetches when the run has them).
bool ppu_watch_sees_no_edge(bool sprite_fetches);
