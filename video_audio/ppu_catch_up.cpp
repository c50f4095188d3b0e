// Catching the picture unit up by many half-dots in one call. The render
// and line-end classes run their own steps dot after dot without asking
// for the class again. Where a blanking or vertical-blank class has
// settled, one dot's step leaves every latch as it found it: only the dot
// count, the I/O decay clock, the sprite X counters and the picture
// position move. Such runs advance in bulk, arithmetically; everything else
// (and the first dot of each run, which proves it settled) goes through the
// ordinary half-dot steps, so the record, picture, counters and board calls
// are those stepping leaves.
#include <algorithm>
#include <cstring>

#include "records/picture_fill.h"
#include "video_audio/ppu_steps.h"

namespace {

// A run of dots through which the current class repeats one step whose
// only dot-dependent effects follow the dot's place on the line. On a
// visible line (picture) the backdrop goes into the background mask for
// dots 1-256 and pixels leave for dots 4-259; where the sprite unit runs
// (sprites) the X counters count down through dot 256 and clear at 339.
// Dots are counted as the first half-dot leaves them.
struct UniformRun {
    uint16_t first;
    uint16_t last;
    bool picture;
    bool sprites;
};

// Blanking on a visible line: backdrop pixels out, then the OAM reads of
// the sprite fetch dots (with the sprite 0 copy up to 320, which the first
// dot settles). The pre-render line's dot 1 clears the flags.
constexpr UniformRun visible_blank_runs[] = {{1, 256, true, true}, {257, 340, true, true}};
constexpr UniformRun prerender_blank_runs[] = {{2, 256, false, true}, {257, 340, false, true}};
// Where the sprite fetch dots' OAM read and sprite 0 copy find their
// latches holding what they would put there, as every blanked line after
// the first leaves them, those dots leave all as the dots before them do:
// one run to the line's end.
constexpr UniformRun visible_blank_line = {1, 340, true, true};
constexpr UniformRun prerender_blank_line = {2, 340, false, true};

bool oam_reads_settled() {
    return ppu.oam_buffer_in == ppu.oam[ppu.oam_addr] && ppu.cur_has_s0 == ppu.next_has_s0;
}

// Between the line events of dots 1 and 340 nothing depends on the dot.
constexpr UniformRun quiet_blank_run = {2, 339, false, false};
// The idle class holds through dot 336 and reclassifies past it.
constexpr UniformRun idle_run = {ppu_idle_first_dot, ppu_idle_last_dot, false, false};

// A bulk run pays for a latch comparison and a stepped dot; shorter runs step.
constexpr uint32_t min_bulk_dots = 3;

bool find_uniform_run(UniformRun& run) {
    const unsigned next = ppu.dot + 1u;
    auto pick = [&](const UniformRun& candidate) {
        if (next < candidate.first || next > candidate.last) return false;
        run = candidate;
        return true;
    };
    if (ppu_fast_class == ppu_class_idle) return pick(idle_run);
    if (ppu_visible_line()) {
        if (oam_reads_settled() && pick(visible_blank_line)) return true;
        for (const UniformRun& candidate : visible_blank_runs)
            if (pick(candidate)) return true;
        return false;
    }
    if (ppu_prerender()) {
        if (oam_reads_settled() && pick(prerender_blank_line)) return true;
        for (const UniformRun& candidate : prerender_blank_runs)
            if (pick(candidate)) return true;
        return false;
    }
    return pick(quiet_blank_run);
}

// The latches a settled dot must leave unchanged: the record before OAM
// less the dot count, the I/O latch with its decay clock, and the sprite X
// counters, which the bulk advance moves itself.
struct SettledLatches {
    uint8_t bytes[offsetof(PpuState, oam)];
};
constexpr size_t dot_begin = offsetof(PpuState, dot);
constexpr size_t dot_end = dot_begin + sizeof(PpuState::dot);
constexpr size_t io_begin = offsetof(PpuState, io_bus);
constexpr size_t io_end = offsetof(PpuState, read_buffer);
constexpr size_t spr_x_begin = offsetof(PpuState, spr_x);
constexpr size_t spr_x_end = spr_x_begin + sizeof(PpuState::spr_x);
static_assert(dot_end <= io_begin && io_end <= spr_x_begin);

bool same_settled_latches(const SettledLatches& before) {
    const uint8_t* now = reinterpret_cast<const uint8_t*>(&ppu);
    const uint8_t* then = before.bytes;
    return std::memcmp(now, then, dot_begin) == 0 &&
           std::memcmp(now + dot_end, then + dot_end, io_begin - dot_end) == 0 &&
           std::memcmp(now + io_end, then + io_end, spr_x_begin - io_end) == 0 &&
           std::memcmp(now + spr_x_end, then + spr_x_end, sizeof before.bytes - spr_x_end) == 0;
}

}  // namespace

// The clock moves while the latch holds a bit, and each deadline reached
// drops its bits and finds the next one.
void ppu_io_decay_advance(uint64_t steps) {
    while (steps != 0 && ppu.io_bus != 0) {
        const uint64_t to_deadline = ppu.io_decay_next - ppu.io_decay_clock;
        if (to_deadline == 0 || to_deadline > steps) {
            ppu.io_decay_clock += steps;
            return;
        }
        ppu.io_decay_clock += to_deadline;
        steps -= to_deadline;
        ppu_io_decay_slow();
    }
}

namespace {

// The dots whose pixels leave the colour pipeline on a visible line.
constexpr unsigned first_pixel_dot = 4;
constexpr unsigned last_pixel_dot = 259;

// Boards that watch the PPU bus see the unchanging address once a dot,
// which tells one that takes A12 edges alone nothing once it has seen that
// level; one that only notes A12 hears it after the run.
void tell_settled_address(uint32_t dots) {
    const uint16_t address = uint16_t(ppu.vbus & 0x3FFF);
    if (cart.watches_ppu_bus && !board_watch_only_notes_a12() && board_a12_level_seen() != int((address >> 12) & 1)) {
        for (uint32_t i = 0; i < dots; ++i) board_ppu_addr_watch(address);
    }
}

// `dots` more dots of a settled run that the stepped dot just proved.
void advance_settled(uint32_t dots, const UniformRun& run) {
    const unsigned first_dot = ppu.dot + 1u;
    tell_settled_address(dots);
    const unsigned last_dot = first_dot + dots - 1;
    if (run.picture) {
        const unsigned row = ppu.scanline * unsigned(ppu_screen_width);
        if (first_dot <= 256)
            std::fill_n(ppu_bg_mask.opaque + row + first_dot - 1, std::min(last_dot, 256u) - first_dot + 1, uint8_t(0));
        const unsigned from = std::max(first_dot, first_pixel_dot);
        const unsigned to = std::min(last_dot, last_pixel_dot);
        if (from <= to) {
            const uint16_t pixel = ppu_output_pixel_value();
            fill_picture_values(ppu_picture.pixels + row + from - 4, to - from + 1, pixel);
            if (cyc_background.enabled) [[unlikely]]
                cyc_background_fill(row + from - 4, to - from + 1, uint8_t(pixel >> 6), ppu.greyscale);
        }
    }
    if (run.sprites) {
        if (first_dot <= 256) ppu_count_down_sprite_x(std::min(last_dot, 256u) - first_dot + 1);
        if (first_dot <= 339 && last_dot >= 339) std::memset(ppu.spr_x, 0, sizeof ppu.spr_x);
    }
    ppu_io_decay_advance(dots);
    if (clock_bus.zapper.port) clock_bus.zapper.dot_clock += dots;
    ppu_counters.class_dots[ppu_fast_class] += dots;
    ppu.dot = uint16_t(ppu.dot + dots);
}

// Read strobes go to the board each dot; one that hears them all has
// nothing new to hear while the strobe stays down after it heard it fall.
bool strobe_needs_no_step() { return !ppu_board_wants_read_strobe() || board_heard_read_strobe_fall(); }

// The classes whose settled dots run in bulk: blanking, the idle class, and
// the general class of the vertical blank that a board hearing every read
// strobe keeps out of the idle class (no access in flight: its pipeline
// runs outside the record).
bool settles(uint8_t run_class) {
    if (run_class == ppu_class_blank || run_class == ppu_class_idle) return true;
    return run_class == ppu_class_general && board_hears_read_strobes() && !ppu_render_line() && ppu_interface_idle;
}

// Steps one dot; true when it left every settled latch as it found them.
bool stepped_dot_settled() {
    SettledLatches before;
    std::memcpy(before.bytes, &ppu, sizeof before.bytes);
    // The background layer's colour pipeline settles on its own.
    uint8_t layer_colour[4];
    std::memcpy(layer_colour, cyc_background.colour, sizeof layer_colour);
    ppu_first_half_dot();
    ppu_second_half_dot();
    return same_settled_latches(before) && std::memcmp(layer_colour, cyc_background.colour, sizeof layer_colour) == 0;
}

// An NTSC vertical-blank line with rendering on and nothing in flight steps
// every dot as the idle class does; the general class that takes dots
// 337-340 and the next line's 0-7 adds only its classification and the line
// events. So runs go on in bulk through the line turns where no event
// falls: on line 240 up to its dot 340 (the turn after it raises the flag),
// and from line 241's dot 1 (the frame's end) up to line 260's dot 339
// (its dot 340 flips the frame's parity). The idle class holds from dot 8
// through 336, and a first half-dot counts in the class it starts from.
uint8_t quiet_vblank_class(unsigned dot) {
    return dot >= ppu_idle_first_dot && dot <= ppu_idle_last_dot ? ppu_class_idle : ppu_class_general;
}

constexpr uint32_t frame_position(unsigned line, unsigned dot) { return line * uint32_t(ppu_dots_per_line) + dot; }

// Dots from here to the end of the quiet stretch the PPU stands in.
uint32_t quiet_vblank_room() {
    const uint32_t at = ppu_frame_position();
    if (ppu.scanline == 240) return frame_position(240, ppu_last_dot) - at;
    const uint32_t last = frame_position(260, ppu_last_dot - 1);
    return at >= frame_position(241, 1) && at < last ? last - at : 0;
}

void advance_quiet_vblank(uint32_t dots) {
    tell_settled_address(dots);
    ppu_io_decay_advance(dots);
    if (clock_bus.zapper.port) clock_bus.zapper.dot_clock += dots;
    while (dots != 0) {
        if (ppu.dot == ppu_last_dot) {
            ppu_advance_line();
            ppu_counters.class_dots[ppu_class_general] += 1;
            dots -= 1;
            continue;
        }
        const uint32_t run = std::min<uint32_t>(dots, ppu_last_dot - ppu.dot);
        // The dots the run starts its first halves from, and those of them in the idle class.
        const unsigned from = std::max(unsigned(ppu.dot), ppu_idle_first_dot);
        const unsigned to = std::min(ppu.dot + run - 1, ppu_idle_last_dot);
        const uint32_t idle = from <= to ? to - from + 1 : 0;
        ppu_counters.class_dots[ppu_class_idle] += idle;
        ppu_counters.class_dots[ppu_class_general] += run - idle;
        ppu.dot = uint16_t(ppu.dot + run);
        dots -= run;
    }
    ppu_fast_class = quiet_vblank_class(ppu.dot);
}

uint32_t run_quiet_vblank(uint32_t dots) {
    if (ppu_fast_class != ppu_class_idle && ppu_fast_class != ppu_class_general) return 0;
    if (dots < min_bulk_dots || !ppu_rendering() || !ppu_vblank_at_rest() || quiet_vblank_room() < min_bulk_dots)
        return 0;
    if (!stepped_dot_settled() || ppu_fast_class != quiet_vblank_class(ppu.dot)) return 1;
    const uint32_t bulk = std::min(dots - 1, quiet_vblank_room());
    advance_quiet_vblank(bulk);
    return 1 + bulk;
}

// Up to `dots` whole dots (first half next); returns how many it ran, 0
// when nothing here applies and the caller steps.
uint32_t run_settled_dots(uint32_t dots) {
    const uint8_t run_class = ppu_fast_class;
    if (ppu_force_general_path) return 0;
    if (const uint32_t done = run_quiet_vblank(dots)) return done;
    if (!settles(run_class)) return 0;
    if (!strobe_needs_no_step()) return 0;
    // PAL's refresh lines take the blank test again every dot.
    if (run_class == ppu_class_blank && ppu_is_pal() && ppu.scanline >= 264) return 0;
    UniformRun run;
    if (dots < min_bulk_dots || !find_uniform_run(run) || uint32_t(run.last - ppu.dot) < min_bulk_dots) return 0;
    // The Zapper senses every pixel as it leaves; the bulk starts a dot on.
    if (run.picture && clock_bus.zapper.port && ppu.dot + 2u <= last_pixel_dot) return 0;

    if (!stepped_dot_settled() || ppu_fast_class != run_class || !strobe_needs_no_step()) return 1;
    const uint32_t bulk = std::min<uint32_t>(dots - 1, run.last - ppu.dot);
    advance_settled(bulk, run);
    return 1 + bulk;
}

}  // namespace

void ppu_run_half_dots(uint32_t halves, bool first_half_next) {
    if (halves == 0) return;
    if (!first_half_next) {
        if (!ppu_line_edge_second_half()) ppu_second_half_dot();
        --halves;
    }
    uint32_t dots = halves / 2;
    while (dots != 0) {
        uint32_t done = ppu_render_class_run(dots);
        if (done == 0) done = ppu_line_end_class_run(dots);
        if (done == 0) done = ppu_line_edges_run(dots);
        if (done == 0) done = run_settled_dots(dots);
        if (done != 0) {
            dots -= done;
            continue;
        }
        ppu_first_half_dot();
        ppu_second_half_dot();
        --dots;
    }
    if ((halves & 1) && !ppu_line_edge_first_half()) ppu_first_half_dot();
    ppu_tell_watch_after_run();
}
