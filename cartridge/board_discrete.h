// The game's boards (UxROM and Camerica: 16 KB banks at $8000, the last
// 16 KB fixed) and the other discrete boards: a latch, a few gates, at most
// one small counter. Reached through the board dispatch (board.cpp).
#pragma once

#include <cstdint>

void discrete_power_on();
void discrete_cpu_write(uint16_t address, uint8_t value);
bool discrete_ntdec_read(uint16_t address, uint8_t& value);  // board 40: ROM at $6000-$7FFF
void discrete_ntdec_cycle();                                  // board 40's IRQ counter
bool discrete_cnrom_chr_enabled();                            // board 185's copy protection
void discrete_oeka_kids_watch(uint16_t ppu_address);          // board 96 follows name-table fetches
