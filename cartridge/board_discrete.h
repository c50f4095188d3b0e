// The game's boards (UxROM and Camerica: 16 KB banks at $8000, the last
// 16 KB fixed) and the other discrete boards: a latch, a few gates, at most
// one small counter. Reached through the board dispatch (board.cpp); the
// boards with more to them have files of their own.
#pragma once

#include <cstdint>

void discrete_power_on();
// A write latches the board's registers, then the maps are derived from
// them again.
void discrete_cpu_write(uint16_t address, uint8_t value);
