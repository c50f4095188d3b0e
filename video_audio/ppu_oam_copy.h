// An OAM DMA that the lagging PPU's catch-up makes as one copy. Between the
// visible picture and the pre-render line OAM is neither read nor blocked,
// so a $2004 write there changes only the byte and address it writes, the
// I/O latch and the PPU's class (which it drops, so the half-dot after it
// runs general). The catch-up runs the PPU through the DMA on its fast
// paths, stores the bytes as it passes them and charges what each write
// would have changed by arithmetic.
#pragma once

#include <cstdint>

// The dots from the PPU's position through which it stays between the
// visible picture and the pre-render line; 0 where it is not there or a
// register write is in flight (NTSC only).
uint32_t ppu_oam_copy_room();

enum class PpuPassingWrite : uint8_t {
    made,           // stored, and the class counts charged as the write's own
    step_to_it,     // the class there is not known from here: run the PPU to the write first
    make_at_place,  // the write must be made at its place
};

// A $2004 write `dots` dots ahead of the PPU's position (0: where it
// stands) inside the copy's room, with a first half-dot next there if
// `first_half_next`. Made where the class the write finds is one whose
// drop leaves what the fast path leaves: the idle class (its next first
// half-dot runs and counts general, then the class comes back), the
// general class with rendering on, and the blank class or none with
// rendering off. The I/O latch is the caller's to charge.
PpuPassingWrite ppu_write_oam_in_passing(uint8_t value, uint32_t dots, bool first_half_next);
