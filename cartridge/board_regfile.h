// Register-file boards with 8 KB PRG banks and 1 or 2 KB CHR banks outside
// the larger families: Jaleco SS88006 (board 18), Irem G-101 (32) and H3001
// (65), Taito X1-005 (80, 207) and X1-017 (82, 552).
#pragma once

#include <cstdint>

void regfile_power_on();
void regfile_cpu_write(uint16_t address, uint8_t value);  // $4020-$FFFF
// $4020-$7FFF on the Taito boards, whose RAM sits behind write-enable
// values; false (undriven) outside it.
bool regfile_taito_read(uint16_t address, uint8_t& value);
bool regfile_is_taito_x1();  // their RAM replaces the generic PRG-RAM at $6000
void regfile_cpu_cycle();     // SS88006 and H3001 counters
uint32_t regfile_quiet_cycles();  // steps of regfile_cpu_cycle that leave the IRQ output as it is
uint16_t regfile_nametable_page(uint16_t ppu_address);  // board 207
