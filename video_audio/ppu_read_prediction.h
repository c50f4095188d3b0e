// How long the PPU reads nothing. A board that hears every read strobe (the
// MMC5 counts lines by the fetches and leaves the frame when they pause)
// learns nothing while the strobe stays down, so the picture unit may lag
// behind the CPU through such a stretch.
#pragma once

#include <cstdint>

// Whole dots from the PPU's position whose steps raise no read strobe,
// provided no register is accessed meanwhile: UINT32_MAX with every view
// off, the rest of the vertical blank (up to the pre-render line's first
// fetch) with rendering on, else 0 (NTSC only).
uint32_t ppu_read_free_dots();
