// The whole-machine hashes and text dumps: every memory, then every chip's
// state fields.
#include "machine/machine.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>

#include "cartridge/board.h"
#include "cartridge/cart_access.h"
#include "cartridge/fds.h"
#include "cartridge/fds_state.h"
#include "core/clock.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"
#include "records/state_fields.h"
#include "records/trace.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {

// Expansion RAM that belongs to the machine's memory: MMC5's ExRAM, and
// the Namco 163's sound RAM.
size_t exram_bytes() { return board_traits(cart.board).exram_bytes; }

// The clock's position in the CPU cycle (hashed with the PPU's position).
constexpr StateValueField hw_clock_fields[] = {
    {"tick", offsetof(HwState, tick), 1, false},
    {"align", offsetof(HwState, align), 1, false},
    {"cycles", offsetof(HwState, cycles), 8, true},
};
// The bus of the current cycle, hashed as one value.
constexpr StateValueField hw_bus_fields[] = {
    {"cpu_addr", offsetof(HwState, cpu_addr), 2, false},
    {"cpu_reading", offsetof(HwState, cpu_reading), 1, false},
    {"data_bus", offsetof(HwState, data_bus), 1, false},
    {"internal_bus", offsetof(HwState, internal_bus), 1, false},
    {"data_driven", offsetof(HwState, data_driven), 1, false},
    {"irq_line", offsetof(HwState, irq_line), 1, false},
};
// Used by the text dump alone: the state hash packs the region by hand. Both leave the region out
// unless PAL is set.
constexpr StateValueField region_fields[] = {
    {"pal", offsetof(RegionState, pal), 1, true},
    {"phase", offsetof(RegionState, phase), 1, true},
};
// The text dump prints these even when they are all zero, whereas the state hash skips them while
// the extension is idle.
constexpr StateValueField extra_fields[] = {
    {"scanlines", offsetof(ExtraScanlineState, scanlines), 2, true},
    {"line", offsetof(ExtraScanlineState, line), 2, true},
    {"active", offsetof(ExtraScanlineState, active), 1, true},
};

// Collects pointers to the live memories and copies no bytes, so the result describes the machine
// at the moment it is read. The hash and the dump both start from this set; a memory added here
// reaches both. machine_ciram, cart_chr_ram and cart_prg_ram take the matching size field as their
// argument.
TraceMemories machine_memories() {
    TraceMemories m{};
    m.ram = clock_bus.hw.ram;
    m.ciram = machine_ciram(m.ciram_size);
    m.oam = ppu_oam_ram();
    m.palette = ppu_palette_ram();
    m.chr_ram = cart_chr_ram(m.chr_ram_size);
    m.wram = cart_prg_ram(m.wram_size);
    m.pixels = ppu_pixel_buffer();
    return m;
}

}  // namespace

uint64_t machine_memory_hash() {
    uint64_t h = trace_hash_memories(clock_bus.hw.cycles, machine_memories());
    // A stored size larger than the data array is cut to the array, so the loop cannot read past
    // it. An EEPROM of size 0 adds nothing to the hash.
    for (const SerialEeprom* eeprom : {&cart.eeprom_a, &cart.eeprom_b}) {
        const size_t bytes = eeprom->size < sizeof eeprom->data ? eeprom->size : sizeof eeprom->data;
        for (size_t i = 0; i < bytes; ++i) h = trace_hash_combine(h, eeprom->data[i]);
    }
    for (size_t i = 0; i < exram_bytes(); ++i) h = trace_hash_combine(h, cart.exram[i]);
    // The disk is mixed in last and only when one is loaded, so cartridge hashes do not depend on
    // it.
    if (fds_is_loaded()) h = fds_disk_hash(h);
    return h;
}

uint64_t machine_state_hash() {
    const HwState& hw = clock_bus.hw;
    // The seed packs the position into separate bit ranges: scanline from bit 0, dot from 16, tick
    // from 32, align from 40. Scanline 5, dot 3, tick 1 and align 2 give 0x0000020100030005. The
    // running cycle count is left out here; the memory hash takes it.
    const uint64_t seed = uint64_t(hw.tick) << 32 | uint64_t(hw.align) << 40 | ppu_scanline() |
                          uint64_t(ppu_dot()) << 16;
    uint64_t h = trace_hash_combine(seed, state_values_sum(hw_bus_fields, std::size(hw_bus_fields), &hw));
    const ExtraScanlineState& extra = clock_bus.extra;
    // Mixed in only while lines are configured or one is active, so a run with the extension off
    // keeps the hash it would have without the feature.
    if (extra.scanlines || extra.active)
        h = trace_hash_combine(h, extra.scanlines | uint64_t(extra.line) << 16 | uint64_t(extra.active) << 32);
    const ZapperState& zapper = clock_bus.zapper;
    if (zapper.port) {
        h = trace_hash_combine(h, zapper.dot_clock);
        h = trace_hash_combine(h, zapper.light_until);
        // The casts to uint16_t come before the widening because the aim can be -1, whose sign
        // bits would otherwise flood the port and trigger fields. Aim (-1, -1), port 2 and trigger
        // 1 give 0x00000102FFFFFFFF.
        h = trace_hash_combine(h, uint64_t(uint16_t(zapper.aim_x)) | uint64_t(uint16_t(zapper.aim_y)) << 16 |
                                      uint64_t(zapper.port) << 32 | uint64_t(zapper.trigger) << 40);
    }
    // The low 1 keeps the value nonzero for PAL phase 0; phase 3 gives 0x301.
    if (clock_bus.region.pal) h = trace_hash_combine(h, uint64_t(clock_bus.region.phase) << 8 | 1);
    h = board_state_hash(h);
    h = ppu_state_hash(h);
    return apu_state_hash(h);
}

void machine_dump_memory(FILE* out) {
    trace_dump_memories(out, clock_bus.hw.cycles, machine_memories());
    const size_t exram = exram_bytes();
    for (size_t i = 0; i < exram; ++i) {
        const bool row_start = i % 32 == 0;
        // Each line holds 32 bytes. Byte 0 starts the first line without a line break, byte 32
        // ends that line and starts the next.
        if (row_start) std::fputs(i ? "\nexram " : "exram ", out);
        std::fprintf(out, row_start ? "%02X" : " %02X", cart.exram[i]);
    }
    if (exram) std::fputc('\n', out);
}

void machine_dump_state(FILE* out) {
    state_values_text(out, "hw", hw_clock_fields, std::size(hw_clock_fields), &clock_bus.hw);
    state_values_text(out, "hw", hw_bus_fields, std::size(hw_bus_fields), &clock_bus.hw);
    if (clock_bus.region.pal)
        state_values_text(out, "region", region_fields, std::size(region_fields), &clock_bus.region);
    board_state_text(out);
    state_values_text(out, "extra", extra_fields, std::size(extra_fields), &clock_bus.extra);
    ppu_state_text(out);
    apu_state_text(out);
}
