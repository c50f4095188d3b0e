// Board 228 (Active Enterprises): a write's address carries the registers
// (chip select, 16 KB bank, size mode, mirroring) and its value two CHR
// bits. Each chip select covers 512 KB of PRG ROM.
#pragma once

#include <cstdint>

void active_enterprises_power_on();
void active_enterprises_latch(uint16_t address, uint8_t value);  // $8000-$FFFF
void active_enterprises_update();
