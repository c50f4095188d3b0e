// Bandai FCG / LZ93D50 (board 16), LZ93D50 with a 24C01 (159), BA-JUMP2
// (153) and Datach (157): 16 KB PRG banking, 1 KB CHR banks (CHR-RAM on 153
// and 157), a 16-bit CPU-cycle IRQ counter and, except on 153, serial
// EEPROMs driven bit by bit through $800D and read back at $6000-$7FFF. The
// Datach's two EEPROMs share one data line; BA-JUMP2 picks its 256 KB PRG
// half by the CHR register the PPU is addressing.
#pragma once

#include <cstdint>

void bandai_power_on();
void bandai_write(uint16_t address, uint8_t value);  // $6000-$FFFF
bool bandai_read(uint16_t address, uint8_t& value);  // $4020-$7FFF; value preset to open bus
void bandai_cycle();
// Steps ahead that leave the IRQ output as it is and commit no EEPROM page.
uint32_t bandai_quiet_cycles();
void bandai_ppu_addr_watch(uint16_t ppu_address);  // 153, 157
bool bandai_prg_outer_bank_settled();
