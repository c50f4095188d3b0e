/*
 * Powers the emulated console on and gives the host one set of functions to control and inspect
 * it. Region and RAM fill are requested beforehand and take effect in machine_power_on, which
 * clears the shared clock_bus and then starts board, PPU, APU, bus and CPU. The accessors
 * afterwards read or change that same clock_bus and the global cart, or pass the call on to the
 * PPU and APU. The hash and dump functions read this state as well, so that two runs can be
 * compared.
 */
#include "cartridge/machine.h"

#include <cstring>
#include <initializer_list>

#include "cartridge/board.h"
#include "cartridge/cart.h"
#include "cartridge/fds.h"
#include "core/bus.h"
#include "core/byte_hash.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/evring.h"
#include "core/frame_runner.h"
#include "core/trace.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {

constexpr int frame_width = 256;
constexpr int frame_height = 240;

// Holds the request until the next power-on; machine_region, the clock rate and the frame time
// follow clock_bus.region instead, so they keep the old region until then.
MachineRegion requested_region = region_ntsc;
RamInitMode ram_init_mode = ram_init_pattern;
bool palette_built;
uint32_t prg_hash_value;
uint32_t frame_rgb[frame_width * frame_height];

size_t ciram_size() { return cart.header.four_screen ? 4096 : 2048; }

// Expansion RAM that belongs to the machine's memory: MMC5's ExRAM, and
// the Namco 163's sound RAM.
size_t exram_bytes() { return board_traits(cart.board).exram_bytes; }

}  // namespace

uint8_t machine_power_on_ram_byte(RamInitMode mode, unsigned index) {
    switch (mode) {
    case ram_init_zeros: return 0x00;
    case ram_init_ones: return 0xFF;
    // Pairs of bytes alternate and the order swaps every 16 bytes: indices 0-1 give F0 and 2-3
    // give 0F, while 16-17 give 0F and 18-19 give F0.
    default: return ((index >> 4) & 1) == ((index >> 1) & 1) ? 0xF0 : 0x0F;
    }
}

bool machine_starts_half_dot_ahead(bool pal, uint8_t phase, uint8_t align) {
    return pal ? phase == 2 : align == 2;
}

// One alignment number feeds both the PAL phase (modulo 5) and the align value (modulo 4): 7 on
// PAL gives phase 2 and align 3, which starts half a dot ahead. On NTSC the phase stays 0 and
// align alone decides. Extra scanlines and zapper settings are cleared here, so a host that wants
// them must set them again after power-on.
void machine_power_on(unsigned alignment) {
    if (!palette_built) {
        ppu_build_palette();
        palette_built = true;
    }
    clock_interval_clear_counters();
    clock_bus.hw = {};
    clock_bus.extra = {};
    clock_bus.region = {};
    clock_bus.region.pal = requested_region == region_pal;
    clock_bus.region.phase = clock_bus.region.pal ? uint8_t(alignment % 5) : 0;
    clock_bus.hw.align = uint8_t(alignment & 3);
    clock_bus.zapper = {};
    clock_bus.zapper.aim_x = -1;
    clock_bus.zapper.aim_y = -1;
    trace_reset();
    evring_reset();
    for (unsigned i = 0; i < sizeof clock_bus.hw.ram; ++i)
        clock_bus.hw.ram[i] = machine_power_on_ram_byte(ram_init_mode, i);
    board_power_on();
    ppu_power_on();
    apu_power_on();
    leave_native = 0;
    bus_power_on();
    cpu_exec_power_on();
    // Needs the PPU powered on and the phase and align values set above; the half dot runs before
    // the first APU cycle.
    if (machine_starts_half_dot_ahead(clock_bus.region.pal, clock_bus.region.phase, clock_bus.hw.align))
        ppu_second_half_dot();
    apu_clock_cycle();
    clock_bus.hw.tick = 1;
}

// The CPU takes the reset entry at its next instruction start: three stack
// reads that write nothing, S lowered by 3, I set, pc from $FFFC
// (cpu_reset/registers). The APU clears $4015 and restarts its frame
// counter (apu_reset).
void machine_soft_reset() {
    // The CPU part is only flagged here, while the APU is reset at once. This function leaves RAM,
    // board and PPU alone, unlike machine_power_on.
    cpu.reset_pending = 1;
    apu_soft_reset();
}

// A refused request leaves the earlier one in force. An accepted one changes nothing in the
// running machine.
bool machine_request_region(int region) {
    if (region != region_ntsc && region != region_pal) return false;
    if (region == region_pal && fds_is_loaded()) return false;  // the disk system is NTSC only
    requested_region = MachineRegion(region);
    return true;
}

void machine_set_ram_init(RamInitMode mode) { ram_init_mode = mode; }
int machine_region() { return clock_bus.region.pal; }
double machine_cpu_hz() { return clock_bus.region.pal ? 1662607.03125 : 1789772.6666666667; }
// Multiplied by machine_cpu_hz this gives about 29780.5 CPU cycles per NTSC frame and 33247.5 per
// PAL frame, so the two functions must be changed together.
double machine_frame_seconds() { return clock_bus.region.pal ? 0.019997208826311463 : 0.016639267339780495; }

// The CPU-time extension is offered on the boards whose games it was tuned
// for (MMC1, UxROM, MMC3).
bool machine_extra_scanlines_supported() { return board_traits(cart.board).extra_scanlines; }

// Zero is accepted on every board, so switching the extension off cannot fail. A refused count
// leaves the current one unchanged.
bool machine_set_extra_scanlines(unsigned count) {
    if (count > 262) return false;
    if (count && !machine_extra_scanlines_supported()) return false;
    clock_bus.extra.scanlines = uint16_t(count);
    return true;
}

unsigned machine_extra_scanlines() { return clock_bus.extra.scanlines; }

void machine_set_buttons(int port, uint8_t buttons) { apu_set_buttons(port, buttons); }
uint64_t machine_cycles() { return clock_bus.hw.cycles; }
uint8_t* machine_cpu_ram() { return clock_bus.hw.ram; }

uint8_t* machine_ciram(size_t& size) {
    size = ciram_size();
    return ppu_ciram();
}

uint8_t* machine_palette_ram() { return ppu_palette_ram(); }
uint8_t* machine_oam() { return ppu_oam_ram(); }

// Without PRG RAM the result is null and size is 0, which callers such as the memory hash pass on
// together.
uint8_t* cart_prg_ram(size_t& size) {
    size = cart.prg_ram_size;
    return size ? cart.prg_ram : nullptr;
}

uint8_t* cart_chr_ram(size_t& size) {
    size = cart.chr ? cart.chr_ram_size : 0;
    return size ? cart.chr + cart.chr_ram_offset : nullptr;
}

// Reads the memory arrays directly instead of running a bus cycle. Where it returns false, as for
// 0x2000-0x5FFF, value is left untouched, so callers must test the result first.
bool machine_peek(uint16_t address, uint8_t& value) {
    if (address < 0x2000) {
        value = clock_bus.hw.ram[address & 0x7FF];
        return true;
    }
    if (address >= 0x8000) {
        // Each entry covers 4 KB: address 0xC123 picks entry 4 and keeps 0x123 as the offset
        // within the page.
        const uint32_t entry = cart.prg_map[(address >> 12) & 7];
        if (entry & prg_map_open_bus) return false;
        if (entry & prg_map_ram_bit) {
            value = cart.prg_ram[((entry & 0x1FFFFu) | (address & 0xFFFu)) & (prg_ram_capacity - 1)];
            return true;
        }
        if (!cart.prg_rom) return false;
        // The mask keeps the offset inside the ROM: with 8 pages it is 0x7FFF, so entry 0x9000 and
        // address 0xC123 read offset 0x1123.
        value = cart.prg_rom[(entry | (address & 0xFFFu)) & ((cart.prg_pages_4k << 12) - 1)];
        return true;
    }
    // The size test also protects the modulo below from a division by zero.
    if (address >= 0x6000 && cart.prg_ram_size) {
        // The disk system maps its RAM straight from 0x6000. Other boards add the window offset
        // and repeat small RAM: with 2 KB and window 0, address 0x6800 reads index 0 again.
        const uint32_t index = cart.board == board_fds ? address - 0x6000u
                                                : ((address & 0x1FFFu) + cart.prg_ram_window) % cart.prg_ram_size;
        value = cart.prg_ram[index & (prg_ram_capacity - 1)];
        return true;
    }
    return false;
}

uint32_t cart_prg_hash() {
    // The cached value is trusted as long as the flag is set, so code that replaces the PRG ROM
    // must clear cart_prg_hash_cached. A hash taken while patched is never stored.
    if (cart_prg_hash_cached && !code_patched) return prg_hash_value;
    const uint32_t hash = cart.prg_rom ? fnv1a32(cart.prg_rom, cart.prg_rom_size) : fnv1a32_offset;
    // A ROM patched at run time can change again: hash it afresh every time.
    if (!code_patched) {
        prg_hash_value = hash;
        cart_prg_hash_cached = 1;
    }
    return hash;
}

// The timing field counts only in NES 2.0 headers, where 1 means PAL; older headers always give
// false.
bool cart_header_pal() { return cart.header.is_nes2 && cart.header.timing == 1; }

const uint16_t* machine_frame_indices() { return ppu_pixel_buffer(); }

// Converts the current pixel buffer on each call into one static buffer, so the next call
// overwrites the earlier picture. The mask limits the table index to 0..511.
const uint32_t* machine_frame_rgb() {
    const uint16_t* pixels = ppu_pixel_buffer();
    const uint32_t* table = ppu_rgb_table();
    for (int i = 0; i < frame_width * frame_height; ++i) frame_rgb[i] = table[pixels[i] & 0x1FF];
    return frame_rgb;
}

// Zero or a negative rate switches the output off and returns false.
bool machine_audio_enable(int sample_rate) {
    apu_output_enable(sample_rate > 0, sample_rate);
    return sample_rate > 0;
}

int machine_audio_read(int16_t* out, int max) { return apu_read_samples(out, max); }
void machine_set_audio_synthesis(int stage) { apu_select_output_stage(stage); }
int machine_audio_synthesis() { return apu_output_stage(); }
void machine_set_console_kind(int kind) { apu_set_console_kind(kind); }
int machine_console_kind() { return apu_console_kind(); }

const char* machine_console_kind_name(int kind) {
    switch (kind) {
    case 1: return "nes";
    case 2: return "famicom";
    default: return "default";
    }
}

const char* machine_runtime_name() { return "corvane"; }

// The order of the memories is part of the result, so moving a step changes every hash. EEPROM and
// expansion RAM bytes are folded in one at a time after the main memories.
uint64_t machine_memory_hash() {
    size_t chr_ram_size = 0, prg_ram_size = 0;
    const uint8_t* chr_ram = cart_chr_ram(chr_ram_size);
    const uint8_t* prg_ram = cart_prg_ram(prg_ram_size);
    uint64_t h = trace_hash_memories(clock_bus.hw.cycles, clock_bus.hw.ram, ppu_ciram(), ciram_size(), ppu_oam_ram(),
                                     ppu_palette_ram(), chr_ram, chr_ram_size, prg_ram, prg_ram_size,
                                     ppu_pixel_buffer());
    for (const SerialEeprom* eeprom : {&cart.eeprom_a, &cart.eeprom_b}) {
        // Caps the size at the array's length, so a larger size value cannot make the loop read
        // past it.
        const size_t bytes = eeprom->size < sizeof eeprom->data ? eeprom->size : sizeof eeprom->data;
        for (size_t i = 0; i < bytes; ++i) h = trace_hash_combine(h, eeprom->data[i]);
    }
    for (size_t i = 0; i < exram_bytes(); ++i) h = trace_hash_combine(h, cart.exram[i]);
    return h;
}

uint64_t machine_state_hash() {
    const HwState& hw = clock_bus.hw;
    // Packs the fields into separate bit ranges: scanline from bit 0, dot from 16, tick from 32
    // and align from 40.
    const uint64_t seed = uint64_t(hw.tick) << 32 | uint64_t(hw.align) << 40 | ppu_scanline() |
                          uint64_t(ppu_dot()) << 16;
    uint64_t value = hw.cpu_addr;
    for (uint8_t field : {hw.cpu_reading, hw.data_bus, hw.internal_bus, hw.data_driven, hw.irq_line})
        value = value * 131 + field;
    uint64_t h = trace_hash_combine(seed, value);
    const ExtraScanlineState& extra = clock_bus.extra;
    // Extra scanlines, zapper and PAL phase are mixed in only while in use, so in a plain NTSC run
    // they leave the hash unaffected.
    if (extra.scanlines || extra.active)
        h = trace_hash_combine(h, extra.scanlines | uint64_t(extra.line) << 16 | uint64_t(extra.active) << 32);
    const ZapperState& zapper = clock_bus.zapper;
    if (zapper.port) {
        h = trace_hash_combine(h, zapper.dot_clock);
        h = trace_hash_combine(h, zapper.light_until);
        // The 16-bit casts turn an aim of -1 into 0xFFFF, which stays clear of the port at bit 32
        // and the trigger at bit 40.
        h = trace_hash_combine(h, uint64_t(uint16_t(zapper.aim_x)) | uint64_t(uint16_t(zapper.aim_y)) << 16 |
                                      uint64_t(zapper.port) << 32 | uint64_t(zapper.trigger) << 40);
    }
    if (clock_bus.region.pal) h = trace_hash_combine(h, uint64_t(clock_bus.region.phase) << 8 | 1);
    h = board_state_hash(h);
    h = ppu_state_hash(h);
    return apu_state_hash(h);
}

void machine_dump_memory(FILE* out) {
    size_t chr_ram_size = 0, prg_ram_size = 0;
    const uint8_t* chr_ram = cart_chr_ram(chr_ram_size);
    const uint8_t* prg_ram = cart_prg_ram(prg_ram_size);
    trace_dump_memories(out, clock_bus.hw.cycles, clock_bus.hw.ram, ppu_ciram(), ciram_size(), ppu_oam_ram(),
                        ppu_palette_ram(), chr_ram, chr_ram_size, prg_ram, prg_ram_size, ppu_pixel_buffer());
    const size_t exram = exram_bytes();
    for (size_t i = 0; i < exram; ++i) {
        // Each row holds 32 bytes behind its own "exram" label. The line break comes before later
        // rows, so the last row is closed after the loop, and a board without this RAM prints
        // nothing.
        const bool row_start = i % 32 == 0;
        if (row_start) std::fputs(i ? "\nexram " : "exram ", out);
        std::fprintf(out, row_start ? "%02X" : " %02X", cart.exram[i]);
    }
    if (exram) std::fputc('\n', out);
}

// Unlike machine_state_hash, this prints the extra-scanline fields even when they are zero, and
// leaves out the zapper; the region lines appear on PAL only.
void machine_dump_state(FILE* out) {
    const HwState& hw = clock_bus.hw;
    std::fprintf(out,
                 "hw.tick %02X\nhw.align %02X\nhw.cycles %llu\nhw.cpu_addr %04X\nhw.cpu_reading %02X\n"
                 "hw.data_bus %02X\nhw.internal_bus %02X\nhw.data_driven %02X\nhw.irq_line %02X\n",
                 hw.tick, hw.align, static_cast<unsigned long long>(hw.cycles), hw.cpu_addr, hw.cpu_reading,
                 hw.data_bus, hw.internal_bus, hw.data_driven, hw.irq_line);
    if (clock_bus.region.pal) std::fprintf(out, "region.pal 1\nregion.phase %u\n", clock_bus.region.phase);
    board_state_text(out);
    std::fprintf(out, "extra.scanlines %u\nextra.line %u\nextra.active %u\n", clock_bus.extra.scanlines,
                 clock_bus.extra.line, clock_bus.extra.active);
    ppu_state_text(out);
    apu_state_text(out);
}
