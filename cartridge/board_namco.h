// Namco 163 (board 19): 8 KB PRG banks, 1 KB CHR banks that may show the
// console's name-table RAM, name tables that may come from CHR-ROM, a 15-bit
// CPU-cycle IRQ counter, write-protected PRG-RAM and the wavetable sound.
// Namco 175 / 340 (board 210): the same bank registers without the rest;
// the 175 has a PRG-RAM enable, the 340 register-driven mirroring.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct NamcoRegs {
    uint8_t reg[16];           // 0-7 CHR ($8000-$BFFF by 2 KB), 8-11 name tables, 12-14 PRG, 15 $F800
    uint8_t n175_wram_enable;  // $C000 on the 175
    uint8_t sound_address;     // 0..127
    uint8_t auto_increment;
    uint8_t sound_divider;     // CPU cycles 0..14 to the next channel step
    uint8_t sound_channel;     // the channel stepped next, 7 down
    uint8_t spare;
    uint16_t irq_counter;      // bits 0-14 count up, bit 15 enables
    int16_t sound_output;      // the last stepped channel's sample x volume
};
#pragma pack(pop)
static_assert(sizeof(NamcoRegs) == 26);
static_assert(offsetof(NamcoRegs, n175_wram_enable) == 16);
static_assert(offsetof(NamcoRegs, sound_channel) == 20);
static_assert(offsetof(NamcoRegs, irq_counter) == 22);
static_assert(offsetof(NamcoRegs, sound_output) == 24);

void namco_power_on();
void namco_write(uint16_t address, uint8_t value);  // $4020-$FFFF except $6000-$7FFF
// $6000-$7FFF on the 163: one protect bit per 2 KB, open only while $F800
// holds 4 in its upper nibble.
bool namco163_wram_write_allowed(uint16_t address);
// Reads of $4020-$5FFF: `handled` false leaves the access to the generic PRG-RAM.
bool namco_read(uint16_t address, uint8_t& value, bool& handled);
void namco163_cycle();
uint32_t namco163_quiet_cycles();  // steps that leave the IRQ output as it is
// Whether the board's sound reaches the mix: a Namco 163 but for the
// submappers wired without it.
bool namco163_has_sound();
double namco163_mix();
uint32_t namco163_steady_cycles();  // cycles ahead that leave namco163_mix as it is
uint16_t namco163_nametable_page(uint16_t ppu_address);
bool namco163_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value);
bool namco163_nametable_write(uint16_t ppu_address);
