// Board 41 (Caltron 6-in-1): an outer register written through the
// address of a $6000-$67FF write (32 KB PRG bank, outer CHR bits,
// mirroring), and an inner CHR register at $8000-$FFFF that takes writes
// only while the outer register's bit 2 is set.
#pragma once

#include <cstdint>

// True when the write latched one of the two registers.
bool caltron_latch(uint16_t address, uint8_t value);
void caltron_update();
