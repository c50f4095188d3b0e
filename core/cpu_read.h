// The CPU's own reads (after its begin step). Reads of CPU RAM and of plain
// PRG ROM make up nearly every cycle and are done here, inline in the cycle
// functions; every other read, and every read while something watches PRG
// reads (a trace, ROM patches, a board that snoops them), goes through
// bus_read.
#pragma once

#include <cstdint>

#include "cartridge/board.h"
#include "cartridge/board_mmc5.h"
#include "cartridge/fds_hle.h"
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
    if (cpu_prg_reads_unwatched()) [[likely]]
        return true;
    return cart.board == board_mmc5 && rom_patch_total == 0 && !trace_enabled && !mmc5_snoops_prg_read(address);
}

// The offset in PRG ROM where a map entry (neither RAM nor open bus) puts
// address. Bank maps come from board registers and save states; the mask
// keeps a bad entry inside the power-of-two PRG allocation.
inline uint32_t cpu_prg_rom_offset(uint32_t entry, uint16_t address) {
    return (entry | (address & 0xFFFu)) & ((cart.prg_pages_4k << 12) - 1);
}

// Where the PRG map puts the byte at address ($8000-$FFFF): in PRG RAM or
// PRG ROM, or null for an open-bus slot or a cartridge without PRG ROM.
inline const uint8_t* cpu_prg_map_byte(uint16_t address) {
    const uint32_t entry = cart.prg_map[(address >> 12) & 7];
    if (entry & prg_map_open_bus) return nullptr;
    if (entry & prg_map_ram_bit) return cart.prg_ram + ((entry | (address & 0xFFFu)) & (prg_ram_capacity - 1));
    return cart.prg_rom ? cart.prg_rom + cpu_prg_rom_offset(entry, address) : nullptr;
}

// Callers of the plain-memory lookups below read the instruction bytes up to
// three either side of the address they ask about.
constexpr uint16_t cpu_plain_reach = 3;

// The disk system's programs run from its RAM at $6000-$DFFF and its BIOS
// ROM at $E000: reads of either reach nothing but the CPU (the RAM only the
// CPU's own writes change) unless a trace, a ROM read patch or the BIOS's
// disk-ID check watches them. Where the byte at address >= $6000 lies,
// or null. Out of the common path: cartridges never come here.
[[gnu::noinline]] inline const uint8_t* cpu_disk_plain_at(uint16_t address) {
    if (cart.board != board_fds || rom_patch_total != 0 || trace_enabled ||
        fds_hle_watches_near(address, cpu_plain_reach))
        return nullptr;
    if (address < 0x8000) return cart.prg_ram + (address - 0x6000u);
    return cpu_prg_map_byte(address);
}

// Where the byte of plain PRG ROM at address lies, or null: a slot mapped
// to RAM or open bus, no ROM, or something watching PRG reads. On the disk
// system, its RAM mapped there counts as plain too.
inline const uint8_t* cpu_plain_rom_at(uint16_t address) {
    const uint32_t entry = cart.prg_map[(address >> 12) & 7];
    const bool plain =
        !(entry & (prg_map_ram_bit | prg_map_open_bus)) && cart.prg_rom && cpu_prg_read_unwatched(address);
    if (!plain) [[unlikely]]
        return cart.board == board_fds ? cpu_disk_plain_at(address) : nullptr;
    return cart.prg_rom + cpu_prg_rom_offset(entry, address);
}

// The same for code and data anywhere from $6000 up: plain PRG ROM, or the
// disk system's RAM and BIOS.
inline const uint8_t* cpu_plain_code_at(uint16_t address) {
    if (address >= 0x8000) return cpu_plain_rom_at(address);
    return address >= 0x6000 && cart.board == board_fds ? cpu_disk_plain_at(address) : nullptr;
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
    if (address >= 0x6000) {
        if (const uint8_t* byte = cpu_plain_code_at(address)) return cpu_bus_takes(*byte);
    }
    return bus_read(address);
}
