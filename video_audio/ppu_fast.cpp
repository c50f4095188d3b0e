// Fast paths. After each general half-dot the PPU classifies its own state;
// while it is plainly blanking (rendering off, nothing pending) or plainly
// rendering the middle of a visible line, cheaper steps run that leave the
// same state, picture and board calls as the general path would. Any
// register access drops the class, so a write's delays always run general.
#include <algorithm>
#include <cstring>
#include <utility>
#include "records/cpu_registers.h"
#include "records/ntsc_schedule.h"
#include "records/report_printer.h"
#include "video_audio/apu.h"
#include "video_audio/ppu_steps.h"

uint8_t ppu_fast_class;
bool ppu_force_general_path;
PpuCounters ppu_counters;

namespace {

// Plain blanking but for the $2007 pipeline, which no dot step outside it
// holds up. PAL's OAM refresh lines (and line 264, whose last dot enters
// them) read OAM whatever the enables, so they never count.
bool blank_but_access() {
    if (ppu_is_pal() && ppu.scanline >= 264 && ppu.scanline <= 310) return false;
    return !(ppu.show_bg | ppu.show_spr | ppu.eval_bg | ppu.eval_spr | ppu.instant_bg | ppu.instant_spr |
             ppu.skipped_dot | ppu.oamc_disabled | ppu.oamc_disabled_now | ppu.palc_disabled | ppu.palc_v_left |
             ppu.commit) &&
           ppu_no_write_delays();
}

// Plain blanking.
bool blank_test() { return blank_but_access() && ppu_access_pipeline_at_rest(); }

// Plain rendering of dots 8-252 of a visible line. With AllowRead a $2002
// read that the next first half-dot has yet to see may be pending: the
// render steps lack only its vertical-blank latch work
// (render_read_latch_step).
template <bool AllowRead = false>
bool render_test() {
    const uint8_t read = AllowRead ? 0 : ppu.read2002;
    return ppu.scanline < ppu_screen_height && ppu.dot >= 8 && ppu.dot <= 252 && ppu_rendering() &&
           ppu_interface_idle && ppu_enables_settled_on() &&
           !(ppu.skipped_dot | ppu.oamc_disabled | ppu.oamc_disabled_now | ppu.oamc_pending | ppu.palc_disabled |
             ppu.palc_v_left | read | ppu.vset | ppu.vblank_pending) &&
           ppu_no_write_delays() && ppu.vset_latch1;
}

// The vertical-blank latch step of a first half-dot where the render test
// (less the read) holds: with no set request in flight only a $2002 read
// since the last step acts, clearing the flag.
inline void render_read_latch_step() {
    if (ppu.read2002) {
        ppu.read2002 = 0;
        ppu.vblank = 0;
    }
}

// Vertical blank with nothing in flight (NTSC); it runs the general path and
// only feeds the performance report and the interval queries.
bool idle_test() {
    const bool settled = ppu_rendering()
                             ? ppu_enables_settled_on()
                             : !(ppu.eval_bg | ppu.eval_spr | ppu.instant_bg | ppu.instant_spr);
    // The board first: an MMC5 asks at every catch-up in its vertical blank.
    return !ppu_board_wants_read_strobe() && settled && ppu.oam_buffer_in == ppu.oam_buffer && ppu.vset_latch1 &&
           !(ppu.skipped_dot | ppu.oamc_disabled | ppu.oamc_disabled_now | ppu.oamc_pending | ppu.palc_disabled |
             ppu.palc_v_left | ppu.read2002 | ppu.vset | ppu.vblank_pending | ppu.oam2_reset | ppu.commit |
             ppu.s0hit_pending1 | ppu.s0hit_pending2 | ppu.vset_latch2) &&
           ppu_no_write_delays();
}

// With Access the $2007 pipeline runs too, where and as the general path
// runs it (its dots count as general there).
template <bool Access = false>
void blank_first_half() {
    ppu_counters.class_dots[Access ? ppu_class_general : ppu_class_blank] += 1;
    ppu_dot_preamble<ppu_dot_may_end_line | ppu_dot_may_latch_vblank>();
    const unsigned dot = ppu.dot;
    const bool visible = ppu_visible_line();
    if (dot == 1 && visible) ppu_write_line_record();

    ppu_set_strobes(false, dot);
    ppu_tell_read_strobe();
    if (Access && !ppu_interface_idle) ppu_access_first_half();
    ppu.copy_v = 0;
    ppu.oam_latch = ppu.oam_buffer;
    if (ppu.oam2_reset) ppu.oam2_reset = uint8_t(ppu.oam2_reset - 1);

    const bool prerender = ppu_prerender();
    // The sprite unit with every view off: OAM is read at the fetch dots
    // and the X counters are cleared before the next line.
    if ((visible || prerender) && dot >= 257) {
        if (dot <= 320) ppu.cur_has_s0 = ppu.next_has_s0;
        ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        if (dot == 339)
            for (uint8_t& x : ppu.spr_x) x = 0;
    }
    ppu.render_count = 0;
    ppu.vbus = ppu.v;
    ppu_shift_color_pipeline();
    if (visible) {
        if (dot >= 1 && dot <= 256) {
            ppu_backdrop_compose_step();
            ppu_sprite_shift_step<false>();
            if (dot >= 4) ppu_output_pixel_step<false>();
        } else if (dot >= 257 && dot <= 259) {
            ppu_output_pixel_step<false>();
        }
    } else if (prerender && dot >= 1 && dot <= 256) {
        ppu_sprite_shift_step<false>();
    }
    if (Access && ppu.pd_rb) ppu.read_buffer = ppu_bus_read();
    ppu_io_decay_step();
    ppu_tell_address_watch();
}

template <bool Access = false>
void blank_second_half() {
    if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
    }
    ppu_flag_pipelines_second_half();
    if (Access && !ppu_interface_idle) {
        ppu_access_second_half();
        return;
    }
    ppu.ale = 0;
    ppu.wr = 0;
    ppu_interface_idle = 1;
}

// The class of a half-dot that finds the class unknown (and no plain
// rendering): blank where blanking is plain, general where it is not. Where
// it is plain but for the $2007 pipeline the answer is false: the half-dot
// takes the blank steps with the pipeline's, and the class stays unknown, as
// the general path's classification leaves it while the pipeline runs.
bool classify_unknown() {
    if (!blank_but_access()) ppu_fast_class = ppu_class_general;
    else if (ppu_access_pipeline_at_rest()) ppu_fast_class = ppu_class_blank;
    else return false;
    return true;
}

// The render class's own copies of the dot steps (render = true): the class
// guarantees a visible line, dots 9-253 after the advance, rendering on and
// settled, and no skipped dot, corruption or write delay in flight, so the
// sprite unit only clears and evaluates and OAM corruption cannot land.
// sprite_pixels false says every sprite shifter is empty (they are only
// loaded at dots 257-320, so they stay empty through a CPU cycle here):
// no sprite can show, and the X counters are left to the caller.
[[gnu::always_inline]] inline void render_first_half(bool sprite_pixels) {
    ppu_counters.class_dots[ppu_class_render] += 1;
    ppu_dot_preamble<0>();
    const unsigned dot = ppu.dot;
    ppu_set_strobes(true, dot);
    ppu_tell_read_strobe();
    ppu.copy_v = 0;
    ppu.oam_latch = ppu.oam_buffer;
    if (ppu.oam2_reset) ppu.oam2_reset = uint8_t(ppu.oam2_reset - 1);
    if (dot <= 64) ppu_clear_step<true>(dot, false, false);
    else ppu_evaluation_step<true>(dot, false, false);
    if (dot == 63) ppu.oam2_reset = 3;
    ppu_shift_color_pipeline();
    ppu_background_fetch_step<true>();
    ppu_compose_step<true>(sprite_pixels);
    if (sprite_pixels) ppu_sprite_shift_step<true>();
    ppu_output_pixel_step<true>();
    ppu_io_decay_step();
    ppu_tell_address_watch();
}

[[gnu::always_inline]] inline void render_second_half() {
    ppu_background_shift();
    ppu_rendering_second_half_end();
}

// With every sprite shifter empty the sprite shift of a first half-dot
// only counts the X counters down; nothing else in the CPU cycle (or the
// lone first half-dot) reads them.
inline void render_sprite_countdown(unsigned first_halves) {
    uint64_t x = ppu_load_slots(ppu.spr_x);
    for (unsigned i = 0; i < first_halves; ++i) x -= ppu_nonzero_byte_ones(x);
    ppu_store_slots(ppu.spr_x, x);
}

// A render-class first half-dot, with the sprite countdown it leaves to the caller.
[[gnu::always_inline]] inline void render_dot_first_half() {
    const bool sprite_pixels = !ppu_sprite_shifters_empty();
    render_first_half(sprite_pixels);
    if (!sprite_pixels) render_sprite_countdown(1);
}

// Idle class (NTSC vertical blank, dots 8-336, nothing in flight): of the
// general path only the dot count, the blanking strobes, the latches that
// follow other latches, the colour pipeline and the I/O decay move; every
// delay, request and pipeline the class tested stays at rest. The class
// holds until the dot passes 336 or the board asks for read strobes.
void idle_first_half() {
    ppu_counters.class_dots[ppu_class_idle] += 1;
    ppu_dot_preamble<ppu_dot_may_latch_vblank>();
    ppu_set_strobes(false, ppu.dot);
    ppu.copy_v = 0;
    ppu.oam_latch = ppu.oam_buffer;
    if (!ppu_rendering()) {
        ppu.render_count = 0;
        ppu.vbus = ppu.v;
    }
    ppu_shift_color_pipeline();
    ppu_io_decay_step();
    ppu_tell_address_watch();
    if (ppu.dot > ppu_idle_last_dot) ppu_classify();
}

void idle_second_half() {
    ppu_flag_pipelines_second_half();
    ppu.ale = 0;
    ppu.wr = 0;
    if (ppu_board_wants_read_strobe()) [[unlikely]]
        ppu_classify();
}

// The end of a visible line (leaving dots 256-339; second halves at dots
// 257-340) with rendering on and settled and nothing in flight: the general
// path would run no delay, no access pipeline, no corruption and no line
// event there, and would classify to the general class again. These steps
// are what remains of it: sprite fetch and tail, the next line's first two
// tile fetches, the last three pixels out, and the unused name-table reads.
inline bool line_end_settled(unsigned first, unsigned last) {
    return ppu.dot >= first && ppu.dot <= last && ppu.scanline < ppu_screen_height && ppu_rendering() &&
           ppu_interface_idle && ppu_enables_settled_on() && ppu_no_write_delays() &&
           !(ppu.oamc_disabled | ppu.oamc_disabled_now | ppu.oamc_pending | ppu.copy_v);
}

void line_end_first_half() {
    if (ppu.dot == 256) ppu_vertical_increment();
    else if (ppu.dot == 257) ppu.v = uint16_t((ppu.v & ~0x041Fu) | (ppu.t & 0x041Fu));
    ppu_dot_preamble<ppu_dot_may_latch_vblank>();
    const unsigned dot = ppu.dot;
    ppu_set_strobes(true, dot);
    ppu_tell_read_strobe();
    ppu.copy_v = 0;
    ppu.oam_latch = ppu.oam_buffer;
    if (ppu.oam2_reset) ppu.oam2_reset = uint8_t(ppu.oam2_reset - 1);
    ppu_sprite_late_step(dot);
    if (dot == 339) ppu.oam2_reset = 3;
    ppu_shift_color_pipeline();
    if (dot <= 259) ppu_output_pixel_step<false>();
    else if (dot >= 321 && dot <= 336) ppu_background_fetch_step<false>();
    else if (dot >= 337) ppu_end_of_line_step();
    ppu_io_decay_step();
    ppu_tell_address_watch();
}

void line_end_second_half() {
    const unsigned dot = ppu.dot;
    if (dot == 257 || (dot >= 321 && dot <= 336)) ppu_background_shift();
    ppu_rendering_second_half_end();
}

// A register access drops the class, so the half-dots after it run (and
// count) as general until a classification succeeds. Where the state is
// plain rendering but for the access's $2002 read, the render steps leave
// what the general ones would; the class then becomes what the general
// path's classification would find.
inline bool plain_rendering_after_access() { return render_test<true>(); }

void general_first_half_as_render() {
    render_read_latch_step();
    render_dot_first_half();
    ppu_counters.class_dots[ppu_class_render] -= 1;
    ppu_counters.class_dots[ppu_class_general] += 1;
    ppu_fast_class = ppu.dot <= 252 ? ppu_class_render : ppu_class_general;
}

void general_second_half_as_render() {
    render_second_half();
    ppu_fast_class = ppu.read2002 ? ppu_class_general : ppu_class_render;
}

inline void sample_nmi() { cpu_sample_nmi_line(ppu_nmi_output()); }

}  // namespace

uint32_t ppu_halves_to_blank_class(bool first_half_next) {
    if (ppu_force_general_path || ppu_fast_class != ppu_class_unclassified || ppu_rendering() || ppu_is_pal() ||
        !blank_but_access())
        return ppu_no_blank_class;
    // In the vertical blank the general step that brings the pipeline to
    // rest may classify the idle class instead.
    const bool vblank_line = ppu.scanline >= 240 && ppu.scanline <= 260;
    // The general steps run the pipeline until a half-dot finds it at rest;
    // a request runs its course in a few dots.
    constexpr uint32_t pipeline_halves_max = 16;
    PpuAccessLatches latches;
    std::memcpy(&latches, reinterpret_cast<const uint8_t*>(&ppu) + offsetof(PpuState, rd_sr), sizeof latches);
    for (uint32_t halves = 0; halves <= pipeline_halves_max; ++halves) {
        if (ppu_access_latches_at_rest(latches)) return halves == 0 || !vblank_line ? halves : ppu_no_blank_class;
        if (first_half_next) ppu_access_latches_first_half(latches);
        else ppu_access_latches_second_half(latches);
        first_half_next = !first_half_next;
    }
    return ppu_no_blank_class;
}

bool ppu_vblank_at_rest() {
    return !ppu_is_pal() && ppu.scanline >= 240 && ppu.scanline <= 260 && ppu_interface_idle && idle_test();
}

void ppu_classify() {
    if (ppu.dot >= ppu_idle_first_dot && ppu.dot <= ppu_idle_last_dot && ppu_vblank_at_rest()) {
        ppu_fast_class = ppu_class_idle;
    } else if (ppu_rendering()) {
        ppu_fast_class = render_test() ? ppu_class_render : ppu_class_general;
    } else {
        ppu_fast_class = ppu_class_unclassified;
    }
}

namespace {
// An MMC3 with the background in the $1000 table: A12 moves with the fetches.
inline bool mmc3_with_bg_high() { return cart.board == board_mmc3 && ppu.bg_table; }
inline bool mmc3_a12_low_with_bg_high() { return mmc3_with_bg_high() && !cart.regs.a12; }
}  // namespace

// Classification gives the general class on a render line wherever the
// render class cannot start (a visible line's dots 0-7 and past 252, and
// the whole pre-render line) while rendering stays on, which only a
// register write can change; the line-end class holds through dot 340 in
// any case, and to the interval queries it is the general class. Past 340
// the count runs on into the next line (341 is its dot 0), where a visible
// line leads to dots 0-7 of the general class; the pre-render line's
// skipped dot would shift that count, so it stops at 340.
int ppu_general_class_holds_through() {
    const uint8_t klass = ppu_fast_class;
    if (klass != ppu_class_general && klass != ppu_class_line_end) return -1;
    const bool holds = !ppu_force_general_path && ppu_rendering() && ppu_no_write_delays();
    constexpr int next_line_dot_7 = ppu_last_dot + 1 + 7;
    if (klass == ppu_class_line_end) return holds ? next_line_dot_7 : ppu_last_dot;
    if (!holds) return -1;
    if (ppu_prerender()) return ppu_last_dot;
    if (!ppu_visible_line()) {
        // A board that hears every read strobe keeps the vertical blank out
        // of the idle class, so there the general class holds as well.
        if (board_hears_read_strobes()) return ppu_last_dot;
        // Elsewhere the NTSC vertical blank's general class takes the dots
        // the idle class leaves, 337-340 and the next line's 0-7, into the
        // pre-render line as well. Where the MMC3's A12 moves the interval
        // class, the class alone does not tell it.
        if (ppu_is_pal() || mmc3_with_bg_high()) return -1;
        if (ppu.dot <= 7) return 7;
        return ppu.dot >= 337 ? next_line_dot_7 : -1;
    }
    if (ppu.dot <= 7) return 7;
    return ppu.dot >= 253 ? next_line_dot_7 : -1;
}

void ppu_first_half_dot() {
    if (ppu_force_general_path) [[unlikely]] {
        ppu_counters.class_dots[ppu_class_general] += 1;
        ppu_general_first_half();
        return;
    }
    if (ppu_fast_class == ppu_class_unclassified) {
        if (plain_rendering_after_access()) {
            general_first_half_as_render();
            return;
        }
        if (!classify_unknown()) {
            blank_first_half<true>();
            return;
        }
    }
    switch (ppu_fast_class) {
    case ppu_class_render:
        if (ppu.dot <= 252) {
            render_dot_first_half();
            return;
        }
        ppu_counters.render_ge253 += 1;
        ppu_general_first_half();
        ppu_classify();
        return;
    case ppu_class_blank:
        if (!ppu_is_pal() || ppu.scanline < 264 || blank_test()) {
            blank_first_half();
            return;
        }
        ppu_fast_class = ppu_class_general;
        break;
    case ppu_class_idle:
        if (!ppu_board_wants_read_strobe()) {
            idle_first_half();
            return;
        }
        break;
    case ppu_class_line_end:
        if (ppu.dot <= 339) {
            ppu_counters.class_dots[ppu_class_general] += 1;
            line_end_first_half();
            return;
        }
        ppu_fast_class = ppu_class_general;
        break;
    default:
        if (line_end_settled(256, 339)) {
            // Classifying again would give the general class once more.
            // What the test settled holds until the dot leaves the range
            // or a register access drops the class.
            ppu_fast_class = ppu_class_line_end;
            ppu_counters.class_dots[ppu_class_general] += 1;
            line_end_first_half();
            return;
        }
        if (ppu.read2002 && plain_rendering_after_access()) {
            general_first_half_as_render();
            return;
        }
        break;
    }
    ppu_counters.class_dots[ppu_fast_class == ppu_class_idle ? ppu_class_idle : ppu_class_general] += 1;
    ppu_general_first_half();
    ppu_classify();
}

void ppu_second_half_dot() {
    if (ppu_force_general_path) [[unlikely]] {
        ppu_general_second_half();
        return;
    }
    if (ppu_fast_class == ppu_class_unclassified) {
        if (plain_rendering_after_access()) {
            general_second_half_as_render();
            return;
        }
        if (!classify_unknown()) {
            // Once the pipeline rests a vertical-blank dot may find the idle class.
            blank_second_half<true>();
            ppu_classify();
            return;
        }
    }
    switch (ppu_fast_class) {
    case ppu_class_render: render_second_half(); return;
    case ppu_class_blank: blank_second_half(); return;
    case ppu_class_idle: idle_second_half(); return;
    case ppu_class_line_end:
        if (ppu.dot >= 257 && ppu.dot <= 340) {
            line_end_second_half();
            return;
        }
        ppu_fast_class = ppu_class_general;
        ppu_general_second_half();
        ppu_classify();
        return;
    default:
        if (line_end_settled(257, 340)) {
            ppu_fast_class = ppu_class_line_end;
            line_end_second_half();
            return;
        }
        ppu_general_second_half();
        ppu_classify();
        return;
    }
}

namespace {

// One tick of ticks 1-11 while plainly rendering: the clock's schedule,
// with the rendering half-dots in place of the general ones. The board and
// the APU step only at tick 0 and the caller steps the drive.
template <uint8_t Steps>
[[gnu::always_inline]] inline void render_tick(bool sprite_pixels) {
    static_assert(!(Steps & (ntsc_step_board | ntsc_step_apu)), "ticks 1-11 clock neither board nor APU");
    if constexpr (Steps & ntsc_step_nmi) sample_nmi();
    if constexpr (Steps & ntsc_step_irq) apu_update_irq_line();
    if constexpr (Steps & ntsc_step_first_half) render_first_half(sprite_pixels);
    if constexpr (Steps & ntsc_step_second_half) render_second_half();
}

template <unsigned A, unsigned... T>
[[gnu::always_inline]] inline void render_ticks_after_first(bool sprite_pixels, std::integer_sequence<unsigned, T...>) {
    (render_tick<ntsc_schedule[A][T + 1]>(sprite_pixels), ...);
}

template <unsigned A>
[[gnu::always_inline]] inline void render_rest_of_cycle() {
    constexpr unsigned first_halves = ntsc_first_halves_from(1, A);
    ppu_counters.tail_dots += first_halves;
    const bool sprite_pixels = !ppu_sprite_shifters_empty();
    render_ticks_after_first<A>(sprite_pixels, std::make_integer_sequence<unsigned, ntsc_schedule_ticks - 1>{});
    if (!sprite_pixels) render_sprite_countdown(first_halves);
}

}  // namespace

// The rest of an NTSC CPU cycle (ticks 1-11) in one call while plainly
// rendering, in the order the clock's tick table gives for the alignment.
int ppu_fast_cpu_cycle(unsigned alignment) {
    if (ppu_force_general_path || ppu_fast_class != ppu_class_render || ppu.dot >= 250) return 0;
    ppu_counters.tail_calls += 1;
    switch (alignment & 3) {
    case 0: render_rest_of_cycle<0>(); break;
    case 1: render_rest_of_cycle<1>(); break;
    case 2: render_rest_of_cycle<2>(); break;
    default: render_rest_of_cycle<3>(); break;
    }
    return 1;
}

namespace {

// Dots of the render class one by one; sprite_pixels as render_first_half takes it.
void render_class_dots(uint32_t dots, bool sprite_pixels) {
    if (sprite_pixels) {
        for (uint32_t i = 0; i < dots; ++i) {
            render_first_half(true);
            render_second_half();
        }
    } else {
        for (uint32_t i = 0; i < dots; ++i) {
            render_first_half(false);
            render_second_half();
        }
        render_sprite_countdown(dots);
    }
}

}  // namespace

// Whole dots of the render class in one go, up to `dots` and through dot
// 252 at most: the steps ppu_first_half_dot and ppu_second_half_dot would
// pick, without asking again each dot (nothing but a register access or
// ppu_reset_fast_state leaves the class before dot 253, and the sprite
// shifters are only loaded past dot 256, so whether they are empty holds).
// Whole tiles go a tile at a time where the board allows; the dots before
// the first tile boundary and after the last whole tile step, so a run
// lands exactly wherever it ends. A run that reaches the end of dot 256
// takes the line's last tile (dots 249-256) with the others: its dots past
// 252 run the general path's steps with rendering settled, which are the
// render class's, and count as that path counts them.
uint32_t ppu_render_class_run(uint32_t dots) {
    if (ppu_force_general_path || ppu_fast_class != ppu_class_render || ppu.dot >= 252) return 0;
    const uint32_t run = dots < 252u - ppu.dot ? dots : 252u - ppu.dot;
    const bool sprite_pixels = !ppu_sprite_shifters_empty();
    const uint32_t lead = (8u - (ppu.dot & 7u)) & 7u;
    const uint32_t to_line_end = 256u - ppu.dot;
    if (dots >= to_line_end && to_line_end >= lead + 8 && ppu_fetch_runs_allowed(false)) {
        render_class_dots(lead, sprite_pixels);
        ppu_render_tiles((to_line_end - lead) / 8, sprite_pixels);
        // Dot 253 counts in the render class, which dot 254 leaves.
        ppu_counters.class_dots[ppu_class_render] -= 3;
        ppu_counters.render_ge253 += 1;
        ppu_counters.class_dots[ppu_class_general] += 2;
        ppu_classify();
        return to_line_end;
    }
    if (run < lead + 8 || !ppu_fetch_runs_allowed(false)) {
        render_class_dots(run, sprite_pixels);
        return run;
    }
    const uint32_t tiles = (run - lead) / 8;
    render_class_dots(lead, sprite_pixels);
    ppu_render_tiles(tiles, sprite_pixels);
    render_class_dots(run - lead - tiles * 8, sprite_pixels);
    return run;
}

namespace {

void line_end_class_dots(uint32_t dots) {
    for (uint32_t i = 0; i < dots; ++i) {
        line_end_first_half();
        line_end_second_half();
    }
    ppu_counters.class_dots[ppu_class_general] += dots;
}

// Out of line: most calls find the PPU elsewhere and return at once,
// without the registers the run itself saves.
[[gnu::noinline]] uint32_t line_end_class_run_from(uint32_t dots) {
    if (ppu_fast_class != ppu_class_line_end) {
        const bool general = ppu_fast_class == ppu_class_general || ppu_fast_class == ppu_class_unclassified;
        if (!general || !line_end_settled(256, 339)) return 0;
        ppu_fast_class = ppu_class_line_end;
    }
    const uint32_t run = dots < 340u - ppu.dot ? dots : 340u - ppu.dot;
    const uint32_t lead = (8u - (ppu.dot & 7u)) & 7u;
    uint32_t done = 0;
    if (ppu.dot + lead <= 328 && run >= lead + 8 && ppu_fetch_runs_allowed(ppu.dot + lead < 320)) {
        line_end_class_dots(lead);
        const uint32_t whole = std::min<uint32_t>((run - lead) / 8, (336u - ppu.dot) / 8);
        done = lead + ppu_line_end_units(whole, run - lead - 8 * whole == 4);
    }
    // A run through dot 340 from 336 takes the last four dots at once.
    if (ppu.dot == 336 && run - done == 4 && ppu_fetch_runs_allowed(false) && ppu_line_end_tail()) done = run;
    line_end_class_dots(run - done);
    return run;
}

}  // namespace

// Whole dots of the line-end class, up to `dots` and through dot 340 at
// most, as the two half-dot steps would run them (the class holds over that
// range until a register access drops it). A general class that the
// first-half step would turn into the line-end class turns here. Where the
// board lets tiles run, the whole sprite slots and prefetch tiles go eight
// dots at a time and dots 337-340 at once, and the dots around them step,
// so a run lands anywhere.
uint32_t ppu_line_end_class_run(uint32_t dots) {
    if (ppu_force_general_path || ppu.dot < 256 || ppu.dot > 339) return 0;
    return line_end_class_run_from(dots);
}

// Reached only from the dormant native-interval flushes: advances whole
// dots through the ordinary steps (phase kinds 0 and 1 start on a second half).
void ppu_catch_up(uint32_t cpu_cycles, unsigned phase_kind) {
    if (cpu_cycles == 0) return;
    ppu_counters.interval_calls += 1;
    const bool second_first = phase_kind <= 1;
    for (uint64_t dot = 0; dot < uint64_t(cpu_cycles) * 3; ++dot) {
        if (second_first) {
            ppu_second_half_dot();
            ppu_first_half_dot();
        } else {
            ppu_first_half_dot();
            ppu_second_half_dot();
        }
    }
}

uint32_t ppu_interval_limit() {
    if (ppu_fast_class == ppu_class_idle)
        return ppu.dot < ppu_idle_end_column_dot ? (ppu_idle_last_dot + 1 - ppu.dot) / 3 : 0;
    if (mmc3_a12_low_with_bg_high()) return 0;
    if (ppu_fast_class == ppu_class_render) return ppu.dot <= 248 ? (249u - ppu.dot) / 3 : 0;
    return 0;
}

void ppu_enter_line_end_class() {
    if (!ppu_force_general_path && ppu_fast_class == ppu_class_general && ppu.dot == 256 && line_end_settled(256, 339))
        ppu_fast_class = ppu_class_line_end;
}

bool ppu_render_columns_by_dot() {
    return !ppu_force_general_path && ppu_fast_class == ppu_class_render && !mmc3_with_bg_high();
}

bool ppu_render_columns_follow_dots() { return !mmc3_with_bg_high(); }

int ppu_interval_class() {
    if (ppu_fast_class == ppu_class_idle) return ppu.dot < ppu_idle_end_column_dot ? 6 : 3;
    if (mmc3_a12_low_with_bg_high()) return 4;
    switch (ppu_fast_class) {
    case ppu_class_render: return ppu.dot < 247 ? 6 : 5;
    case ppu_class_blank: return 0;
    case ppu_class_general:
    case ppu_class_line_end: return 1;
    default: return 2;
    }
}

void ppu_hr_report() {
    const PpuCounters& c = ppu_counters;
    report_counts("HR_ppu_frame", {{"calls", 0}, {"dots", 0}, {"rows", 0}});
    report_counts("HR_ppu_fullclock_dots", {{"unknown", c.class_dots[ppu_class_unclassified]},
                                            {"blank", c.class_dots[ppu_class_blank]},
                                            {"general", c.class_dots[ppu_class_general]},
                                            {"render", c.class_dots[ppu_class_render]},
                                            {"idle", c.class_dots[ppu_class_idle]},
                                            {"render_ge253", c.render_ge253},
                                            {"tail_calls", c.tail_calls},
                                            {"tail_dots", c.tail_dots}});
    report_counts("HR_ppu_interval_dots", {{"calls", c.interval_calls},
                                           {"idle_bulk", c.idle_bulk},
                                           {"raster_span", c.raster_span},
                                           {"raster_tiles", c.raster_tiles},
                                           {"sprite_span", c.sprite_span},
                                           {"short", c.short_runs},
                                           {"sprite_dots_ctr", c.span_dots}});
}
