// Bank arithmetic shared by every board. A bank number is reduced by the
// page mask of its map (4 KB pages for PRG, 1 KB for CHR), so a bank beyond
// the ROM wraps and no map entry ever points outside the allocation.
#pragma once

#include <cstdint>

// PRG: slots are the eight 4 KB windows of $8000-$FFFF.
void prg_map_4k(unsigned slot, uint32_t page);
void prg_map_8k(unsigned slot8, uint32_t bank);  // slot8 0-3: $8000, $A000, $C000, $E000
void prg_map_16k_low(uint32_t bank);             // $8000-$BFFF
void prg_map_16k_high(uint32_t bank);            // $C000-$FFFF
void prg_map_32k(uint32_t bank);
void prg_map_default();                          // first 16 KB, last 16 KB, CHR bank 0
void prg_map_4k_open_bus(unsigned slot);
// The last 16 KB bank; wraps (as unsigned) below 16 KB of ROM, which the
// page mask turns into the right pages.
uint32_t prg_last_bank_16k();

// CHR: slots are the eight 1 KB windows of PPU $0000-$1FFF.
void chr_map_1k(unsigned slot, uint32_t page);
void chr_map_2k(unsigned slot2, uint32_t bank);  // slot2 0-3
void chr_map_4k(unsigned half, uint32_t bank);   // half 0: $0000, 1: $1000
void chr_map_8k(uint32_t bank);
// A slot on the CHR-RAM that follows a CHR ROM (boards 77 and 119).
void chr_map_ram_1k(unsigned slot, uint32_t page);

// A pattern byte through the CHR map; CHR-RAM wraps at its size, and no
// offset leaves the CHR buffer.
uint8_t chr_map_read(uint16_t ppu_address);
// The 1 KB page chr_map_read reads for slot 0-7 when all of it lies inside
// the buffer (and inside CHR-RAM's size), so no offset wraps; else null.
const uint8_t* chr_map_page(unsigned slot);
// The byte at a CHR buffer offset a board computed itself; an offset past
// the buffer wraps inside it.
uint8_t chr_buffer_read(uint32_t offset);

// PRG slots 0-7 = pages 0-7 and CHR slots 0-7 = pages 0-7.
void board_default_maps();

// The byte a write to $8000-$FFFF collides with on boards whose ROM drives
// the data bus during writes: the ROM byte at the address through the PRG
// map (an open-bus slot gives the data bus). Returns value AND that byte.
uint8_t board_bus_conflict(uint16_t address, uint8_t value);
