// The VRC family's entry points for the board dispatch: each picks the
// chip by the board number (VRC1, VRC2/VRC4, VRC3, VRC6, VRC7).
#pragma once

#include <cstdint>
#include <cstdio>

void vrc_family_power_on();
// True when a $6000-$7FFF write is the board's own and must not reach the
// generic PRG-RAM.
bool vrc_family_write(uint16_t address, uint8_t value);
// Reads of $4020-$7FFF: `handled` false leaves the access to the generic PRG-RAM.
bool vrc_family_read(uint16_t address, uint8_t& value, bool& handled);
void vrc_family_cycle();
// Steps of vrc_family_cycle ahead that leave the IRQ output as it is.
uint32_t vrc_family_quiet_cycles();
// vrc_family_cycle that many times, where the board lets it run them.
void vrc_family_run_cycles(uint32_t cycles);
// The VRC6 and VRC7 carry a sound chip; the mix is theirs.
bool vrc_family_has_sound();
double vrc_family_mix();
uint16_t vrc_family_nametable_page(uint16_t ppu_address, uint16_t by_mirroring);
bool vrc_family_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value);
bool vrc_family_nametable_write(uint16_t ppu_address, uint8_t value);
uint64_t vrc_family_hash(uint64_t h);
void vrc_family_state_text(FILE* out);
