// MMC1 (board 1) and MMC1A (board 155): five serial writes load one of four
// registers; 16/32 KB PRG modes, 4/8 KB CHR modes, switchable mirroring, and
// on the larger boards CHR-register bits that pick the outer 256 KB of PRG
// ROM and the 8 KB bank of PRG-RAM.
#pragma once

#include <cstdint>

void mmc1_power_on();
void mmc1_write(uint16_t address, uint8_t value);  // $8000-$FFFF
void mmc1_ppu_addr_watch(uint16_t ppu_address);
// In 4 KB CHR mode the register in force follows the PPU's A12; whether the
// two registers differ in the bits that pick this board's PRG or PRG-RAM
// bank or enable, so that an A12 change switches them. Otherwise the watch
// only notes A12.
bool mmc1_a12_switches_banks();
void mmc1_update();

bool mmc1_plain_wram();
bool mmc1_wram_open();
bool mmc1_prg_outer_bank_settled();
