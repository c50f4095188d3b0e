#include "cartridge/board_mmc5.h"

#include <algorithm>

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "records/cart.h"
#include "cartridge/mmc5_sound.h"
#include "cartridge/mmc5_state.h"
#include "records/clock_bus_state.h"

namespace {

Mmc5State& state() { return mmc5_state(); }

constexpr uint32_t prg_ram_bank = 8192;

// The PRG-RAM offset register value V selects, or open bus. With two chips
// bit 2 picks the chip; otherwise the total size decides which bits count.
uint32_t prg_ram_entry(uint8_t v) {
    const uint32_t size = cart.prg_ram_size;
    if (!size) return prg_map_open_bus;
    const uint32_t volatile_size = cart.header.prg_ram_size;
    const uint32_t nv_size = cart.header.prg_nvram_size;
    const uint32_t bank = (v & 3u) * prg_ram_bank;
    uint32_t offset;
    if (volatile_size && nv_size) {
        offset = (v & 4) ? bank % volatile_size : volatile_size + bank % nv_size;
    } else {
        switch (size) {
        case 8 * 1024:
            if (v & 4) return prg_map_open_bus;
            offset = 0;
            break;
        case 16 * 1024: offset = (v & 4) ? prg_ram_bank : 0; break;
        case 32 * 1024:
            if (v & 4) return prg_map_open_bus;
            offset = bank;
            break;
        default: offset = ((v & 0x0Fu) * prg_ram_bank) % size; break;
        }
    }
    return prg_map_ram_bit | (offset & (prg_ram_capacity - 1));
}

// An 8 KB window (0-3 for $8000, $A000, $C000, $E000): ROM when bit 7 is
// set, else PRG-RAM.
void map_rom_or_ram(unsigned window, uint8_t v) {
    if (v & 0x80) {
        prg_map_8k(window, v & 0x7Fu);
        return;
    }
    const uint32_t entry = prg_ram_entry(v);
    for (unsigned half = 0; half < 2; ++half)
        cart.prg_map[window * 2 + half] = (entry & prg_map_open_bus) ? entry : entry + half * 0x1000u;
}

void update_prg() {
    const Mmc5State& s = state();
    // Peeks and memory dumps of $6000-$7FFF follow the generic window.
    const uint32_t low_window = prg_ram_entry(s.prg[0]);
    cart.prg_ram_window = (low_window & prg_map_open_bus) ? 0 : low_window & ~prg_map_ram_bit;
    const uint8_t r5115 = s.prg[2], r5116 = s.prg[3], r5117 = s.prg[4] & 0x7F;
    switch (s.prg_mode) {
    case 0:
        for (unsigned window = 0; window < 4; ++window) prg_map_8k(window, (r5117 & 0x7Cu) + window);
        break;
    case 1:
        map_rom_or_ram(0, r5115 & 0xFE);
        map_rom_or_ram(1, r5115 | 1);
        prg_map_8k(2, r5117 & 0x7Eu);
        prg_map_8k(3, r5117 | 1u);
        break;
    case 2:
        map_rom_or_ram(0, r5115 & 0xFE);
        map_rom_or_ram(1, r5115 | 1);
        map_rom_or_ram(2, r5116);
        prg_map_8k(3, r5117);
        break;
    default:
        map_rom_or_ram(0, s.prg[1]);
        map_rom_or_ram(1, r5115);
        map_rom_or_ram(2, r5116);
        prg_map_8k(3, r5117);
        break;
    }
}

bool prg_ram_writable() { return state().ram_protect[0] == 2 && state().ram_protect[1] == 1; }

void write_prg_ram(uint32_t entry, uint16_t address, uint8_t value) {
    if ((entry & prg_map_open_bus) || !(entry & prg_map_ram_bit) || !prg_ram_writable()) return;
    cart.prg_ram[((entry & ~prg_map_ram_bit) + (address & 0x0FFFu)) & (prg_ram_capacity - 1)] = value;
}

bool rendering_enabled(uint8_t mask) { return mask & 0x18; }

void write_ppu_mask(uint8_t value) {
    Mmc5State& s = state();
    const bool was_on = rendering_enabled(s.ppu_mask);
    s.ppu_mask = value;
    if (rendering_enabled(value)) {
        if (!was_on) mmc5_restart_frame();
        return;
    }
    s.tile_extra = 0;
    s.in_split = 0;
}

// Stored in 1 KB units with the CHR mode of the moment, so a register keeps
// its meaning when the mode changes later.
void write_chr_register(unsigned index, uint8_t value) {
    Mmc5State& s = state();
    const uint32_t bank = (uint32_t(s.chr_upper) << 8) + value;
    s.chr[index] = uint16_t(((bank << (3 - s.chr_mode)) & 0x3FF) | (value & 1));
    s.last_set_background = index >= 8;
}

void write_exram(uint16_t address, uint8_t value) {
    Mmc5State& s = state();
    if (s.exram_mode < 2) cart.exram[address & 0x3FF] = s.in_frame ? value : 0;
    else if (s.exram_mode == 2) cart.exram[address & 0x3FF] = value;
}

void write_register(uint16_t address, uint8_t value) {
    Mmc5State& s = state();
    switch (address) {
    case 0x5100:
        s.prg_mode = value & 3;
        update_prg();
        break;
    case 0x5101: s.chr_mode = value & 3; break;
    case 0x5102: s.ram_protect[0] = value & 3; break;
    case 0x5103: s.ram_protect[1] = value & 3; break;
    case 0x5104: s.exram_mode = value & 3; break;
    case 0x5105: s.nametable_mapping = value; break;
    case 0x5106: s.fill_tile = value; break;
    case 0x5107: s.fill_attribute = value & 3; break;
    case 0x5113:
    case 0x5114:
    case 0x5115:
    case 0x5116:
    case 0x5117:
        s.prg[address - 0x5113] = value;
        update_prg();
        break;
    case 0x5130: s.chr_upper = value & 3; break;
    case 0x5200: s.split_mode = value; break;
    case 0x5201:
        s.split_scroll = value;
        if (!s.in_frame) s.split_y = value;
        break;
    case 0x5202: s.split_bank = value; break;
    case 0x5203: s.irq_scanline = value; break;
    case 0x5204: s.irq_enable = value >> 7; break;
    case 0x5205: s.multiplicand = value; break;
    case 0x5206: s.multiplier = value; break;
    case 0x5207: s.ram_direction = value; break;
    case 0x5208: s.ram_data = value; break;
    case 0x5209:
        s.timer_count = uint16_t((s.timer_count & 0xFF00) | value);
        s.timer_running = s.timer_count != 0;
        s.timer_write_cycle = clock_bus.hw.cycles + 1;
        break;
    case 0x520A:
        s.timer_count = uint16_t((s.timer_count & 0x00FF) | value << 8);
        s.timer_write_cycle = clock_bus.hw.cycles + 1;
        break;
    default:
        if (address >= 0x5120 && address <= 0x512B) write_chr_register(address - 0x5120u, value);
        break;
    }
}

}  // namespace

void mmc5_power_on() {
    Mmc5State& s = state();
    s = {};
    s.prg_mode = 3;
    s.exram_mode = 3;
    s.ram_protect[0] = 1;
    s.ram_protect[1] = 2;
    s.prg[1] = 0x80;
    s.prg[2] = 0x81;
    s.prg[3] = 0x82;
    s.prg[4] = 0xFF;
    s.last_nametable_address = 0xFFFF;
    s.ram_direction = 0xC0;
    mmc5_sound_power_on(s);
    update_prg();
}

void mmc5_cpu_write(uint16_t address, uint8_t value) {
    if (address < 0x5000) {
        // Of everything below, only the PPU's control and mask (not their mirrors).
        if (address == 0x2000) state().ppu_ctrl = value;
        else if (address == 0x2001) write_ppu_mask(value);
        return;
    }
    if (address <= 0x5015) {
        mmc5_sound_write(state(), address, value);
    } else if (address < 0x5C00) {
        write_register(address, value);
    } else if (address < 0x6000) {
        write_exram(address, value);
    } else if (address < 0x8000) {
        write_prg_ram(prg_ram_entry(state().prg[0]), address, value);
    } else {
        write_prg_ram(cart.prg_map[(address >> 12) & 7], address, value);
    }
}

bool mmc5_cpu_read(uint16_t address, uint8_t& value) {
    Mmc5State& s = state();
    if (address >= 0x6000) {
        const uint32_t entry = prg_ram_entry(s.prg[0]);
        if (entry & prg_map_open_bus) return false;
        value = cart.prg_ram[((entry & ~prg_map_ram_bit) + (address & 0x1FFFu)) & (prg_ram_capacity - 1)];
        return true;
    }
    if (address >= 0x5C00) {
        if (s.exram_mode < 2) return false;
        value = cart.exram[address & 0x3FF];
        return true;
    }
    const uint16_t product = uint16_t(s.multiplicand * s.multiplier);
    switch (address) {
    case 0x5010:
        value = uint8_t((s.pcm_pending ? s.pcm_control & 0x80 : 0) | 1);
        s.pcm_pending = 0;
        return true;
    case 0x5015: value = mmc5_sound_status(s); return true;
    case 0x5204:
        value = uint8_t(s.irq_pending << 7 | s.in_frame << 6);
        s.irq_pending = 0;
        return true;
    case 0x5205: value = uint8_t(product); return true;
    case 0x5206: value = uint8_t(product >> 8); return true;
    case 0x5208: value = uint8_t((~s.ram_direction & s.ram_data & 0xC0) | (value & 0x3F)); return true;
    case 0x5209:
        value = uint8_t(s.timer_flag << 7);
        s.timer_flag = 0;
        return true;
    default: return false;
    }
}

void mmc5_read_snoop(uint16_t address, uint8_t value) {
    if (address == 0xFFFA || address == 0xFFFB) {
        mmc5_restart_frame();
        return;
    }
    Mmc5State& s = state();
    if (address < 0xC000 && (s.pcm_control & 1)) {
        if (value) s.pcm_output = value;
        s.pcm_pending = value == 0;
    }
}

namespace {

constexpr uint8_t idle_cycles_leaving_frame = 3;

// The in-frame detection's count of cycles without the read strobe; the
// third in a row leaves the frame.
[[gnu::always_inline]] inline void hear_read_strobe(Mmc5State& s, bool read_strobe) {
    if (read_strobe) {
        s.idle_cycles = 0;
    } else if (s.idle_cycles < idle_cycles_leaving_frame && ++s.idle_cycles == idle_cycles_leaving_frame) [[unlikely]] {
        mmc5_leave_frame();
    }
}

// `read_strobe`: the level the PPU's strobe has at this cycle.
[[gnu::always_inline]] inline void cpu_cycle(Mmc5State& s, bool read_strobe) {
    mmc5_sound_cycle(s);
    if (s.timer_running && clock_bus.hw.cycles != s.timer_write_cycle) [[unlikely]] {
        s.timer_count -= 1;
        if (s.timer_count == 0) {
            s.timer_running = 0;
            s.timer_flag = 1;
        }
    }
    hear_read_strobe(s, read_strobe);
}

// The timer counts every cycle but the one after a write to it, which is
// never owed (the write ends the stretch, and the next one owes from the
// cycle after its start); the stretch stops short of its zero.
void run_timer(Mmc5State& s, uint32_t cycles) {
    if (s.timer_running) s.timer_count = uint16_t(s.timer_count - cycles);
}

// A strobe held at the level heard last through `cycles`.
void hear_held_read_strobe(Mmc5State& s, uint32_t cycles) {
    if (s.read_strobe) {
        s.idle_cycles = 0;
    } else if (s.idle_cycles < idle_cycles_leaving_frame) {
        const uint32_t count = std::min<uint32_t>(idle_cycles_leaving_frame, s.idle_cycles + cycles);
        if (count == idle_cycles_leaving_frame) mmc5_leave_frame();
        s.idle_cycles = uint8_t(count);
    }
}

// While the PPU renders the strobe follows the dots, up on even ones:
// cycles three dots apart alternate but where a line's odd dot count keeps
// the parity once, so it is never down at three cycles in a row. Past the
// first steps (which the count from before the stretch may still take to
// three) nothing leaves the frame, and the last three decide the count.
void hear_patterned_read_strobe(Mmc5State& s, const BoardQuietCycles& run) {
    const auto head = [&](uint32_t i) { return ((run.strobe_head >> i) & 1) != 0; };
    const auto tail = [&](uint32_t i) { return ((run.strobe_tail >> i) & 1) != 0; };
    if (run.cycles <= 2 * board_strobe_ends) {
        for (uint32_t i = 0; i < run.cycles; ++i)
            hear_read_strobe(s, i < board_strobe_ends ? head(i) : tail(i + board_strobe_ends - run.cycles));
        return;
    }
    for (uint32_t i = 0; i < board_strobe_ends; ++i) hear_read_strobe(s, head(i));
    s.idle_cycles = 0;
    for (uint32_t i = 0; i < board_strobe_ends; ++i) hear_read_strobe(s, tail(i));
}

}  // namespace

uint32_t mmc5_quiet_cycles() {
    const Mmc5State& s = state();
    if (s.pcm_control & 1) return 0;
    // A count of 0 wraps to $FFFF and runs on.
    return s.timer_running ? uint16_t(s.timer_count - 1) : UINT32_MAX;
}

uint64_t mmc5_cycles_run_at_once;

void mmc5_run_quiet_cycles(const BoardQuietCycles& run) {
    Mmc5State& s = state();
    mmc5_cycles_run_at_once += run.cycles;
    mmc5_sound_run_cycles(s, run.cycles);
    run_timer(s, run.cycles);
    if (run.strobe_follows_dots) hear_patterned_read_strobe(s, run);
    else hear_held_read_strobe(s, run.cycles);
}

void mmc5_cpu_cycle() {
    Mmc5State& s = state();
    cpu_cycle(s, s.read_strobe);
}

void mmc5_cpu_cycle_ahead_of_ppu(bool read_strobe) { cpu_cycle(state(), read_strobe); }

// The scanline IRQ's line changes only at line starts: it rises at the
// start that brings the count to the compare value and falls at the starts
// that begin or end the frame. The count goes 0 at the frame's first start,
// up by one at each after it, and the frame ends at the start that would
// make it 240.
uint32_t mmc5_line_starts_before_irq_change() {
    const Mmc5State& s = state();
    if (!s.irq_enable) return UINT32_MAX;
    constexpr uint32_t frame_lines = 240;
    if (s.irq_pending) return s.in_frame ? frame_lines - s.scanline : 1;
    if (s.irq_scanline == 0 || s.irq_scanline >= frame_lines) return UINT32_MAX;
    if (!s.in_frame) return 1u + s.irq_scanline;
    if (s.irq_scanline > s.scanline) return uint32_t(s.irq_scanline - s.scanline);
    return frame_lines - s.scanline + 1u + s.irq_scanline;
}

bool mmc5_read_sees_ppu(uint16_t address) { return address == 0x5204 || address == 0xFFFA || address == 0xFFFB; }

bool mmc5_read_keeps_quiet_stretch(uint16_t address) { return address >= 0x5C00 || address == 0x5205 || address == 0x5206; }

bool mmc5_write_keeps_quiet_stretch(uint16_t address) {
    // The PCM's level is heard only in the mix, which no owed step feeds
    // (with sound output on, the APU owes none); the flag a write raises or
    // drops reaches the IRQ line only where the PCM's IRQ is enabled.
    if (address == 0x5011) return !(state().pcm_control & 0x80);
    return address >= 0x6000 || address == 0x5100 || address == 0x5102 || address == 0x5103 ||
           (address >= 0x5113 && address <= 0x5117) || address == 0x5205 || address == 0x5206;
}

// What the PPU's side reads or changes: the CHR mode, ExRAM's mode and
// bytes, the name-table mapping and fill, the CHR banks, the split, the
// scanline IRQ's compare value and enable (and $5201 and ExRAM writes look
// at the in-frame flag). PRG banking, RAM protection, the multiplier, the
// timer and the sound leave it alone.
bool mmc5_write_reaches_ppu(uint16_t address) {
    if (address >= 0x5C00) return address < 0x6000;
    return address == 0x5101 || (address >= 0x5104 && address <= 0x5107) ||
           (address >= 0x5120 && address <= 0x5130) || (address >= 0x5200 && address <= 0x5204);
}

bool mmc5_irq_line() {
    const Mmc5State& s = state();
    return (s.irq_enable && s.irq_pending) || s.timer_flag || (s.pcm_pending && (s.pcm_control & 0x80));
}

double mmc5_mix() { return mmc5_sound_mix(state()); }
