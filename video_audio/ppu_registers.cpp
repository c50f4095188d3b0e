// The CPU side of the PPU: registers $2000-$2007 (mirrored through $3FFF),
// the I/O data latch and its decay, the delayed effects of writes, the $2007
// access pipeline and the $2002 flag pipelines, and power-on.
#include <cstring>

#include "records/board_ports.h"
#include "records/bus_signals.h"
#include "records/clock_bus_state.h"
#include "video_audio/ppu_steps.h"

PpuState ppu;
PpuPixelBuffer ppu_picture;
PpuLineRecord ppu_lines[ppu_screen_height];
PpuLineChrMap ppu_line_chr_maps;
BgOpaqueMask ppu_bg_mask;
uint8_t ppu_interface_idle;
PpuWriteObserver ppu_write_observer;
PpuClockTicks ppu_clock_ticks;

namespace {

constexpr uint64_t no_deadline = ~uint64_t(0);

constexpr uint8_t power_on_palette[32] = {
    0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01, 0x20, 0x00, 0x08, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
};

void recompute_decay_next() {
    uint64_t next = no_deadline;
    for (uint64_t deadline : ppu.io_decay_deadline)
        if (deadline > ppu.io_decay_clock && deadline < next) next = deadline;
    ppu.io_decay_next = next;
}

// Recharges the latch bits in mask: they hold for another decay period.
// Every register access does this, so the new deadlines and the earliest
// one ahead are found in one pass.
void refresh_io_bits_at(uint8_t mask, uint64_t clock) {
    if (clock > no_deadline - ppu_io_decay_period) return;  // never reached in practice
    const uint64_t recharged = clock + ppu_io_decay_period;
    uint64_t next = no_deadline;
    for (int bit = 0; bit < 8; ++bit) {
        uint64_t& deadline = ppu.io_decay_deadline[bit];
        if ((mask >> bit) & 1) deadline = recharged;
        if (deadline > clock && deadline < next) next = deadline;
    }
    ppu.io_decay_next = next;
}
void refresh_io_bits(uint8_t mask) { refresh_io_bits_at(mask, ppu.io_decay_clock); }

inline uint8_t previous_cpu_bus() { return clock_bus.hw.data_bus; }

// The $2005 update that a first (latch 0) or second (latch 1) write makes.
void apply_2005_value(uint8_t value) {
    if (ppu.addr_latch == 0) {
        ppu.fine_x = value & 7;
        ppu.t = uint16_t((ppu.t & ~0x001Fu) | (value >> 3));
    } else {
        ppu.t = uint16_t((ppu.t & 0x0C1Fu) | (value & 7u) << 12 | (value >> 3) << 5);
    }
}

inline int address_increment() { return ppu.inc32 ? 32 : 1; }

inline void tell_observer(int reg, uint16_t address, uint8_t value) {
    if (ppu_write_observer && !bus_budget_only) ppu_write_observer(reg, address, value, address_increment());
}

bool oam_write_blocked() {
    const unsigned line = ppu.scanline;
    if (ppu_is_pal()) return (line >= 265 && line <= 310) || (ppu_rendering() && (line <= 239 || line == 311));
    return ppu_rendering() && (line <= 239 || line >= 261);
}

void write_2001(uint8_t value) {
    const unsigned align = ppu_alignment();
    const bool pal = ppu_is_pal();
    static constexpr uint8_t enable_delay[4] = {2, 2, 3, 2};
    static constexpr uint8_t oam_delay[4] = {2, 3, 3, 2};
    ppu.w2001_delay = pal ? 2 : enable_delay[align];
    ppu.w2001_oam_delay = pal ? 2 : oam_delay[align];
    const bool was_rendering = ppu_rendering();
    ppu.w2001_was_rendering = was_rendering;
    ppu.instant_bg = ppu.show_bg;
    ppu.instant_spr = ppu.show_spr;

    const bool enables = (value & 0x18) != 0;
    const bool line_counts = ppu.scanline <= 240 || ppu_prerender();
    if (!enables && was_rendering && line_counts) {
        ppu.oamc_disabled_now = 1;
        if ((ppu.dot & 6) == 0 && ppu.dot <= 250 && (ppu.v & 0x3FFF) >= 0x3C00) ppu.palc_disabled = 1;
    }
    if (enables && !was_rendering && line_counts && ppu.oamc_pending && !pal && (align == 1 || align == 2))
        ppu.oamc_reenabled = 1;

    // At alignments 0 and 3 greyscale and blue emphasis briefly take the
    // value still on the CPU data bus; red and green switch at once.
    if (align == 0 || align == 3) {
        ppu.greyscale = previous_cpu_bus() & 1;
        ppu.emphasis = uint8_t((ppu.emphasis & 3) | (previous_cpu_bus() >> 7) << 2);
    }
    ppu.emphasis = uint8_t((ppu.emphasis & 4) | ((value >> 5) & 3));
    ppu.w2001_emph_delay = 2;
    ppu.w2001_value = value;
}

void write_2004(uint8_t value) {
    if (oam_write_blocked()) {
        ppu.oam_addr = uint8_t((ppu.oam_addr + 4) & 0xFC);
        return;
    }
    ppu_store_oam(value);
}

void write_2006(uint8_t value) {
    if (ppu.addr_latch == 0) {
        ppu.t = uint16_t(((value << 8) & 0x3F00) | (ppu.t & 0x00FF));
    } else {
        ppu.t = uint16_t((ppu.t & 0x7F00) | value);
        tell_observer(6, uint16_t(ppu.t & 0x3FFF), value);
        ppu.w2006_value = ppu.t;
        ppu.w2006_old_v = ppu.v;
        ppu.w2006_delay = (!ppu_is_pal() && ppu_alignment() == 2) ? 5 : 4;
    }
    ppu.addr_latch ^= 1;
}

uint8_t read_2002() {
    uint8_t result = uint8_t(ppu.vblank << 7);
    ppu.read2002 = 1;
    ppu_clock_ticks(7);
    result = uint8_t(result | ppu.s0hit_late << 6 | ppu.overflow_late << 5 | (ppu.io_bus & 0x1F));
    ppu.addr_latch = 0;
    ppu.io_bus = result;
    refresh_io_bits(0xE0);
    return result;
}

uint8_t read_2004() {
    ppu_clock_ticks(7);
    const bool latched = (ppu_rendering() && ppu.scanline <= 239) || ppu_pal_oam_refresh_line();
    const uint8_t value = latched ? ppu.oam_latch : ppu.oam[ppu.oam_addr];
    ppu.io_bus = value;
    refresh_io_bits(0xFF);
    return value;
}

uint8_t read_2007() {
    board_note_ppudata_read();
    uint8_t value;
    if ((ppu.vbus & 0x3FFF) >= 0x3F00) {
        // Palette reads answer at once; bits 6-7 are the latch's.
        const uint8_t mask = ppu.greyscale ? 0x30 : 0x3F;
        value = uint8_t((ppu.io_bus & 0xC0) | (ppu.palette[ppu_palette_index(ppu.v)] & mask));
    } else {
        value = ppu.read_buffer;
    }
    ppu.io_bus = value;
    refresh_io_bits(0xFF);
    ppu_clock_ticks(7);
    ppu.rd_sr = 1;
    ppu_interface_idle = 0;
    return value;
}

}  // namespace

void ppu_store_oam(uint8_t value) {
    // Byte 2 of an entry (attributes) has no storage for bits 2-4.
    ppu.oam[ppu.oam_addr] = (ppu.oam_addr & 3) == 2 ? uint8_t(value & 0xE3) : value;
    ppu.oam_addr = uint8_t(ppu.oam_addr + 1);
}

void ppu_power_on() {
    ppu_counters.span_count = 0;
    ppu_counters.span_dots = 0;
    std::memset(&ppu, 0, sizeof ppu);
    ppu_interface_idle = 0;
    ppu_fast_class = ppu_class_unclassified;
    ppu.odd_frame = 1;
    ppu.io_decay_next = no_deadline;
    std::memset(ppu.oam2, 0xFF, sizeof ppu.oam2);
    for (unsigned i = 0; i < 2048; ++i) ppu.ciram[i] = ((i >> 4) & 1) == ((i >> 1) & 1) ? 0xF0 : 0x0F;
    std::memcpy(ppu.palette, power_on_palette, sizeof ppu.palette);
    std::memset(&ppu_picture, 0, sizeof ppu_picture);
    std::memset(ppu_lines, 0, sizeof ppu_lines);
    std::memset(&ppu_bg_mask, 0, sizeof ppu_bg_mask);
}

void ppu_reset_fast_state() {
    ppu_fast_class = ppu_class_unclassified;
    ppu_interface_idle = 0;
}

uint8_t ppu_read_register(uint16_t address) {
    ppu_fast_class = ppu_class_unclassified;
    uint8_t value;
    switch (address & 7) {
    case 2: value = read_2002(); break;
    case 4: value = read_2004(); break;
    case 7: value = read_2007(); break;
    default: value = ppu.io_bus; break;
    }
    // The ticks inside the access may have classified the PPU before the
    // access's own effects (a request, read2002) were in place.
    ppu_fast_class = ppu_class_unclassified;
    return value;
}

void ppu_settle_status_read(uint8_t value, uint64_t first_halves_since) {
    ppu.addr_latch = 0;
    // The decay clock ran through every first half-dot since, as the latch
    // was not zero (or stood still with it).
    const uint64_t clock = ppu.io_bus ? ppu.io_decay_clock - first_halves_since : ppu.io_decay_clock;
    ppu.io_bus = value;
    refresh_io_bits_at(0xE0, clock);
}

void ppu_write_register(uint16_t address, uint8_t value) {
    ppu_fast_class = ppu_class_unclassified;
    ppu.io_bus = value;
    refresh_io_bits(0xFF);
    switch (address & 7) {
    case 0:
        // For two ticks the name-table bits follow the old CPU bus value.
        ppu.t = uint16_t((ppu.t & ~0x0C00u) | (previous_cpu_bus() & 3u) << 10);
        ppu_clock_ticks(2);
        ppu.nmi_enable = (value >> 7) & 1;
        ppu.inc32 = (value >> 2) & 1;
        ppu.sprite16 = (value >> 5) & 1;
        ppu.sprite_table = (value >> 3) & 1;
        ppu.bg_table = (value >> 4) & 1;
        ppu.t = uint16_t((ppu.t & ~0x0C00u) | (value & 3u) << 10);
        break;
    case 1: write_2001(value); break;
    case 3: ppu.oam_addr = value; break;
    case 4: write_2004(value); break;
    case 5:
        ppu.w2005_value = value;
        ppu.w2005_delay = (!ppu_is_pal() && ppu_alignment() == 2) ? 2 : 1;
        apply_2005_value(previous_cpu_bus());
        break;
    case 6: write_2006(value); break;
    case 7:
        tell_observer(7, uint16_t(ppu.v & 0x3FFF), value);
        ppu.write_data = value;
        ppu_clock_ticks(7);
        ppu.wr_sr = 1;
        ppu_interface_idle = 0;
        break;
    default: break;  // $2002 is read-only: only the latch changes
    }
    ppu_fast_class = ppu_class_unclassified;
}

uint8_t ppu_nmi_output() { return uint8_t(ppu.nmi_enable & ppu.vblank); }

void ppu_set_write_observer(PpuWriteObserver observer) { ppu_write_observer = observer; }

void ppu_io_decay_slow() {
    for (int bit = 0; bit < 8; ++bit)
        if (ppu.io_decay_deadline[bit] == ppu.io_decay_clock) ppu.io_bus &= uint8_t(~(1u << bit));
    recompute_decay_next();
}

void ppu_apply_2005_delay() {
    if (ppu.w2005_delay == 0 || --ppu.w2005_delay != 0) return;
    apply_2005_value(ppu.w2005_value);
    ppu.addr_latch ^= 1;
}

void ppu_apply_2006_delay() {
    if (ppu.w2006_delay == 0 || --ppu.w2006_delay != 0) return;
    const uint16_t old_v = ppu.v;
    ppu.v = ppu.t;
    ppu.vbus = ppu.t;
    ppu.copy_v = 1;
    // Leaving the palette mid-line can rewrite it (see ppu_sprites.cpp).
    if ((old_v & 0x3FFF) >= 0x3F00 && (ppu.v & 0x3FFF) < 0x3F00 && ppu.dot <= 256 && ppu_visible_line() &&
        (old_v & 0xF) != 0)
        ppu.palc_v_left = 1;
}

void ppu_apply_2001_delays() {
    const uint8_t value = ppu.w2001_value;
    if (ppu.w2001_delay && --ppu.w2001_delay == 0) {
        ppu.show_bg8 = (value >> 1) & 1;
        ppu.show_spr8 = (value >> 2) & 1;
        ppu.show_bg = ppu.instant_bg = (value >> 3) & 1;
        ppu.show_spr = ppu.instant_spr = (value >> 4) & 1;
    }
    if (ppu.w2001_emph_delay && --ppu.w2001_emph_delay == 0) {
        ppu.emphasis = value >> 5;
        ppu.greyscale = value & 1;
    }
    if (ppu.w2001_oam_delay && --ppu.w2001_oam_delay == 0) {
        if (ppu.w2001_was_rendering && !(value & 0x18) && ppu_render_line() && !ppu.oamc_pending)
            ppu.oamc_disabled = 1;
    }
}

void ppu_prerender_flag_clear() {
    ppu.vblank = 0;
    ppu.s0hit = 0;
    ppu.s0hit_late = 0;
    ppu.overflow = 0;
    ppu.overflow_late = 0;
    ppu.can_s0hit = 1;
}

// The $2007 pipeline, first half: a read drives its address at F2 and pulses
// pd_rb at F4; a write drives its address at F2.
void ppu_access_first_half() {
    ppu_access_latches_first_half(ppu);
    if (ppu.pd_rb) ppu.rd = 1;
    if (ppu.rd_ale || ppu.wr_ale) {
        ppu.ale = 1;
        if (!ppu.rd) {
            ppu.vbus = ppu.v;
            ppu.octal_latch = uint8_t(ppu.v);
        }
    }
}

// Second half: the write lands at S3, v steps at S4 (during rendering as the
// vertical increment), and the pipeline is at rest from S5.
void ppu_access_second_half() {
    if (ppu.pd_rb || ppu.tstep_latch) {
        if (ppu.blnk_latch) ppu.v = uint16_t((ppu.v + address_increment()) & 0x7FFF);
        else ppu_vertical_increment();
    }
    ppu.ale = ppu.rd_ale || ppu.wr_ale;
    if (ppu.pd_rb) ppu.read_buffer = ppu_bus_read();
    ppu_access_latches_second_half(ppu);
    if (ppu.db_par) {
        ppu.wr = !ppu.pal_enable;
        ppu_bus_write_cycle(ppu.write_data);
    } else {
        ppu.wr = 0;
    }
    ppu_interface_idle = ppu_access_pipeline_at_rest();
}
