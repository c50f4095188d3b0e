// VRC6 (boards 24 and 26, the latter with A0 and A1 swapped): a 16 KB and
// an 8 KB PRG bank, CHR banking in four modes, name tables that may come
// from CHR memory, the VRC IRQ counter and the VRC6 sound unit.
#pragma once

#include <cstdint>
#include <cstdio>

void vrc6_power_on();
void vrc6_write(uint16_t address, uint8_t value);  // $8000-$FFFF
void vrc6_cycle();
void vrc6_run_cycles(uint32_t cycles);  // vrc6_cycle that many times, in bulk
double vrc6_mix();
uint32_t vrc6_steady_cycles();  // cycles ahead that leave vrc6_mix as it is
uint16_t vrc6_nametable_page(uint16_t ppu_address);
bool vrc6_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value);
bool vrc6_nametable_write(uint16_t ppu_address, uint8_t value);
uint64_t vrc6_hash(uint64_t h);  // folds the sound state into a board hash
void vrc6_state_text(FILE* out);
