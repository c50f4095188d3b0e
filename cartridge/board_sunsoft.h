// Sunsoft-3 (board 67: 2 KB CHR banks, a 16 KB PRG bank, a 16-bit CPU-cycle
// IRQ), Sunsoft-4 (68: 2 KB CHR banks and name tables from CHR-ROM) and the
// FME-7 / 5B (69: a command / parameter pair, 8 KB PRG banks with ROM or RAM
// at $6000, 1 KB CHR banks, a 16-bit IRQ and the 5B sound unit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#pragma pack(push, 1)
struct Fme7Regs {
    uint8_t command;        // $8000: 0..15
    uint8_t chr[8];         // commands 0-7
    uint8_t prg[4];         // command 8: $6000 (bit 6 RAM, bit 7 RAM enable); 9-11: $8000, $A000, $C000
    uint8_t mirroring;      // command 12: 0..3
    uint8_t irq_ctrl;       // command 13: bit 0 IRQ enable, bit 7 counter enable
    uint8_t spare;
    uint16_t counter;       // commands 14 / 15
};
#pragma pack(pop)
static_assert(sizeof(Fme7Regs) == 18);
static_assert(offsetof(Fme7Regs, prg) == 9);
static_assert(offsetof(Fme7Regs, mirroring) == 13);
static_assert(offsetof(Fme7Regs, counter) == 16);

void sunsoft_power_on();
void sunsoft_write(uint16_t address, uint8_t value);  // $8000-$FFFF
// $6000-$7FFF on the FME-7 with ROM there: `handled` false leaves the access
// to the generic PRG-RAM.
bool sunsoft_read(uint16_t address, uint8_t& value, bool& handled);
void sunsoft_cycle();
uint32_t sunsoft_quiet_cycles();  // steps of sunsoft_cycle that leave the IRQ output as it is
void sunsoft_run_cycles(uint32_t cycles);  // sunsoft_cycle that many times
double sunsoft_mix();  // the FME-7's 5B, the family's one sound chip
uint32_t sunsoft_steady_cycles();  // cycles ahead that leave sunsoft_mix as it is
bool sunsoft4_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value);
bool sunsoft4_nametable_write();
void fme7_state_text(FILE* out);
