#include "video_audio/ppu_status_prediction.h"

#include <algorithm>
#include <bit>

#include "records/board_ports.h"
#include "video_audio/ppu_steps.h"

namespace {

constexpr uint32_t never = ~uint32_t(0);
// Dots held back from every bound: the odd frame's skipped dot shortens
// the way, and the flags reach $2002 through a pipeline of a few
// half-dots that the bounds below do not follow one by one.
constexpr uint32_t margin_dots = 4;
constexpr unsigned prerender_line = ppu_ntsc_prerender_line;

bool oamc_at_rest() { return !(ppu.oamc_pending | ppu.oamc_disabled | ppu.oamc_disabled_now); }

// Rendering and the sprite unit are plainly off and stay so until a $2001
// write: no sprite flag can change.
bool sprites_plainly_off() {
    return !(ppu.show_bg | ppu.show_spr | ppu.eval_bg | ppu.eval_spr | ppu.instant_bg | ppu.instant_spr) &&
           ppu.w2001_delay == 0 && ppu.w2001_oam_delay == 0 && oamc_at_rest();
}

// Rendering is on and settled: every line from here on evaluates sprites
// the plain way, from the OAM address that dots 257-320 reset to 0.
bool rendering_settled() {
    return ppu_rendering() && ppu.render_count == 5 && ppu.show_bg == ppu.eval_bg &&
           ppu.eval_bg == ppu.instant_bg && ppu.show_spr == ppu.eval_spr && ppu.eval_spr == ppu.instant_spr &&
           ppu.w2001_delay == 0 && ppu.w2001_oam_delay == 0 && oamc_at_rest();
}

// The first line whose evaluation is known to start at OAM entry 0, or -1
// when the one that comes next starts elsewhere. The evaluation reads OAM
// on dots 65-256; a line still at dots 0-64 starts from the OAM address as
// it stands, a line past dot 256 from 0 once dots 257-320 have run.
int first_plain_evaluation_line() {
    const unsigned line = ppu.scanline, dot = ppu.dot;
    if (line < unsigned(ppu_screen_height)) {
        if (dot <= 64) return ppu.oam_addr == 0 ? int(line) : -1;
        if (dot > 320 && ppu.oam_addr != 0) return -1;
        return int(line) + 1;  // the current line's evaluation is under way or done
    }
    if (line == prerender_line && dot > 320 && ppu.oam_addr != 0) return -1;
    return 0;  // the vertical blank and the pre-render line evaluate nothing
}

// The leftmost opaque column (0-7, 8 for none) of sprite 0's row `row`, as
// the pattern fetch at the end of the line before reads it from the
// board's plain CHR pages, or -1 where a page is not plain (the board's
// own reads may switch it) or the row is out of range. `entry` holds its
// Y, tile and attributes.
int sprite0_first_column(const uint8_t* entry, unsigned row) {
    const unsigned tile = entry[1], attributes = entry[2];
    if (row >= ppu_sprite_height()) return -1;
    unsigned fine = row & 7u;
    if (attributes & 0x80) fine = 7 - fine;
    const unsigned address = ppu.sprite16 ? (tile & 1u) << 12 | (tile & 0xFEu) << 4 | ((row ^ (attributes >> 4)) & 8u) << 1 | fine
                                          : (ppu.sprite_table ? 0x1000u : 0u) | tile << 4 | fine;
    const uint8_t* page = board_plain_chr_page((address >> 10) & 7);
    if (!page) return -1;
    const uint8_t pixels = uint8_t(page[address & 0x3FFu] | page[(address | 8u) & 0x3FFu]);
    // Bit 7 is the leftmost pixel unless the sprite is flipped.
    return attributes & 0x40 ? std::countr_zero(pixels) : std::countl_zero(pixels);
}

// The first pixel of a line at which sprite 0, at X position x with its
// leftmost opaque pixel in column `column`, can hit; -1 when it has none
// there or it lies at 255 or beyond, where no hit is taken.
int first_hit_pixel(unsigned column, unsigned x) {
    const unsigned first = x + column;
    return column < 8 && first <= 254 ? int(first) : -1;
}

// Dots until the first dot of line `drawn` at which sprite 0 (`entry`, in
// OAM order, evaluated on the line before) can hit, or `never` when its row
// there cannot. Pixel p is composed at dot p + 1.
uint32_t sprite0_hit_dots(const uint8_t* entry, unsigned drawn) {
    const int column = sprite0_first_column(entry, drawn - 1u - entry[0]);
    if (column < 0) return ppu_ntsc_dots_until(drawn, 0);
    const int first = first_hit_pixel(unsigned(column), entry[3]);
    return first < 0 ? never : ppu_ntsc_dots_until(drawn, unsigned(first) + 1);
}

// Dots until sprite 0 can hit on the line being drawn, its pixels already
// in slot 0's shifter: its counter's dots and its transparent pixels first.
uint32_t current_line_hit_dots() {
    if (ppu.skipped_dot) return 0;
    const unsigned pixels = ppu.spr_lo[0] | ppu.spr_hi[0];
    if (pixels == 0) return never;
    return ppu.spr_x[0] + unsigned(std::countl_zero(uint8_t(pixels)));
}

// Dots until the sprite-0 hit or the overflow flag could first change while
// rendering stays settled: a hit needs an opaque pixel of sprite 0 on the
// line drawn, the overflow flag eight sprites in range of the line
// evaluated.
uint32_t sprite_flags_bound(bool s0_fixed, bool overflow_fixed) {
    const unsigned line = ppu.scanline, dot = ppu.dot;
    const bool visible = line < unsigned(ppu_screen_height);
    const int first_plain = first_plain_evaluation_line();
    if (first_plain < 0) return 0;
    uint32_t bound = never;
    if (!s0_fixed && visible) {
        // Sprite 0 on the line being drawn, or found (dot 66) for the next,
        // whose fetch reads it from secondary OAM.
        if (ppu.cur_has_s0 && dot <= 256) bound = current_line_hit_dots();
        if (bound == 0) return 0;
        if (dot >= 65 && dot <= 66) bound = std::min(bound, ppu_ntsc_dots_until(line + 1, 0));
        else if (dot > 66 && ppu.next_has_s0) bound = std::min(bound, sprite0_hit_dots(ppu.oam2, line + 1));
    }
    if (!overflow_fixed && visible && dot >= 65 && dot <= 256) return 0;  // an evaluation under way

    const unsigned height = ppu_sprite_height();
    uint8_t in_range[ppu_screen_height] = {};
    if (!overflow_fixed)
        for (unsigned entry = 0; entry < 64; ++entry)
            for (unsigned row = 0, y = ppu.oam[entry * 4]; row < height && y + row < unsigned(ppu_screen_height); ++row)
                in_range[y + row] += 1;
    const unsigned sprite0_y = ppu.oam[0];
    for (unsigned evaluated = unsigned(first_plain); evaluated < unsigned(ppu_screen_height); ++evaluated) {
        uint32_t hit = never;
        if (!s0_fixed && evaluated - sprite0_y < height) hit = sprite0_hit_dots(ppu.oam, evaluated + 1);
        const bool may_overflow = !overflow_fixed && in_range[evaluated] >= 8;
        bound = std::min(bound, hit);
        if (may_overflow) bound = std::min(bound, ppu_ntsc_dots_until(evaluated, 65));
        if (hit != never || may_overflow) break;
    }
    return bound;
}

}  // namespace

uint32_t ppu_status_steady_halves() {
    if (ppu_is_pal()) return 0;
    // Flags on their way to $2002 or to the vertical-blank flag.
    if (ppu.read2002 | ppu.vset | ppu.vblank_pending | ppu.vset_latch2 | !ppu.vset_latch1) return 0;
    if (ppu.s0hit_pending1 | ppu.s0hit_pending2 || ppu.s0hit != ppu.s0hit_late ||
        ppu.overflow != ppu.overflow_late)
        return 0;
    // The vertical blank starts at line 241 dot 1; the pre-render line's
    // dot 1 clears every flag.
    uint32_t dots = std::min(ppu_ntsc_dots_until(241, 1), ppu_ntsc_dots_until(prerender_line, 1));
    const bool s0_fixed = ppu.s0hit || !ppu.can_s0hit;
    const bool overflow_fixed = ppu.overflow != 0;
    if (!(s0_fixed && overflow_fixed) && !sprites_plainly_off()) {
        if (!rendering_settled()) return 0;
        dots = std::min(dots, sprite_flags_bound(s0_fixed, overflow_fixed));
    }
    uint64_t halves = dots > margin_dots ? 2ull * (dots - margin_dots) : 0;
    // The latch's low bits drop when their charge runs out; the decay
    // clock counts first half-dots while the latch is not zero.
    if (ppu.io_bus & 0x1F) {
        const uint64_t left = ppu.io_decay_next > ppu.io_decay_clock ? ppu.io_decay_next - ppu.io_decay_clock : 0;
        halves = std::min(halves, left > margin_dots ? 2 * (left - margin_dots) : 0);
    }
    return uint32_t(std::min<uint64_t>(halves, never));
}

bool ppu_renders_no_dot_within(uint32_t halves) {
    if (!ppu_rendering() && ppu_no_write_delays()) return true;
    const uint32_t here = ppu_frame_position();
    return here >= uint32_t(ppu_screen_height) * ppu_dots_per_line &&
           here + halves / 2 + margin_dots < ppu_ntsc_frame_dots;
}
