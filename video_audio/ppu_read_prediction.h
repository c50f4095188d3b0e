// How the PPU's read strobe goes ahead of it. A board that hears every read
// strobe (the MMC5 counts lines by the fetches and leaves the frame when
// they pause) learns nothing while the strobe stays down, so the picture
// unit may lag behind the CPU through such a stretch; while it renders, the
// strobe follows the dots (up on even dots, down on odd ones), so the CPU's
// cycles may sample it ahead of the PPU and the board hears the fetches
// themselves when the lag is paid.
#pragma once

#include <cstdint>

// Whole dots from the PPU's position whose steps raise no read strobe,
// provided no register is accessed meanwhile: UINT32_MAX with every view
// off, the rest of the vertical blank (up to the pre-render line's first
// fetch) with rendering on, else 0 (NTSC only).
uint32_t ppu_read_free_dots();

// Whole dots from the PPU's position through which rendering stays on and
// settled, so that the strobe follows the dots, up to the end of the
// picture's fetches (line 240's dot 0); 0 off a render line or while
// anything is in flight (NTSC only).
uint32_t ppu_patterned_read_dots();

// Whole dots from the PPU's position to the earliest place where the
// `line_starts`-th next line start (1 for the next) of a board counting
// render lines by their first fetches can fall: a line's first fetches
// end by its dot 8, and each render line starts one.
uint32_t ppu_dots_before_line_start(uint32_t line_starts);

// The read strobe `halves` half-dots ahead of the PPU's position (the first
// of them a first half when first_half_next), where rendering holds as it
// stands and no register access comes between.
bool ppu_read_strobe_ahead(uint32_t halves, bool first_half_next);
// The same at `count` points (up to 32) a CPU cycle (six half-dots) apart
// from `halves` on: bit i for the i-th, in one walk of the dots.
uint32_t ppu_read_strobes_ahead(uint32_t halves, bool first_half_next, uint32_t count);
