// The plain VRC boards: VRC1 (75), VRC2 and VRC4 (21, 22, 23, 25; the
// header's submapper picks which CPU address lines select the registers)
// and VRC3 (73, a 16-bit IRQ counter and one 16 KB PRG bank).
#pragma once

#include <cstdint>

void vrc1_power_on();
void vrc1_write(uint16_t address, uint8_t value);  // $8000-$FFFF

bool vrc24_is_vrc2();
void vrc24_power_on();
void vrc24_write(uint16_t address, uint8_t value);  // $8000-$FFFF
void vrc24_cycle();                                  // VRC4's IRQ counter
// $6000-$7FFF besides the generic PRG-RAM: VRC2's one-bit latch without
// PRG-RAM, and VRC4's 2 KB PRG-RAM answering at $6000-$6FFF only.
// `handled` is set when the access must not reach the generic PRG-RAM.
bool vrc24_wram_read(uint16_t address, uint8_t& value, bool& handled);
bool vrc24_wram_write(uint16_t address, uint8_t value);  // true when handled here

void vrc3_power_on();
void vrc3_write(uint16_t address, uint8_t value);  // $8000-$FFFF
void vrc3_cycle();
uint32_t vrc3_quiet_cycles();  // steps that leave the IRQ output as it is
