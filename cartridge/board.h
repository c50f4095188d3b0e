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
bool board_prg_outer_bank_settled();
bool board_mmc1_plain_wram();
uint64_t board_state_hash(uint64_t seed);
void board_state_text(FILE* out);
