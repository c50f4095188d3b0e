// How long the bits a $2002 read returns stay as they are. A clock that lets
// the picture unit lag can answer a status read from the lagging record
// while no bit could have changed between there and the read, and replay
// the read at its place when it catches the PPU up.
#pragma once

#include <cstdint>

// Half-dots from the PPU's position during which stepping it cannot change
// the vertical-blank flag, the sprite-0 hit, the sprite overflow or the
// low five bits of the I/O latch, provided no register is written and OAM
// is not touched meanwhile. 0 when that cannot be shown (NTSC only).
uint32_t ppu_status_steady_halves();

// Whether no dot within `halves` half-dots of the PPU's position can be one
// of plain rendering (a visible line with rendering on): rendering is off
// with no write in flight to turn it on, or the way runs from the post-
// render line to before the first visible line's render dots (NTSC only).
bool ppu_renders_no_dot_within(uint32_t halves);
