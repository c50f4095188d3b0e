// Board dispatch: every cartridge board is one case of these operations,
// switched on the board (mapper) number of the one cartridge record. The bus,
// the master clock, the PPU, the audio mixer and machine power-on call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct BoardInfo {
    uint32_t number;                 // iNES mapper number
    const char* name;
    uint8_t watches_ppu_bus;         // takes board_ppu_addr_watch
    uint8_t default_prg_ram_8k;      // 8 KB of PRG-RAM when a record carries no header sizes
};
constexpr size_t board_table_size = 80;
extern const BoardInfo board_table[board_table_size];

const BoardInfo* board_info(uint32_t number);  // null for an unsupported board
bool board_is_supported(uint32_t number);
const char* board_name(uint32_t number);       // "unsupported" when there is no row

void board_power_on();

// CPU side. Writes of $4020-$FFFF (every address on board 5); reads of
// $4020-$7FFF come in preset to the open-bus byte and answer driven.
void board_cpu_write(uint16_t address, uint8_t value);
bool board_cpu_read(uint16_t address, uint8_t& value);
void board_cpu_read_snoop(uint16_t address, uint8_t value);  // after every read of $8000-$FFFF
void board_cpu_cycle();                                     // every CPU cycle while cart.clocked
void board_drive_tick();                                    // the disk drive step (board 20)
bool board_irq_line();

// PPU side.
void board_ppu_addr_watch(uint16_t ppu_address);  // every bus change, boards with watches_ppu_bus
uint8_t board_chr_read(uint16_t ppu_address);     // pattern reads $0000-$1FFF
void board_ppu_read_strobe(uint8_t level);        // board 5, or while regs.pattern_pending
void board_note_ppudata_read();                   // each $2007 read
// CIRAM page bits (0 or 0x400, higher bits for boards with more) of a
// name-table address, for boards that choose pages themselves.
uint16_t board_nametable_page(uint16_t ppu_address);
bool board_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value);
bool board_nametable_write(uint16_t ppu_address, uint8_t value);
uint32_t board_mmc5_chr_offset(uint16_t ppu_address);

// Sound and console kind.
double board_mix_expansion_audio();
bool board_default_famicom();

// Diagnostics.
uint64_t board_state_hash(uint64_t seed);
void board_state_text(FILE* out);

// Queries of the translated-code side and the RAM views.
bool board_addr_is_prg_rom(uint16_t address);
bool board_prg_outer_bank_settled();
bool board_mmc1_plain_wram();
bool board_mmc1_wram_open();
