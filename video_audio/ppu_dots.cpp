// The dot sequencer, general path: dots and lines, the PPU bus strobes, the
// background fetch and shifters, pixel output, the per-line records and the
// frame events. The cheaper paths of ppu_fast.cpp reuse these steps.
#include <cstring>

#include "records/frame_signals.h"
#include "video_audio/ppu_steps.h"

// Dots 337-340 and dot 0: the two unused name-table fetches, and at dot 0
// the pattern address the first sprite-less fetch leaves on the bus.
void ppu_end_of_line_step() {
    // The low address byte is latched before the switch moves vbus when rd is already up, and
    // after it (below) when only ale is, so the two cases take different addresses.
    if (ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
    switch (ppu.dot) {
    case 0:
        // Clearing bit 3 selects the low bit plane of the tile row: 0x1A3D becomes 0x1A35.
        ppu.par_chr = uint16_t(ppu_background_pattern_address() & ~0x0008u);
        if (!ppu_prerender()) ppu.vbus = ppu.par_chr;
        break;
    case 337:
    case 339: ppu.vbus = ppu_nametable_address(); break;
    case 338:
        ppu.vbus = ppu_nametable_address();
        ppu.fetch_data = ppu_bus_read();
        // Bit 0 only marks the fetched byte; ppu_commit_fetch acts on it in the second half-dot.
        ppu.commit |= 1;
        break;
    default: ppu.fetch_data = ppu_bus_read(); break;  // 340
    }
    if (ppu.ale && !ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
}

void ppu_vertical_increment() {
    // A $2006 copy landing on the increment fights it on the bus.
    if (ppu.copy_v) {
        // Both drivers pull the bus, so only bits set in the old v and in the written value
        // survive.
        ppu.v = uint16_t(ppu.w2006_old_v & ppu.w2006_value & 0x7FFF);
        return;
    }
    uint16_t v = ppu.v;
    if ((v & 0x7000) != 0x7000) {
        v = uint16_t(v + 0x1000);
    } else {
        v &= 0x0FFF;
        const unsigned coarse_y = (v >> 5) & 31;
        // Row 29 is the last tile row of a name table, so the next row starts the vertically
        // adjacent one: v = 0x73A0 (fine Y 7, row 29) becomes 0x0800. Row 31, reachable by writing
        // v, wraps to 0 without that flip.
        if (coarse_y == 29) v = uint16_t((v & ~0x03E0u) ^ 0x0800);
        else if (coarse_y == 31) v &= uint16_t(~0x03E0u);
        else v = uint16_t(v + 0x20);
    }
    ppu.v = uint16_t(v & 0x7FFF);
}

void ppu_advance_line() {
    ppu.dot = 0;
    ExtraScanlineState& extra = clock_bus.extra;
    if (ppu.scanline == 240) {
        if (extra.line < extra.scanlines) {
            extra.active = 1;
            extra.line = uint16_t(extra.line + 1);
            return;
        }
        extra.active = 0;
        extra.line = 0;
        ppu.scanline = 241;
        ppu.vblank_pending = 1;
    } else {
        extra.active = 0;
        extra.line = 0;
        ppu.scanline = ppu.scanline >= ppu_prerender_line() ? 0 : uint16_t(ppu.scanline + 1);
    }
    // A negative mark_line turns the mark off.
    if (mark_line >= 0 && ppu.scanline == mark_line) {
        mid_frame_mark = 1;
        leave_native = 1;
    }
}

void ppu_line_events_at_dot() {
    if (ppu.dot == 1) {
        if (ppu.scanline == 241) {
            frame_done = 1;
            leave_native = 1;
        } else if (ppu_prerender()) {
            ppu_prerender_flag_clear();
        }
    } else if (ppu.dot == ppu_last_dot && ppu.scanline == (ppu_is_pal() ? 310 : 260)) {
        // The parity flips at the end of the line before pre-render, so the skip decision at dot
        // 339 already sees the new value.
        ppu.odd_frame ^= 1;
    }
}

void ppu_write_line_record() {
    const unsigned line = ppu.scanline;
    PpuLineRecord& record = ppu_lines[line];
    record.v_lo = uint8_t(ppu.v);
    record.v_hi = uint8_t(ppu.v >> 8);
    record.fine_x = ppu.fine_x;
    // The shifts put the flags at their $2000 bit positions, which needs each to be 0 or 1:
    // sprite_table and sprite16 set give 0x28.
    record.tables = uint8_t(ppu.sprite_table << 3 | ppu.bg_table << 4 | ppu.sprite16 << 5);
    record.mask = uint8_t(ppu.greyscale | ppu.show_bg8 << 1 | ppu.show_spr8 << 2 | ppu.show_bg << 3 |
                          ppu.show_spr << 4 | ppu.emphasis << 5);
    record.zero = 0;
    // MMC5 maps CHR by its own rules; the accessors ask the board instead.
    if (cart.board == board_mmc5) {
        ppu_line_chr_maps.valid[line] = 0;
    } else {
        std::memcpy(ppu_line_chr_maps.offsets[line], cart.chr_map, sizeof cart.chr_map);
        ppu_line_chr_maps.valid[line] = 1;
    }
}

void ppu_general_first_half() {
    ppu_apply_2005_delay();

    const bool rendering = ppu_rendering();
    // NTSC odd frames with rendering on lose dot 0 of line 0. The chip
    // decides as it leaves dot 339 of the pre-render line, on the enables in
    // effect there; skipped_dot carries the decision to line 0.
    const bool skip_armed = ppu.dot == 339 && rendering && ppu.odd_frame && ppu_prerender() && !ppu_is_pal();
    // These updates come before the preamble advances the dot, so ppu.dot is still the dot being
    // left. A zero render_count means the previous first half-dot found rendering off, and v is
    // then left alone.
    if (rendering && ppu.render_count && ppu_render_line()) {
        if (ppu.dot == 256) ppu_vertical_increment();
        else if (ppu.dot == 257) ppu.v = uint16_t((ppu.v & ~0x041Fu) | (ppu.t & 0x041Fu));
        else if (ppu.dot >= 280 && ppu.dot <= 304 && ppu_prerender())
            ppu.v = uint16_t((ppu.v & ~0x7BE0u) | (ppu.t & 0x7BE0u));
    }
    ppu_dot_preamble<ppu_dot_may_end_line | ppu_dot_may_latch_vblank>();

    if (skip_armed) ppu.skipped_dot = 1;
    if (ppu.scanline == 0 && ppu.skipped_dot) {
        if (ppu.dot == 0) ppu.dot = 1;
        else if (ppu.dot == 2) ppu.skipped_dot = 0;
    }
    const unsigned dot = ppu.dot;
    const bool visible = ppu_visible_line();
    if (dot == 1 && visible) ppu_write_line_record();

    // On alignment 1 the sprite step below still works with the enables sampled a dot earlier; the
    // other alignments refresh them first.
    const bool eval_late = ppu_alignment() == 1;
    if (!eval_late) {
        ppu.eval_bg = ppu.show_bg;
        ppu.eval_spr = ppu.show_spr;
    }

    const bool render_line = visible || ppu_prerender();
    ppu_set_strobes(rendering && render_line, dot);
    ppu_tell_read_strobe();
    if (!ppu_interface_idle) ppu_access_first_half();

    // Cleared only after the vertical increment above has had its chance to see the copy.
    ppu.copy_v = 0;
    ppu.oam_latch = ppu.oam_buffer;
    ppu_apply_2006_delay();

    if (ppu.oam2_reset) ppu.oam2_reset = uint8_t(ppu.oam2_reset - 1);
    if (render_line || ppu_pal_oam_refresh_line()) {
        ppu_sprite_step();
        // The 3 counts down once per half-dot, starting with this dot's second half: set at dot
        // 63, it reaches zero in the second half of dot 64, just before evaluation starts at 65.
        // Zero must fall in a second half, because only that one resets the address.
        if (ppu_eval_view() && (dot == 63 || dot == 255 || dot == 339)) ppu.oam2_reset = 3;
    }

    if (eval_late) {
        ppu.eval_bg = ppu.show_bg;
        ppu.eval_spr = ppu.show_spr;
    }

    if (ppu_rendering()) {
        // The count saturates at 5 and drops to 0 as soon as rendering is off.
        if (ppu.render_count < 5) ppu.render_count = uint8_t(ppu.render_count + 1);
    } else {
        ppu.render_count = 0;
        ppu.vbus = ppu.v;
    }
    ppu_apply_2001_delays();
    ppu_shift_color_pipeline();

    if (render_line) {
        const bool eval_view = ppu_eval_view();
        if (eval_view && ppu_in_fetch_dots(dot)) ppu_background_fetch_step<false>();
        if (dot >= 1 && dot <= 256) {
            if (visible) {
                ppu_compose_step<false>(true);
                ppu_sprite_shift_step<false>();
                // Output trails composition by three dots: dots 4-259 put out the line's 256
                // pixels, the last three after composition has ended at 256.
                if (dot >= 4) ppu_output_pixel_step<false>();
            } else {
                // The pre-render line shows nothing, but its sprite shifters still move.
                ppu_sprite_shift_step<false>();
            }
        } else if (visible && dot >= 257 && dot <= 259) {
            ppu_output_pixel_step<false>();
        } else if (eval_view && (dot >= 337 || dot == 0)) {
            ppu_end_of_line_step();
        }
    } else if (ppu.scanline == 240 && dot == 0 && ppu_eval_view()) {
        ppu_end_of_line_step();
    }

    // Runs after the fetch steps, so the buffer takes whatever address this dot has left on the
    // bus.
    if (ppu.pd_rb) ppu.read_buffer = ppu_bus_read();
    ppu_io_decay_step();
    ppu_tell_address_watch();
}

void ppu_general_second_half() {
    const unsigned dot = ppu.dot;
    // Shifting precedes the commit below, so newly fetched data is not moved in the half-dot that
    // delivers it.
    if (ppu_rendering() && ppu_render_line() && ((dot >= 1 && dot <= 257) || (dot >= 321 && dot <= 336)))
        ppu_background_shift();
    if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
    }
    if (ppu.commit) ppu_commit_fetch();
    // First halves write oam_buffer_in and copy oam_buffer to oam_latch; moving the value across
    // only here keeps each stage half a dot behind the last.
    if (ppu_eval_view() || ppu_pal_oam_refresh_line() || ppu_rendering()) ppu.oam_buffer = ppu.oam_buffer_in;
    ppu_flag_pipelines_second_half();
    if (!ppu_interface_idle) {
        ppu_access_second_half();
    } else {
        ppu.ale = 0;
        ppu.wr = 0;
    }
}

const PpuLineRecord* ppu_line_records() { return ppu_lines; }
const BgOpaqueMask* ppu_bg_opaque_mask() { return &ppu_bg_mask; }
const char* ppu_implementation_name() { return "LLE"; }
