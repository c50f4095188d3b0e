// The CPU's own reads (after its begin step). Reads of CPU RAM and of plain
// PRG ROM make up nearly every cycle and are done here, inline in the cycle
// functions; every other read, and every read while something watches PRG
// reads (a trace, ROM patches, a board that snoops them), goes through
// bus_read.
#pragma once

#include <cstdint>

#include "cartridge/board.h"
#include "cartridge/board_mmc5.h"
#include "core/bus.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"
#include "records/rom_patches.h"
#include "records/trace.h"

// Whether reads of PRG ROM reach nothing but the CPU: no trace notes them,
// no ROM read patch replaces them and no board snoops them.
inline bool cpu_prg_reads_unwatched() {
    return rom_patch_total == 0 && cart.board != board_fds && cart.board != board_mmc5 && !trace_enabled;
}

// The same for one address: the MMC5 snoops only a few.
inline bool cpu_prg_read_unwatched(uint16_t address) {
    if (cart.board == board_mmc5) return rom_patch_total == 0 && !trace_enabled && !mmc5_snoops_prg_read(address);
    return cpu_prg_reads_unwatched();
}

// Where the byte of plain PRG ROM at address lies, or null: a slot mapped
// to RAM or open bus, no ROM, or something watching PRG reads.
inline const uint8_t* cpu_plain_rom_at(uint16_t address) {
    const uint32_t entry = cart.prg_map[(address >> 12) & 7];
    const bool plain =
        !(entry & (prg_map_ram_bit | prg_map_open_bus)) && cart.prg_rom && cpu_prg_read_unwatched(address);
    if (!plain) [[unlikely]]
        return nullptr;
    // Bank maps come from board registers and save states; the mask keeps a
    // bad entry inside the power-of-two PRG allocation.
    return cart.prg_rom + ((entry | (address & 0xFFFu)) & ((cart.prg_pages_4k << 12) - 1));
}

// The data bus after a read that found this byte in RAM or plain ROM.
inline uint8_t cpu_bus_takes(uint8_t value) {
    HwState& hw = clock_bus.hw;
    hw.data_driven = 1;
    hw.data_bus = value;
    hw.internal_bus = value;
    return value;
}

// The CPU sits on the address it reads, so a RAM or ROM address here is
// never a read while the CPU is on the I/O registers.
inline uint8_t cpu_read(uint16_t address) {
    if (address < 0x2000 && !trace_enabled) return cpu_bus_takes(clock_bus.hw.ram[address & 0x7FF]);
    if (address >= 0x8000) {
        if (const uint8_t* byte = cpu_plain_rom_at(address)) return cpu_bus_takes(*byte);
    }
    return bus_read(address);
}
