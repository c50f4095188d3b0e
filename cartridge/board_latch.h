// MMC2 (board 9) and MMC4 (board 10): each 4 KB half of the pattern space
// switches between two banks when the PPU fetches particular tiles; the
// latch takes effect when that fetch's read strobe is released.
#pragma once

#include <cstdint>

void latch_power_on();
void latch_write(uint16_t address, uint8_t value);  // $8000-$FFFF
uint8_t latch_chr_read(uint16_t ppu_address);
void latch_read_strobe(uint8_t level);
// A pattern read made without the strobe steps, in bus order: the read
// before it has had its strobe released (true when that set a latch and so
// mapped the CHR again), and this one waits for its own release.
bool latch_pattern_fetched(uint16_t ppu_address);
