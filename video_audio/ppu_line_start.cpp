// The dots of a rendering line that neither the render class (dots 9-253
// of a visible line) nor the line-end class (257-340) takes: the start of
// a visible line (dots 0-8: the line record, the secondary-OAM clear
// starting, the first tile's fetches, the first pixels out), the end of its
// last tile (254-256: the evaluation's last pairs, the last composes), and
// the whole pre-render line (the flag clears, the vertical copies, the
// odd-frame skipped dot). The general path runs
// them with every test a register access may have made necessary. While
// rendering is on and settled (no write waiting to land, no $2007 access,
// no OAM or palette corruption in flight, the views and their delayed
// copies equal) those tests all come out the same, and nothing the dots do
// themselves changes that: only a register access does, and it catches the
// unit up first. So a run checks once and then steps what remains of the
// general path, counting each dot in the class the dispatch would have.
// Where a run covers a whole tile of them (a visible line's dots 1-8, the
// pre-render line's tiles up to dot 256) the tile goes in one step; the
// dots around it, where a catch-up starts or ends, go dot by dot.
#include <cstring>

#include "video_audio/ppu_tile_fetch.h"

namespace {

// Boards that are told of bus changes or read strobes keep the general
// path's calls, dot by dot, unless the bus changes would show them nothing
// (the edge stretches' own steps fetch the background alone; the pre-render
// line's sprite fetch takes the general step). Pattern latches and the
// MMC5 take their read strobes from the edge steps as from the general
// ones, and the tiles tell them of their reads.
bool board_needs_notices() {
    if (ppu_board_latches_patterns() || cart.board == board_mmc5) return false;
    if (ppu_board_wants_read_strobe()) return true;
    return ppu_watch_needs_each_change(false);
}

bool rendering_settled() {
    return ppu_rendering() && ppu_enables_settled_on() && ppu_interface_idle && ppu_no_write_delays() &&
           !(ppu.oamc_disabled | ppu.oamc_disabled_now | ppu.oamc_pending | ppu.palc_disabled | ppu.palc_v_left) &&
           !board_needs_notices();
}

// The three stretches: a visible line's start (from the line before's dot
// 340 up to dot 8), its last tile's end (the dots to 253-256) and the
// pre-render line up to its dot 340.
enum class Edge { line_start, last_tile, prerender };

// The stretch the dot after ppu.dot lies in; false outside them. Line 239's
// last dot leads out of the render lines. Dot 252 (to 253) is the render
// class's; the dispatch runs it otherwise.
bool next_dot_edge(Edge& edge) {
    const unsigned dot = ppu.dot;
    const unsigned line = ppu.scanline;
    const bool prerender = line == ppu_prerender_line();
    if (dot == ppu_last_dot && (prerender || line + 1 < unsigned(ppu_screen_height))) {
        edge = Edge::line_start;
        return true;
    }
    if (prerender) {
        edge = Edge::prerender;
        return true;
    }
    if (line >= unsigned(ppu_screen_height)) return false;
    edge = dot <= 7 ? Edge::line_start : Edge::last_tile;
    return dot <= 7 || (dot >= 252 && dot <= 255);
}

// The general first half-dot with rendering on and settled, on the
// stretch E. At a line's start and end the render class's own steps stand
// in where its conditions hold: the fetch under the rendering strobes
// everywhere, the compose, sprite shift and output past the left columns
// and the odd frame's skipped dot, the output from pixel 0 on. A line's
// turn (from its dot 340 into a visible line's dot 0, no odd-frame skip
// pending) is known ahead, and none of the dot's tests are left to make.
template <Edge E, bool turn = false>
[[gnu::always_inline]] inline void edge_first_half(bool sprite_pixels) {
    static_assert(!turn || E == Edge::line_start);
    constexpr bool start = E == Edge::line_start;
    constexpr bool prerender = E == Edge::prerender;
    // The pre-render line's second part (the vertical copies, the sprite
    // fetch, the skipped dot's decision; a few dozen dots a frame) takes
    // the general step itself, which leaves the line end's sprite fetch to
    // the line end.
    if (prerender && ppu.dot >= 256) {
        ppu_general_first_half();
        return;
    }
    // Only the line start and the pre-render line meet dots 1 and 340.
    constexpr unsigned line_checks = turn                     ? unsigned(ppu_dot_ends_line)
                                     : E == Edge::last_tile ? 0u
                                                            : unsigned(ppu_dot_may_end_line);
    ppu_dot_preamble<line_checks | ppu_dot_may_latch_vblank>();

    if (start && !turn && ppu.scanline == 0 && ppu.skipped_dot) {
        if (ppu.dot == 0) ppu.dot = 1;
        else if (ppu.dot == 2) ppu.skipped_dot = 0;
    }
    const unsigned dot = turn ? 0u : ppu.dot;
    if (start && dot == 1) ppu_write_line_record();

    ppu_set_strobes(true, dot);
    ppu_tell_read_strobe();
    ppu.copy_v = 0;
    ppu.oam_latch = ppu.oam_buffer;
    if (ppu.oam2_reset) ppu.oam2_reset = uint8_t(ppu.oam2_reset - 1);
    // The sprite unit with the views on and no corruption in flight: the
    // render class's clear and evaluation, which take the pre-render line's
    // rules by `pre`.
    if (start || (prerender && dot <= 64)) ppu_clear_step<true>(dot, prerender, false);
    else ppu_evaluation_step<true>(dot, prerender, false);
    if (dot == 255 || (prerender && dot == 63)) ppu.oam2_reset = 3;
    ppu_shift_color_pipeline();

    if (prerender) {
        ppu_background_fetch_step<true>();
        ppu_sprite_shift_step<false>();
    } else if (start && dot == 0) {
        ppu_end_of_line_step();
    } else {
        ppu_background_fetch_step<true>();
        ppu_compose_step<!start>(sprite_pixels);
        ppu_sprite_shift_step<!start>();
        if (!start || dot >= 4) ppu_output_pixel_step<true>();
    }
    ppu_io_decay_step();
}

// The general second half-dot in the same state.
[[gnu::always_inline]] inline void edge_second_half() {
    const unsigned dot = ppu.dot;
    if ((dot >= 1 && dot <= 257) || (dot >= 321 && dot <= 336)) ppu_background_shift();
    ppu_rendering_second_half_end();
}

// Whether the next first half-dot is an edge dot that the dispatch would
// run through the general path (or the render class's last two dots), with
// rendering settled. The render class keeps its last dot (to 253) and sends
// the next one through the general path under a count of its own; the
// general and unclassified classes and the line end's last dot run general.
// Anything else (the read-following render steps at dot 252 among them) is
// left to the dispatch.
bool first_half_on_edge() {
    Edge edge;
    if (!next_dot_edge(edge)) return false;
    const uint8_t klass = ppu_fast_class;
    const unsigned dot = ppu.dot;
    if (klass == ppu_class_render) {
        if (dot != 252 && dot != 253) return false;
    } else if (dot == 252 || !(klass == ppu_class_general || klass == ppu_class_unclassified ||
                               (klass == ppu_class_line_end && dot == ppu_last_dot))) {
        return false;
    }
    return !ppu_force_general_path && rendering_settled();
}

// How the dispatch counts the next edge first half-dot, and whether it
// classifies after it: the render class's dot to 253 leaves the class
// where it stands.
[[gnu::always_inline]] inline bool count_edge_first_half() {
    if (ppu_fast_class == ppu_class_render && ppu.dot == 252) {
        ppu_counters.class_dots[ppu_class_render] += 1;
        return false;
    }
    if (ppu_fast_class == ppu_class_render) {
        // Its classification finds the general class: past dot 252.
        ppu_counters.render_ge253 += 1;
        ppu_fast_class = ppu_class_general;
    } else {
        ppu_counters.class_dots[ppu_class_general] += 1;
    }
    return true;
}

// Whether dots 1-8 of a visible line, the PPU standing at dot 0, may run
// as one tile (first_tile): the fetch may read the board's memories as the
// tile engine does, no Zapper senses the pixels, no secondary-OAM reset is
// counting down into the clear and the vertical-blank latches are at rest.
bool first_tile_allowed() {
    return ppu.dot == 0 && ppu.scanline < unsigned(ppu_screen_height) &&
           !(ppu.skipped_dot | ppu.oam2_reset | ppu.read2002 | ppu.vset | ppu.vblank_pending) && ppu.vset_latch1 &&
           ppu_fetch_runs_allowed(false);
}

// Dots 1-8 of a visible line, rendering on and settled: the line record,
// the first four bytes of the secondary-OAM clear, the third tile's fetch
// and the first eight pixels, left as stepping the sixteen half-dots
// leaves them. Each of the eight counts as the general dot the dispatch
// runs; the caller classifies after them.
void first_tile(bool sprite_pixels) {
    ppu_counters.class_dots[ppu_class_general] += 8;
    ppu_write_line_record();
    const uint64_t lanes = ppu_load_background_lanes();
    ppu_first_tile_pixels(sprite_pixels);
    // The clear restarts secondary OAM at dot 1 and writes $FF on each even
    // dot, moving the address on unless secondary OAM is full (where it
    // stays at 0).
    ppu.eval_tick = 0;
    ppu.eval_wrapped = 0;
    if (ppu.oam2_full) ppu.oam2[0] = 0xFF;
    else std::memset(ppu.oam2, 0xFF, 4);
    ppu.oam2_addr = ppu.oam2_full ? 0 : 4;
    ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = 0xFF;
    ppu.overflow_late = ppu.overflow;
    set_read_dot_strobes();
    TileMemory memory = run_tile_memory();
    fetch_tile(memory);
    reload_shifters(lanes);
    ppu.vset_latch2 = 0;
    ppu_io_decay_advance(8);
    ppu.dot = 8;
}

// Whether the pre-render line's eight dots after ppu.dot (a multiple of 8
// in 8-248) may run as one tile (prerender_tile): as first_tile_allowed,
// with every flag pipeline at rest (the flag clear of dot 1 lies before)
// and the evaluation on an entry's first byte, where this line's rules
// leave it.
bool prerender_tile_allowed() {
    const unsigned dot = ppu.dot;
    return (dot & 7) == 0 && dot >= 8 && dot <= 248 &&
           !(ppu.oam2_reset | ppu.eval_tick | ppu.eval_wrapped | ppu.read2002 | ppu.vset | ppu.vblank_pending |
             ppu.vset_latch2 | ppu.s0hit_pending1 | ppu.s0hit_pending2) &&
           ppu.vset_latch1 && ppu.s0hit_late == ppu.s0hit && ppu.overflow_late == ppu.overflow &&
           ppu_fetch_runs_allowed(false);
}

// The pre-render line's sprite unit over a tile from first_dot. Its clear
// (dots 1-64) reads secondary OAM at the address on each odd dot and moves
// the address on each even dot, writing nothing; its evaluation (65-256)
// reads OAM at an address that never moves and tests each byte against
// nothing in range. Dots 63 and 255 start secondary OAM's reset, which
// lands with the tile's last dot.
void prerender_sprite_tile(unsigned first_dot) {
    uint8_t read;
    if (first_dot < 65) {
        read = 0;
        for (unsigned pair = 0; pair < 4; ++pair) {
            read = ppu_oam2_at_addr();
            if (!ppu.oam2_full) ppu_oam2_advance();
        }
        ppu.oam_latch = ppu.oam_buffer = ppu.oam_buffer_in = read;
    } else {
        if (first_dot == 65) {
            ppu.eval_odd_corrupt = 0;
            ppu.eval_nine = 0;
            ppu.next_has_s0 = 0;
        }
        read = ppu.oam[ppu.oam_addr];
        ppu.sprite_row = uint16_t((ppu.scanline & 0xFFu) - read);
        ppu.oam_latch = read;
        ppu.oam_buffer = ppu.oam_buffer_in = ppu_oam2_at_addr();
    }
    if (first_dot == 57 || first_dot == 249) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
    }
    ppu.overflow_late = ppu.overflow;
}

// Eight dots of the pre-render line, rendering on and settled: the tile
// fetch and the background shifters as on a visible line, the sprite unit
// by this line's rules, the sprite shifters moving, no pixel composed.
void prerender_tile() {
    const unsigned first_dot = ppu.dot + 1u;
    prerender_sprite_tile(first_dot);
    for (unsigned dot = 0; dot < 8; ++dot) ppu_sprite_shift_step<false>();
    ppu.color[1] = ppu.color[2] = ppu.color[3] = ppu.color[0];
    if (cyc_background.enabled) [[unlikely]] {
        uint8_t* stage = cyc_background.colour;
        stage[1] = stage[2] = stage[3] = stage[0];
    }
    set_read_dot_strobes();
    const uint64_t lanes = ppu_load_background_lanes();
    TileMemory memory = run_tile_memory();
    fetch_tile(memory);
    reload_shifters(lanes);
    ppu_io_decay_advance(8);
    ppu.dot = uint16_t(ppu.dot + 8);
}

// Whole dots of the stretch E from where the PPU stands, up to `dots`;
// sets `classify` when any of them ran general.
template <Edge E>
uint32_t run_edge(uint32_t dots, bool& classify) {
    // Sprite shifters are loaded only at dots 257-320, outside the visible
    // stretches: empty ones stay empty through them.
    const bool sprite_pixels = E == Edge::prerender || !ppu_sprite_shifters_empty();
    uint32_t done = 0;
    do {
        if constexpr (E == Edge::line_start) {
            if (dots - done >= 8 && first_tile_allowed()) {
                classify = true;
                first_tile(sprite_pixels);
                return done + 8;
            }
        } else if constexpr (E == Edge::prerender) {
            if (dots - done >= 8 && prerender_tile_allowed()) {
                ppu_counters.class_dots[ppu_class_general] += 8;
                classify = true;
                prerender_tile();
                done += 8;
                continue;
            }
        }
        // Every general dot here classifies to the general class again, so
        // only the last classification counts.
        classify |= count_edge_first_half();
        if (E == Edge::line_start && ppu.dot == ppu_last_dot && !ppu.skipped_dot)
            edge_first_half<Edge::line_start, true>(sprite_pixels);
        else
            edge_first_half<E>(sprite_pixels);
        edge_second_half();
        ++done;
        if constexpr (E == Edge::line_start) {
            if (ppu.dot >= 8) break;
        } else if constexpr (E == Edge::last_tile) {
            if (ppu.dot >= 256) break;
        } else {
            if (ppu.dot >= ppu_last_dot) break;
        }
    } while (done < dots);
    return done;
}

template <Edge E>
void edge_first_half_alone() {
    const bool sprite_pixels = E == Edge::prerender || !ppu_sprite_shifters_empty();
    const bool classify = count_edge_first_half();
    edge_first_half<E>(sprite_pixels);
    if (classify) ppu_classify();
}

}  // namespace

// The first tile's run (first_tile, which classifies after it) and the
// render test at dot 8 ask for the same settled state, and neither the
// tile nor dot 8's second half changes it. Where they find it, the dots
// run as ppu_run_half_dots would run them, which would find only
// ppu_line_edges_run taking them.
bool ppu_first_tile_to_render_columns() {
    if (!ppu_render_line() || !first_half_on_edge() || !first_tile_allowed() || !ppu_render_columns_follow_dots())
        return false;
    first_tile(!ppu_sprite_shifters_empty());
    ppu_classify();
    return true;
}

uint32_t ppu_line_edges_run(uint32_t dots) {
    // Every stretch lies on a rendering line: the vertical blank's dots
    // leave at once, and so do the render columns of a visible line, where
    // the dispatch asks most often.
    if (dots == 0 || !ppu_render_line() || (ppu_visible_line() && ppu.dot >= 8 && ppu.dot <= 251) ||
        !first_half_on_edge())
        return 0;
    uint32_t done = 0;
    bool classify = false;
    Edge edge;
    while (done < dots && next_dot_edge(edge)) {
        switch (edge) {
        case Edge::line_start: done += run_edge<Edge::line_start>(dots - done, classify); break;
        case Edge::last_tile: done += run_edge<Edge::last_tile>(dots - done, classify); break;
        default: done += run_edge<Edge::prerender>(dots - done, classify); break;
        }
    }
    if (classify) ppu_classify();
    return done;
}

bool ppu_line_edge_first_half() {
    if (!first_half_on_edge()) return false;
    Edge edge;
    next_dot_edge(edge);
    switch (edge) {
    case Edge::line_start: edge_first_half_alone<Edge::line_start>(); break;
    case Edge::last_tile: edge_first_half_alone<Edge::last_tile>(); break;
    default: edge_first_half_alone<Edge::prerender>(); break;
    }
    return true;
}

bool ppu_line_edge_second_half() {
    // The general class's second half-dot where no line-end class can start
    // (that needs a visible line's dot 257 or later).
    if (ppu_force_general_path || ppu_fast_class != ppu_class_general) return false;
    if (!ppu_render_line() || (ppu_visible_line() && ppu.dot > 256) || !rendering_settled()) return false;
    edge_second_half();
    ppu_classify();
    return true;
}
