// MMC3 (board 4) with its TxSROM (118) and TQROM (119) layouts, and the
// counter-less Namco 108 family (76, 88, 95, 154, 206) whose bank registers
// the MMC3 grew from. The A12 scanline counter is shared with Taito's TC0690
// (board 48), and the A12 edge filter with the RAMBO-1.
#pragma once

#include <cstdint>

void mmc3_power_on();
void mmc3_write(uint16_t address, uint8_t value);  // $8000-$FFFF
void mmc3_update();
uint16_t mmc3_txsrom_nametable_page(uint16_t ppu_address);

void namco108_power_on();
void namco108_write(uint16_t address, uint8_t value);  // $8000-$FFFF
uint16_t namco108_nametable_page(uint16_t ppu_address);  // board 95

// Tracks A12 on every PPU address-bus change; true on a rise after A12 was
// low for at least 3 CPU cycles (the chips' filter of the pattern fetches'
// short A12 pulses).
bool a12_counted_rise(uint16_t ppu_address);
// The scanline counter of boards 4, 118, 119 and 48, fed by a12_counted_rise.
void mmc3_ppu_addr_watch(uint16_t ppu_address);
