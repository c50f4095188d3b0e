// The settled end of a visible line (dots 257-336) eight dots at a time:
// the eight sprite slots (all in one step where every page is there, as
// on most boards, so a line with few sprites pays little for the empty
// slots), then the next line's first two tile fetches, and its last four
// dots (337-340) at once, with the units when a run goes on through them. The
// line-end class guarantees rendering on and settled, the rendering strobes,
// no write delay, access or OAM corruption in flight; the caller checks that
// the board lets the fetches run (ppu_fetch_runs_allowed): each read comes
// straight from its memory or through the bus read, which the MMC5 hears
// in bus order with its strobe (fetch_read). Each unit leaves
// every latch where stepping its sixteen half-dots leaves it.
#include "video_audio/ppu_tile_fetch.h"

uint64_t ppu_line_end_units_run;

namespace {

// The vertical-blank and sprite-0 pipelines and the overflow flag's copy
// reach rest within three dots of a visible line's end and then hold, so
// three steps of them stand for the unit's eight.
void settle_flag_pipelines() {
    if (!(ppu.read2002 | ppu.vset | ppu.vblank_pending | ppu.vset_latch2 | ppu.s0hit_pending1 |
          ppu.s0hit_pending2) &&
        ppu.vset_latch1 && ppu.s0hit_late == ppu.s0hit && ppu.overflow_late == ppu.overflow)
        return;
    for (int dot = 0; dot < 3; ++dot) {
        ppu_vblank_latch_step();
        ppu.overflow_late = ppu.overflow;
        ppu_flag_pipelines_second_half();
    }
}

// Dot 257 moves v down a row, shifts the background once more, and dots
// 257-259 send the last three pixels out of the colour pipeline.
void first_slot_extras() {
    ppu_vertical_increment();
    ppu_background_shift();
    const unsigned row = ppu.scanline * unsigned(ppu_screen_width);
    for (unsigned x = 253; x < 256; ++x) {
        ppu_shift_color_pipeline();
        ppu_put_output_pixel(row + x);
    }
}

// Eight shifts of the colour pipelines with nothing composed leave every
// stage holding the newest colour; dot 256 composed the line's last one.
// The background layer's pipeline may still carry stages from before a
// state load that had no layer to restore.
void settle_colour_pipelines() {
    ppu.color[1] = ppu.color[2] = ppu.color[3] = ppu.color[0];
    uint8_t* stage = cyc_background.colour;
    stage[1] = stage[2] = stage[3] = stage[0];
}

// Dots 321-336: a tile fetch as the render class runs it. The OAM buffers
// only read secondary OAM at the address the slots left.
void prefetch_tile(TileMemory& memory) {
    const uint64_t lanes = ppu_load_background_lanes();
    fetch_tile(memory);
    reload_shifters(lanes);
    ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = ppu_oam2_at_addr();
}

// A pattern latch waiting for its read's release takes it from dot 337's
// strobe, which the steps give it. The MMC5 hears the strobes around each
// read from the reads themselves (fetch_read).
bool tail_may_run() { return !(ppu.oam2_reset || cart.regs.pattern_pending); }

// Dots 337-340 with the flag and colour pipelines settled, less the I/O
// decay and the count.
void tail_reads(const TileMemory& memory) {
    // Dots 338 and 340 read the name table at v; the first read's tile
    // goes to the pattern address register.
    const uint16_t address = ppu_nametable_address();
    const uint8_t* page = memory.nametable[(ppu.v >> 10) & 3];
    const uint8_t tile = fetch_read(address, page);
    ppu.par_chr = uint16_t((ppu.par_chr & 0x100F) | tile << 4);
    ppu.fetch_data = fetch_read(address, page);
    ppu.commit = 0;
    // The OAM buffers read secondary OAM at the address the slots left;
    // dot 339 starts its reset, which lands with dot 340.
    ppu.oam_latch = ppu.oam_buffer = ppu.oam_buffer_in = ppu_oam2_at_addr();
    ppu.oam2_addr = 0;
    ppu.oam2_full = 0;
    // Dot 340 reads: the read strobe up, the others down.
    ppu.rd = 1;
    ppu.ale = 0;
    ppu.wr = 0;
    ppu.blnk_latch = 0;
    ppu.pal_enable = 0;
    ppu.copy_v = 0;
    ppu.dot = 340;
}

}  // namespace

uint32_t ppu_line_end_units(uint32_t units, bool tail) {
    // A secondary-OAM reset counting down would land inside a unit; no
    // unit starts one.
    if (units == 0 || ppu.oam2_reset) return 0;
    TileMemory memory = run_tile_memory();
    // Once settled, no unit moves the flag pipelines again.
    settle_flag_pipelines();
    ppu.rd = 1;
    ppu.ale = 0;
    unsigned first_dot = ppu.dot + 1u;
    for (uint32_t unit = 0; unit < units; ++unit, first_dot += 8) {
        ppu.dot = uint16_t(first_dot - 1);
        if (first_dot <= 320) {
            if (first_dot == 257) first_slot_extras();
            const unsigned slot = (first_dot - 257) / 8;
            if (slot == 0 && units - unit >= 8 && ppu_sprite_fetch_line(memory)) {
                unit += 7;
                first_dot += 56;
            } else if (const unsigned empty = ppu_sprite_empty_slots(slot, units - unit, memory)) {
                unit += empty - 1;
                first_dot += 8 * (empty - 1);
            } else {
                ppu_sprite_fetch_slot(slot, memory);
            }
        } else {
            prefetch_tile(memory);
        }
        // The first unit's reads still see the strobes as they came.
        ppu.blnk_latch = 0;
        ppu.pal_enable = 0;
        ppu.wr = 0;
        ppu.copy_v = 0;
    }
    ppu_line_end_units_run += units;
    ppu.dot = uint16_t(first_dot - 1);
    // No unit composes a colour, so the pipelines settle in the first.
    settle_colour_pipelines();
    // The tail's memories are the units' name tables, its pipelines theirs.
    uint32_t dots = 8 * units;
    if (tail && ppu.dot == 336 && tail_may_run()) {
        tail_reads(memory);
        dots += 4;
    }
    ppu_io_decay_advance(dots);
    ppu_counters.class_dots[ppu_class_general] += dots;
    return dots;
}

bool ppu_line_end_tail() {
    if (!tail_may_run()) return false;
    // Only name tables are read: the pattern latches' pages play no part.
    const TileMemory& memory = tile_memory();
    settle_flag_pipelines();
    settle_colour_pipelines();
    tail_reads(memory);
    ppu_io_decay_advance(4);
    ppu_counters.class_dots[ppu_class_general] += 4;
    return true;
}
