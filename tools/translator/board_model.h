// Where each 4 KB bank of PRG ROM can appear in the CPU's $8000-$FFFF, learnt
// from the runtime's own board code: the translator drives the loaded board
// with many register writes and watches its PRG map. Translated code is keyed
// by (bank, CPU page), so this tells which bank a jump into another page
// reaches: the same one when both pages always switch together, the one bank
// a fixed page ever shows, or unknown (left to the interpreter and the miss
// log).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PrgPlacements {
    uint32_t bank_count = 0;
    std::array<std::vector<uint8_t>, 8> seen;  // seen[p][b]: bank b was seen at CPU page p ($8000 + p x $1000)
    bool linked[8][8] = {};          // whenever both pages held ROM, bank(q) - bank(p) was q - p
    int power_on_bank[8] = {};       // the bank each page shows after power-on, -1 for none
};

// Drives the board of the cartridge record (already loaded and powered on);
// leaves it powered on again.
PrgPlacements explore_prg_placements(uint32_t bank_count);

// The bank that page q shows while page p shows bank b, or -1 when the board
// leaves it open.
int bank_reached(const PrgPlacements& placements, uint32_t bank, uint32_t page, uint32_t target_page);

// The banks seen at a page, as text ("0-3, 7"), for the summary.
std::string banks_seen_text(const PrgPlacements& placements, uint32_t page);
