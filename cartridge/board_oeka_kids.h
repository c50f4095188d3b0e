// Board 96 (Bandai Oeka Kids): a 32 KB PRG latch, CHR-RAM in 4 KB halves;
// the lower half's bank follows the name-table address the PPU last
// fetched from.
#pragma once

#include <cstdint>

void oeka_kids_update();
void oeka_kids_watch(uint16_t ppu_address);  // every PPU address-bus change
