// Board dispatch: every cartridge board is one case of these operations,
// switched on the board (mapper) number of the one cartridge record.
#pragma once

#include <cstdint>
#include <cstdio>

void board_power_on();
void board_cpu_write(uint16_t address, uint8_t value);
// $4020-$7FFF; value comes in preset to the open-bus byte. Returns driven.
bool board_cpu_read(uint16_t address, uint8_t& value);
void board_cpu_read_snoop(uint16_t address, uint8_t value);
void board_cpu_cycle();
void board_drive_tick();
bool board_irq_line();
uint8_t board_chr_read(uint16_t ppu_address);
bool board_addr_is_prg_rom(uint16_t address);
bool board_mmc1_plain_wram();
// PPU side. The PPU calls these from its half-dot steps and register reads.
// Every name-table read of the PPU bus; byte comes in preset to the bus's low
// byte. Returns handled (ExRAM and CHR-ROM name tables).
bool board_nametable_read(uint16_t ppu_address, uint8_t read_strobe, uint8_t& byte);
// Name-table writes of $2007; returns handled.
bool board_nametable_write(uint16_t ppu_address, uint8_t value);
// CIRAM page bits ($000/$400/$800/$C00) for boards that pick the page.
uint16_t board_nametable_page(uint16_t ppu_address);
// CHR byte offset of a pattern address on board 5 (MMC5).
uint32_t board_mmc5_chr_offset(uint16_t ppu_address);
// Read-strobe level at each first half-dot (board 5, or pattern_pending set).
void board_ppu_read_strobe(uint8_t level);
// The 14-bit PPU address after every first half-dot (boards that watch A12).
void board_ppu_addr_watch(uint16_t ppu_address);
// Each CPU read of $2007.
void board_note_ppudata_read();
uint64_t board_state_hash(uint64_t seed);
void board_state_text(FILE* out);
