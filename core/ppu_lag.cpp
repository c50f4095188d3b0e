#include "core/ppu_lag.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "cartridge/board.h"
#include "core/clock.h"
#include "core/perf_counters.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"
#include "records/frame_signals.h"
#include "records/ntsc_schedule.h"
#include "video_audio/ppu.h"
#include "video_audio/ppu_a12_prediction.h"
#include "video_audio/ppu_oam_copy.h"
#include "video_audio/ppu_read_prediction.h"
#include "video_audio/ppu_status_prediction.h"

PpuLag ppu_lag;
bool ppu_lag_forbidden;
PpuLagRun ppu_lag_runs[ppu_lag_run_capacity];
uint32_t ppu_lag_cell_offsets[ppu_lag_cell_capacity];
uint64_t* ppu_lag_cell_sites[ppu_lag_cell_capacity];
PpuLagCellTurns ppu_lag_cell_turns[ppu_lag_cell_capacity];
PpuLagRead ppu_lag_read_log[ppu_lag_read_capacity];

namespace {

// One DMA's writes: the lag is paid at the DMA's end.
constexpr uint32_t write_capacity = 256;
struct DeferredWrite {
    uint32_t offset;  // owed half-dots from the lag's start
    uint8_t value;
};
DeferredWrite write_log[write_capacity];

constexpr uint32_t dots_per_line = 341;
constexpr uint32_t ntsc_lines = 262;
constexpr uint32_t dots_per_frame = dots_per_line * ntsc_lines;
// The PPU is stepped at its ticks from eleven dots before an event line
// starts until six dots into it: the odd frame's skipped dot and the flag
// pipelines settle well inside that.
constexpr uint32_t zone_lead_dots = 11;
constexpr uint32_t zone_dots = zone_lead_dots + 6;

// Whole dots through which a board that hears every read strobe may hear
// it late: where it heard the strobe fall and the PPU reads nothing, or
// while the PPU renders and the strobe follows the dots, short of the line
// start that may change the board's IRQ line (the catch-up replays the
// fetches to the board, and its CPU cycles are told the strobe's level).
// Other boards leave strobe_follows_dots as the lag's opening cleared it,
// and their lags ask this at each start: they leave at once.
uint32_t read_strobe_quiet_dots() {
    if (!board_hears_read_strobes()) return UINT32_MAX;
    ppu_lag.strobe_follows_dots = 0;
    if (board_heard_read_strobe_fall())
        if (const uint32_t dots = ppu_read_free_dots()) return dots;
    const uint32_t dots = ppu_patterned_read_dots();
    if (dots == 0) return 0;
    ppu_lag.strobe_follows_dots = 1;
    return std::min(dots, ppu_dots_before_line_start(board_line_starts_before_irq_change()));
}

// Whole dots the board lets the PPU lag from here: none while an MMC1's A12
// switches its banks, else as long as its read strobes allow.
uint32_t board_quiet_dots() { return board_a12_switches_banks() ? 0 : read_strobe_quiet_dots(); }

// Half-dots from the PPU's position until it enters the stepped zone of
// the next event line (the vertical blank's start, the pre-render line's
// flag clear, the mark line) or reaches what the board must see stepped
// (`board_dots` away); 0 inside a zone or while a flag change is in flight.
uint32_t horizon_halves(uint32_t board_dots) {
    if (ppu.read2002 | ppu.vblank_pending | ppu.vset) return 0;
    const uint32_t position = uint32_t(ppu.scanline) * dots_per_line + ppu.dot;
    if (position >= dots_per_frame) return 0;
    uint32_t nearest = std::min(dots_per_frame, board_dots);
    const auto consider = [&](uint32_t line) {
        const uint32_t zone_start = (line * dots_per_line + dots_per_frame - zone_lead_dots) % dots_per_frame;
        const uint32_t since = (position + dots_per_frame - zone_start) % dots_per_frame;
        nearest = since < zone_dots ? 0 : std::min(nearest, dots_per_frame - since);
    };
    consider(241);
    if (nearest) consider(ppu_ntsc_prerender_line);
    if (nearest && mark_line >= 0 && uint32_t(mark_line) < ntsc_lines) consider(uint32_t(mark_line));
    // A board that counts A12 edges takes each that can count at the CPU
    // cycle it falls in: the PPU steps through them.
    if (const int level = board_a12_level_seen(); nearest && level >= 0)
        nearest = std::min(nearest, ppu_a12_quiet_dots(unsigned(level)));
    return nearest > 2 ? 2 * nearest - 4 : 0;
}

// The fast-path tail that ppu_fast_cpu_cycle counts at tick 1.
void count_tails(uint64_t cycles) {
    static constexpr unsigned tail_dots[4] = {ntsc_first_halves_from(1, 0), ntsc_first_halves_from(1, 1),
                                              ntsc_first_halves_from(1, 2), ntsc_first_halves_from(1, 3)};
    ppu_counters.tail_calls += cycles;
    ppu_counters.tail_dots += cycles * tail_dots[clock_bus.hw.align & 3];
}

struct Catchup {
    uint32_t done = 0;
    bool first_next;

    void run_to(uint32_t offset) {
        const uint32_t halves = offset - done;
        if (halves == 0) return;
        ppu_run_half_dots(halves, first_next);
        ran_to(offset);
    }
    // The PPU has run on to offset by other means.
    void ran_to(uint32_t offset) {
        if ((offset - done) & 1) first_next = !first_next;
        done = offset;
    }
    // First half-dots (dot advances) between here and offset.
    uint32_t dots_until(uint32_t offset) const {
        const uint32_t halves = offset - done;
        return first_next ? (halves + 1) / 2 : halves / 2;
    }
    // The first offset where the PPU stands more than `dots` dots on.
    uint32_t end_of_dot(uint32_t dots) const { return done + 2 * dots + (first_next ? 1 : 2); }
    // Whether the half-dot at offset (not before here) is a first half.
    bool first_next_at(uint32_t offset) const { return first_next != ((offset - done) & 1); }
    // First half-dots between the earlier offset and here.
    uint32_t first_halves_since(uint32_t offset) const {
        const uint32_t halves = done - offset;
        return first_next_at(offset) ? (halves + 1) / 2 : halves / 2;
    }
};

// The next tick-1 point the catch-up has not counted: the `taken`-th of
// run `run`.
struct Points {
    uint32_t run = 0, taken = 0;

    bool done() const { return run == ppu_lag.runs; }
    uint32_t offset() const { return (ppu_lag_runs[run].first & ~ppu_lag_no_tail) + taken * ntsc_half_dots_per_cycle; }
    bool takes_tail() const { return (ppu_lag_runs[run].first & ppu_lag_no_tail) == 0; }
    void advance() {
        if (++taken == ppu_lag_runs[run].count) {
            ++run;
            taken = 0;
        }
    }
    // Passes every point before `bound` up to the first that takes no
    // tail; returns how many it passed.
    uint32_t pass_below(uint32_t bound) {
        uint32_t passed = 0;
        for (; run < ppu_lag.runs; ++run, taken = 0) {
            const PpuLagRun& points = ppu_lag_runs[run];
            // A point that takes no tail compares as far away.
            if (points.first + taken * ntsc_half_dots_per_cycle >= bound) break;
            // Here bound > first; bound may be the largest offset.
            const uint32_t below = (bound - 1 - points.first) / ntsc_half_dots_per_cycle + 1;
            if (below < points.count) {
                passed += below - taken;
                taken = below;
                break;
            }
            passed += points.count - taken;
        }
        return passed;
    }
};

// Points k in [from, to) of a turns entry with k % cycles == i.
uint64_t turn_points(uint32_t from, uint32_t to, uint32_t i, uint32_t cycles) {
    const auto below = [&](uint32_t k) { return (k + cycles - 1 - i) / cycles; };
    return below(to) - below(from);
}

// The next logged point with bus-site cells that the catch-up has not
// counted. Such points are tick-1 points too, so they come in order; the
// points of a turns entry are consecutive cycles' (`taken` of them
// counted).
struct Cells {
    uint32_t next = 0;
    uint32_t turn_entry = 0;  // the turns entry of `next`, when it is one
    uint32_t taken = 0;

    // Points of the turns entry before `bound`, from its first on.
    static uint32_t turn_points_below(uint32_t first, uint32_t bound, uint32_t total) {
        if (bound <= first) return 0;
        return uint32_t(std::min<uint64_t>(total, (uint64_t(bound) - first - 1) / ntsc_half_dots_per_cycle + 1));
    }
    void finish_entry(const PpuLagCellTurns* entry) {
        turn_entry += entry != nullptr;
        taken = 0;
        ++next;
    }

    // The cells of the point at `at`, if it has any, taken.
    [[gnu::always_inline]] uint64_t* take_at(uint32_t at) {
        if (next == ppu_lag.cells) return nullptr;
        const uint32_t first = ppu_lag_cell_offsets[next];
        if (uint64_t* sites = ppu_lag_cell_sites[next]) [[likely]] {
            if (first != at) return nullptr;
            finish_entry(nullptr);
            return sites;
        }
        if (first + taken * ntsc_half_dots_per_cycle != at) return nullptr;
        const PpuLagCellTurns& entry = ppu_lag_cell_turns[turn_entry];
        uint64_t* sites = entry.sites[taken % entry.cycles];
        if (++taken == entry.cycles * entry.turns) finish_entry(&entry);
        return sites;
    }
    // Counts the single points from `point` on, before `end` and before
    // offset `bound`, in `column`; returns the first point not counted.
    // Offsets grow, so four at a time need only the fourth's compared.
    [[gnu::always_inline]] static uint32_t count_singles_below(uint32_t point, uint32_t end, uint32_t bound,
                                                               int column) {
        for (; point + 4 <= end && ppu_lag_cell_offsets[point + 3] < bound; point += 4) {
            ppu_lag_cell_sites[point][column] += 1;
            ppu_lag_cell_sites[point + 1][column] += 1;
            ppu_lag_cell_sites[point + 2][column] += 1;
            ppu_lag_cell_sites[point + 3][column] += 1;
        }
        for (; point < end && ppu_lag_cell_offsets[point] < bound; ++point) ppu_lag_cell_sites[point][column] += 1;
        return point;
    }
    // Counts the cells of every point before `bound`: before `near_end`
    // in near_column, else in far_column.
    // Single points are most of them: up to the next turns entry they count
    // in two tight loops that stay inline in the catch-up, the turns out of it.
    [[gnu::always_inline]] void count_below(uint32_t bound, uint32_t near_end, int near_column, int far_column) {
        if (next == ppu_lag.cells) return;
        const uint32_t near_bound = std::min(near_end, bound);
        for (;;) {
            const bool before_turns = turn_entry < ppu_lag.turn_entries;
            const uint32_t singles_end = before_turns ? ppu_lag_cell_turns[turn_entry].cell : ppu_lag.cells;
            const uint32_t near = count_singles_below(next, singles_end, near_bound, near_column);
            const uint32_t point = count_singles_below(near, singles_end, bound, far_column);
            next = point;
            if (point < singles_end || !before_turns) return;
            if (!count_turns_below(ppu_lag_cell_offsets[point], bound, near_end, near_column, far_column)) return;
        }
    }
    // The same for the turns entry `next`, whose first point is at `first`;
    // answers whether all its points were counted.
    [[gnu::noinline]] bool count_turns_below(uint32_t first, uint32_t bound, uint32_t near_end, int near_column,
                                             int far_column) {
        const PpuLagCellTurns& entry = ppu_lag_cell_turns[turn_entry];
        const uint32_t total = entry.cycles * entry.turns;
        const uint32_t end = turn_points_below(first, bound, total);
        if (end <= taken) return false;
        const uint32_t near = std::clamp(turn_points_below(first, near_end, total), taken, end);
        for (uint32_t i = 0; i < entry.cycles; ++i) {
            if (uint64_t* sites = entry.sites[i]) {
                sites[near_column] += turn_points(taken, near, i, entry.cycles);
                sites[far_column] += turn_points(near, end, i, entry.cycles);
            }
        }
        if (end < total) {
            taken = end;
            return false;
        }
        finish_entry(&entry);
        return true;
    }
};

// Answered reads whose turns a poll loop logged in one step
// (ppu_lag_repeat_turn): reads first to last, and everything logged from
// one of them to the next, repeat shifted by a turn's half-dots.
struct TurnGroup {
    uint32_t first_read, last_read;
    uint32_t runs, cells;  // what each turn logged
};
constexpr uint32_t turn_group_capacity = ppu_lag_read_capacity / 2;
TurnGroup turn_groups[turn_group_capacity];
uint32_t turn_group_count;

// The group holding read `read`, if any; reads are asked in order, so the
// search goes on from the last group found.
const TurnGroup* group_of(uint32_t read, uint32_t& cursor) {
    while (cursor < turn_group_count && turn_groups[cursor].last_read < read) ++cursor;
    return cursor < turn_group_count && turn_groups[cursor].first_read <= read ? &turn_groups[cursor] : nullptr;
}

// An answered read that the catch-up ran through without stopping, whose
// record changes wait for the next stop (ppu_settle_status_read).
bool absorbed_pending;
uint32_t absorbed_end;

void settle_absorbed(const Catchup& at) {
    if (!absorbed_pending) return;
    absorbed_pending = false;
    ppu_settle_status_read(ppu_lag.status_value, at.first_halves_since(absorbed_end));
}

// The report's columns of the unclassified and blank classes (ppu_interval_class).
constexpr int unknown_column = 2, blank_column = 0;

// Moves `dots` first half-dots counted in class `from` to the general class.
void count_as_general(uint8_t from, uint64_t dots) {
    ppu_counters.class_dots[from] -= dots;
    ppu_counters.class_dots[ppu_class_general] += dots;
}

// Whether the catch-up may run through answered read `read` of a render,
// idle, line-end or general run (`klass`) standing at `dot`, whose next
// logged point is `next`: the read and the begin step after it (logged at
// `next`, past tick 7) fall on dots of that class, up to `last_dot`, where
// the read only makes the PPU classify again. In the render and idle
// classes that costs the class the read's first first half-dot and, when
// the first half-dot after the read comes before its class is restored,
// that one too. That half-dot finds the render class again where it leaves
// the PPU on dot 252 at most; the idle class comes back wherever rendering
// is on (off, the blank class would take over). The line end counts every
// dot as general either way, and its class holds into the next line's
// first dots. Where the general class holds, the classification after the
// read finds it again (the render class cannot start there, the blank class
// not while rendering), so its dots count as they would. The begin step
// finds the class unknown when no half-dot ran after the read.
// A line-end run also takes reads on the render class's edges (RenderEdges).
// One that starts before `render_end`, in the render class's last dots,
// after which the render class does not come back (render_back): the
// read's first first half-dot runs as general if it leaves the PPU on dot
// 253 at most, and so does the half-dot after the read if it leaves it on
// 253; and the step from dot 253, which the catch-up ran in the render
// class (counted apart, render_ge253), runs in the general class and counts
// as a general dot. One whose begin step stands in the next line's render
// class (from `next_render_start`): there the render class's rule holds for
// the half-dots from the class's start on, and before it the general class
// comes back after the read as it would have been.
struct RenderEdges {
    uint32_t render_end = 0;
    uint32_t next_render_start = UINT32_MAX;
};

bool absorb_read(const PpuLagRead& read, const Points& next, Cells& cells, const Catchup& at, unsigned dot,
                 uint8_t klass, int last_dot, const RenderEdges& edges = {}) {
    if (!ppu_lag.status_absorbable || next.done() || next.takes_tail() || next.offset() < read.end ||
        next.offset() > read.end + 1)
        return false;
    const unsigned later = dot + at.dots_until(next.offset());
    // Up to the next line's dot 246, where the render class's near column ends.
    constexpr unsigned next_line_near_last_dot = ppu_last_dot + 1 + 246;
    const bool into_render = next.offset() >= edges.next_render_start && later <= next_line_near_last_dot;
    if (later > unsigned(last_dot) && !into_render) return false;
    const unsigned end_dot = dot + at.dots_until(read.end);
    const bool first_half_after = at.first_next_at(read.end);
    const bool render_back = end_dot + first_half_after <= 252;
    const bool render = klass == ppu_class_render;
    if (render && !render_back) return false;
    int column = 1;
    if (render || klass == ppu_class_idle) {
        count_as_general(klass, first_half_after ? 2 : 1);
        column = render ? (later >= 247 ? 5 : 6) : (later >= ppu_idle_end_column_dot ? 3 : 6);
    } else if (read.start < edges.render_end) {
        if (render_back) return false;
        count_as_general(ppu_class_render,
                         (dot + at.dots_until(read.start) <= 252) + (first_half_after && end_dot == 252));
        ppu_counters.class_dots[ppu_class_general] += 1;
        ppu_counters.render_ge253 -= 1;
    } else if (into_render) {
        count_as_general(ppu_class_render, (read.start >= edges.next_render_start) +
                                               (first_half_after && read.end >= edges.next_render_start));
        column = 6;
    }
    if (uint64_t* sites = cells.take_at(next.offset())) sites[next.offset() > read.end ? column : unknown_column] += 1;
    absorbed_pending = true;
    absorbed_end = read.end;
    ppu_lag.absorbed_reads += 1;
    return true;
}

// Called after a render, idle or line-end run absorbed read `read - 1`,
// whose begin step was the last point passed. When the read before it
// belongs to the same group of repeated turns, each later turn of the group
// logs what the turn between the two reads did, shifted: the turns whose
// begin step after the read falls before near_end (so every point of theirs
// counts in near_column) are counted at once, as absorbing them one by one
// would count them.
[[gnu::always_inline]] inline void absorb_repeated_turns(Points& next, Cells& cells, const Catchup& at, uint32_t& read,
                                                         uint32_t& tails, uint32_t near_end, int near_column,
                                                         uint8_t klass, uint32_t& group_cursor) {
    if (read < 2 || next.taken != 0 || cells.taken != 0 || next.done()) return;
    const TurnGroup* group = group_of(read - 2, group_cursor);
    if (!group || read - 1 > group->last_read) return;
    const PpuLagRead& last = ppu_lag_read_log[read - 1];
    const uint32_t halves = last.end - ppu_lag_read_log[read - 2].end;
    const uint32_t absorbed = ppu_lag_runs[next.run - 1].first & ~ppu_lag_no_tail;
    if (near_end <= absorbed + halves) return;
    const uint32_t turns = std::min(group->last_read - (read - 1), (near_end - 1 - absorbed) / halves);
    if (turns == 0) return;
    // The turn between the two reads: its begin step's run holds that point
    // alone (the point after an access opens a run of its own), and every
    // point of the runs after it takes a tail.
    uint32_t turn_tails = 0;
    for (uint32_t run = next.run - group->runs; run + 1 < next.run; ++run) turn_tails += ppu_lag_runs[run].count;
    // The begin step after the read counts its cells as unknown when no
    // half-dot ran between them; every other cell of the turn is near.
    for (uint32_t cell = cells.next - group->cells; cell < cells.next; ++cell) {
        const bool unknown = ppu_lag_cell_offsets[cell] == absorbed && absorbed == last.end;
        ppu_lag_cell_sites[cell][unknown ? unknown_column : near_column] += turns;
    }
    // Each read costs the render or idle class one first half-dot, or two
    // when a first half follows it; turns are whole cycles, an even number
    // of half-dots, so every read of the group finds the same half next.
    // The line end counts every dot as general either way.
    if (klass != ppu_class_line_end) count_as_general(klass, turns * (at.first_next_at(last.end) ? 2 : 1));
    tails += turns * turn_tails;
    next.run += turns * group->runs;
    cells.next += turns * group->cells;
    read += turns;
    absorbed_end = ppu_lag_read_log[read - 1].end;
    ppu_lag.absorbed_reads += turns;
}

uint32_t read_start(uint32_t read) { return read < ppu_lag.reads ? ppu_lag_read_log[read].start : ~uint32_t(0); }
uint32_t write_offset(uint32_t write) { return write < ppu_lag.writes ? write_log[write].offset : ~uint32_t(0); }

// The points of a visible line the render class leaves on its dot 253, or
// earlier at a read in its last dots that ends it (absorb_read), where
// nothing else but the PPU's own steps comes before them: the general
// class follows up to dot 256 and the line-end class from there into the
// next line's dot 7 (rendering settled, which only an access changes), all
// in the general column and without tails. Answered reads pass where the
// point after them lies in the line-end class's reach, a poll loop's
// repeated turns at once.
void count_through_line_end(Points& next, Cells& cells, const Catchup& at, uint32_t& read, unsigned dot,
                            uint32_t& group_cursor) {
    constexpr int next_line_dot_7 = ppu_last_dot + 1 + 7;
    // A read that starts by the render class's last first half-dot (to dot
    // 254) may end the class early (absorb_read); the reads after that find
    // the general class to dot 256 and then the line-end class, whose dots
    // count as general either way. The next line, where visible, renders
    // from its dot 8 on, where this count ends.
    const uint32_t end = at.end_of_dot(unsigned(next_line_dot_7) - dot);
    const bool next_line_visible = ppu.scanline + 1u < unsigned(ppu_screen_height);
    RenderEdges edges{at.end_of_dot(253 - dot), next_line_visible ? end : UINT32_MAX};
    uint32_t limit = read_start(read);
    uint32_t no_tails = 0;
    for (;;) {
        const uint32_t bound = std::min(limit, end);
        next.pass_below(bound);
        cells.count_below(bound, bound, 1, 1);
        if (next.done() || next.offset() < limit ||
            !absorb_read(ppu_lag_read_log[read], next, cells, at, dot, ppu_class_line_end, next_line_dot_7, edges))
            return;
        // Only the first read ends the render class; the reads after it
        // find the general class.
        if (ppu_lag_read_log[read].start < edges.render_end) edges.render_end = 0;
        next.advance();
        ++read;
        absorb_repeated_turns(next, cells, at, read, no_tails, end, 1, ppu_class_line_end, group_cursor);
        limit = read_start(read);
    }
}

// Counts the logged point `next`, where the PPU now stands, and every later
// one whose class is already certain: the blank class holds until a
// register access (the next answered one is `read`), and so does the blank
// class that follows a $2007 access's pipeline with rendering off; the
// render class until dot 253 (its last first half-dot, to 253, keeps the
// class) and the classes after it to the next line's dot 7
// (count_through_line_end), the idle class until dot 336 on the boards that
// may lag, and the line-end class until dot 340 and the general class as
// far as the PPU can tell for both.
// The columns follow ppu_interval_class, the tails ppu_fast_cpu_cycle. A
// render, line-end or general run may pass answered reads (absorb_read).
// Leaves `next` at the point to step to.
void count_from(Points& next, Cells& cells, const Catchup& at, uint32_t& read, uint32_t& group_cursor) {
    const bool forced = ppu_force_general_path;
    if (at.first_next) ppu_enter_line_end_class();
    const uint8_t klass = ppu_fast_class;
    const unsigned dot = ppu.dot;
    if (uint64_t* sites = cells.take_at(next.offset())) sites[hr_ppu_column()] += 1;
    if (!forced && klass == ppu_class_render && dot < 250 && next.takes_tail()) count_tails(1);
    next.advance();
    uint32_t limit = read_start(read);
    if (klass == ppu_class_blank) {
        const int column = hr_ppu_column();
        // No point after an answered read comes before the next one.
        next.pass_below(limit);
        cells.count_below(limit, limit, column, column);
    } else if (const uint32_t to_blank = ppu_halves_to_blank_class(at.first_next); to_blank != ppu_no_blank_class) {
        // A $2007 access with rendering off: unclassified until its
        // pipeline comes to rest, then blank up to the next answered read.
        next.pass_below(limit);
        cells.count_below(limit, at.done + to_blank + 1, unknown_column, blank_column);
    } else if (klass == ppu_class_render || klass == ppu_class_idle || klass == ppu_class_line_end ||
               klass == ppu_class_general) {
        const bool render = klass == ppu_class_render;
        const bool absorbs_reads = klass != ppu_class_idle || (ppu.show_bg | ppu.show_spr) != 0;
        const bool idle = klass == ppu_class_idle;
        int last_dot = render ? 253 : idle ? int(ppu_idle_last_dot) : ppu_general_class_holds_through();
        // The general class on a visible line counts up to the end of dot
        // 256, where the line-end class may start (run_toward_point), which
        // counts on past the line end's answered reads.
        if (klass == ppu_class_general && ppu.scanline < unsigned(ppu_screen_height) &&
            (dot < 256 || (dot == 256 && !at.first_next)))
            last_dot = std::min(last_dot, 256);
        if (int(dot) > last_dot) return;
        // The points before `end` fall on dots up to last_dot, those before
        // `near_end` on the render class's dots before 247 or the idle
        // class's before 334, those before `tail_end` on dots up to 249: the
        // render class's points after them take no fast-path tail.
        const uint32_t end = at.end_of_dot(unsigned(last_dot) - dot);
        const uint32_t tail_end = !render ? end : dot <= 249 ? at.end_of_dot(249 - dot) : at.done;
        const unsigned near_last_dot = render ? 246 : ppu_idle_end_column_dot - 1;
        const uint32_t near_end = !render && !idle           ? end
                                  : dot <= near_last_dot ? at.end_of_dot(near_last_dot - dot)
                                                         : at.done;
        const int near_column = render || idle ? 6 : 1;
        const int far_column = render ? 5 : idle ? 3 : near_column;
        uint32_t tails = 0;
        for (;;) {
            const uint32_t bound = std::min(limit, end);
            tails += next.pass_below(std::min(bound, tail_end));
            if (bound > tail_end) next.pass_below(bound);
            cells.count_below(bound, near_end, near_column, far_column);
            if (!absorbs_reads || forced || next.done() || next.offset() < limit ||
                !absorb_read(ppu_lag_read_log[read], next, cells, at, dot, klass, last_dot))
                break;
            // The begin step after the read was counted.
            next.advance();
            ++read;
            absorb_repeated_turns(next, cells, at, read, tails, near_end, near_column, klass, group_cursor);
            limit = read_start(read);
        }
        if (render && !forced) count_tails(tails);
        if (render && !forced && ppu_render_columns_by_dot())
            count_through_line_end(next, cells, at, read, dot, group_cursor);
    }
}

// Runs the PPU to the point at `point`, or past it to a tile's end where
// counting from there counts the point as at its place (no access comes
// before the point, so nothing but the PPU's own steps moves its class):
// - a point on dots 254-256 of a visible line the PPU renders through dot
//   253 falls in the general class, which holds there, so the PPU runs to
//   the end of dot 256, and the line's last tile goes in one run;
// - a point past dot 256 of a visible line the PPU stands on before its
//   end in the general class (after a read on the last tile's dots) runs
//   to the end of dot 256 first, where the line-end class may start, so
//   the count passes the line end's answered reads;
// - a point on dots 9-15 of a visible line whose dot 8 the PPU has yet to
//   reach runs to the end of that dot 8, and is counted from there if the
//   render class starts there, so the line's run takes whole tiles from
//   its first;
// - a point halfway through that dot 8, where the PPU reaches the line's
//   dot 0 first, is counted from the end of dot 8 where the first tile
//   certainly leads to the render class (the class and column it finds
//   there are those of the point), and no access (the next at
//   `next_access`) comes in between; the first tile then runs whole.
void run_toward_point(Catchup& at, uint32_t point, uint32_t next_access) {
    const unsigned dot = ppu.dot;
    const unsigned point_dot = dot + at.dots_until(point);
    const bool visible = ppu.scanline < unsigned(ppu_screen_height);
    if (visible && dot <= 253 && point_dot >= 254 && point_dot <= 256 && ppu_render_columns_by_dot())
        return at.run_to(at.end_of_dot(256 - dot) - 1);
    if (visible && dot <= 256 && point_dot > 256 && ppu_fast_class == ppu_class_general) {
        at.run_to(at.end_of_dot(256 - dot) - 1);
        ppu_enter_line_end_class();
        return at.run_to(point);
    }
    unsigned to_dot_8;
    if (visible && dot <= 7) to_dot_8 = 8 - dot;
    else if (ppu.scanline + 1u < unsigned(ppu_screen_height) && dot >= 8) to_dot_8 = unsigned(ppu_last_dot) + 9 - dot;
    else return at.run_to(point);
    if (point_dot == dot + to_dot_8 && to_dot_8 >= 8 && !at.first_next_at(point) &&
        at.end_of_dot(to_dot_8) - 1 <= next_access) {
        at.run_to(at.end_of_dot(to_dot_8 - 8) - 1);
        if (ppu.dot == 0 && ppu_first_tile_to_render_columns()) return at.ran_to(at.end_of_dot(8) - 1);
        return at.run_to(point);
    }
    if (point_dot <= dot + to_dot_8 || point_dot > dot + to_dot_8 + 7) return at.run_to(point);
    at.run_to(at.end_of_dot(to_dot_8) - 1);
    if (ppu.dot != 8 || !ppu_render_columns_by_dot()) at.run_to(point);
}

// The catch-up replays an answered read: the PPU's register read runs its
// seven ticks through this, which moves the PPU to where the read ended.
Catchup* replaying;
uint32_t replay_end;
void replay_read_ticks(int) { replaying->run_to(replay_end); }

void replay_read(Catchup& at, const PpuLagRead& read) {
    const PpuClockTicks clock_ticks = ppu_clock_ticks;
    replaying = &at;
    replay_end = read.end;
    ppu_clock_ticks = replay_read_ticks;
    const uint8_t value = ppu_read_register(0x2002);
    ppu_clock_ticks = clock_ticks;
    at.run_to(read.end);
    ppu_lag.mispredicted_reads += value != ppu_lag.status_value;
}

// The status bits as the lagging record gives them, and how long they hold.
// A vertical-blank flag that is set would be cleared by the read, which the
// NMI line would see at once: such reads are not answered.
void work_out_status() {
    ppu_lag.status_known = 1;
    ppu_lag.status_steady = ppu.vblank ? 0 : ppu_status_steady_halves();
    ppu_lag.status_value = uint8_t(ppu.s0hit_late << 6 | ppu.overflow_late << 5 | (ppu.io_bus & 0x1F));
    // The catch-up may run through a read when the latch's decay clock runs
    // (or stands) alike with and without it.
    ppu_lag.status_absorbable = (ppu.io_bus & 0x1F) != 0 || (ppu.io_bus == 0 && ppu_lag.status_value == 0);
}

// The deferred writes that fall where the PPU neither reads nor blocks OAM
// (ppu_oam_copy_room) are one copy: the first is made at its place, which
// charges the I/O latch and its decay, the catch-up runs past the others
// on its fast paths, storing them as it goes, and the last is made at its
// place again.
struct OamCopy {
    uint32_t last = 0;  // the write that ends the copy; none runs while it is 0
    // What the decay clock has yet to gain or lose: past the passed writes
    // it ran with the latch the last write made at its place left, where
    // each passed write's own value decides whether it runs.
    int64_t clock_owed = 0;
};

void make_write(const Catchup& at, OamCopy& copy, uint32_t write) {
    ppu.io_decay_clock = uint64_t(int64_t(ppu.io_decay_clock) + copy.clock_owed);
    copy.clock_owed = 0;
    ppu_write_register(0x2004, write_log[write].value);
    if (write < copy.last) return;
    copy.last = 0;
    const uint32_t end = at.end_of_dot(ppu_oam_copy_room());
    uint32_t last = write;
    while (last + 1 < ppu_lag.writes && write_log[last + 1].offset < end) ++last;
    // A copy passes one write at least.
    if (last > write + 1) copy.last = last;
}

// Passes write `write` (not the last) of a copy where its class allows it.
bool pass_write(Catchup& at, OamCopy& copy, uint32_t write) {
    const DeferredWrite& passed = write_log[write];
    const bool first_next = at.first_next_at(passed.offset);
    PpuPassingWrite made = ppu_write_oam_in_passing(passed.value, at.dots_until(passed.offset), first_next);
    if (made == PpuPassingWrite::step_to_it) {
        at.run_to(passed.offset);
        made = ppu_write_oam_in_passing(passed.value, 0, first_next);
    }
    if (made != PpuPassingWrite::made) return false;
    // The latch holds a bit (so the clock runs) up to the next write.
    const uint32_t halves = write_log[write + 1].offset - passed.offset;
    const int64_t first_halves = first_next ? (halves + 1) / 2 : halves / 2;
    copy.clock_owed += (int64_t(passed.value != 0) - int64_t(ppu.io_bus != 0)) * first_halves;
    ppu_lag.copied_writes += 1;
    return true;
}

// Nothing owed, nothing logged.
void forget_log() {
    ppu_lag.pending = 0;
    ppu_lag.runs = 0;
    ppu_lag.cells = 0;
    ppu_lag.turn_entries = 0;
    ppu_lag.open_first = 0;
    ppu_lag.open_count = 0;
    ppu_lag.reads = 0;
    ppu_lag.writes = 0;
    ppu_lag.quiet_cycles = 0;
    turn_group_count = 0;
    clock_board_owes_nothing();
}

}  // namespace

void ppu_lag_pay(PpuLagReason reason) {
    clock_sync_board();
    ppu_lag.paid[reason] += 1;
    ppu_lag.owed_halves += ppu_lag.pending;
    ppu_lag_close_open_run();
    Catchup at{0, ppu_lag.first_half_next != 0};
    Points points;
    Cells cells;
    uint32_t read = 0;
    uint32_t group_cursor = 0;
    uint32_t write = 0;
    OamCopy copy;
    while (!points.done() || read < ppu_lag.reads || write < ppu_lag.writes) {
        const uint32_t next_read = read_start(read);
        const uint32_t next_write = write_offset(write);
        // A write comes before the point its own cycle's end step leads to.
        if (next_write < next_read && (points.done() || next_write <= points.offset())) {
            // A point at the write's own place counts the class the write drops.
            const bool passable = write < copy.last && (points.done() || next_write < points.offset());
            if (passable && pass_write(at, copy, write)) {
                ++write;
                continue;
            }
            at.run_to(next_write);
            settle_absorbed(at);
            make_write(at, copy, write++);
        } else if (points.done() || next_read <= points.offset()) {
            at.run_to(next_read);
            settle_absorbed(at);
            replay_read(at, ppu_lag_read_log[read++]);
        } else {
            run_toward_point(at, points.offset(), std::min(next_read, next_write));
            settle_absorbed(at);
            count_from(points, cells, at, read, group_cursor);
        }
    }
    at.run_to(ppu_lag.pending);
    settle_absorbed(at);
    forget_log();
}

bool ppu_lag_answer_read(uint16_t address, uint8_t& value) {
    // The I/O latch bits a read returns wait for the deferred writes.
    if ((address & 7) != 2 || ppu_lag.pending == 0 || ppu_lag.reads == ppu_lag_read_capacity || ppu_lag.writes)
        return false;
    if (!ppu_lag.status_known) work_out_status();
    if (ppu_lag.pending + clock_register_access_halves() > ppu_lag.status_steady ||
        !clock_lags_through_register_access())
        return false;
    const uint32_t start = ppu_lag.pending;
    clock_run_lagged_register_access();
    ppu_lag_read_log[ppu_lag.reads++] = {start, ppu_lag.pending};
    ppu_lag.answered_reads += 1;
    value = ppu_lag.status_value;
    return true;
}

PpuLagMark ppu_lag_mark() {
    uint64_t paid = 0;
    for (const uint64_t count : ppu_lag.paid) paid += count;
    return {ppu_lag.pending, ppu_lag.runs,       ppu_lag.cells,      ppu_lag.turn_entries,
            ppu_lag.reads,   ppu_lag.open_first, ppu_lag.open_count, paid};
}

bool ppu_lag_turn_repeats(const PpuLagMark& from) {
    const PpuLagMark to = ppu_lag_mark();
    if (!from.pending || to.paid != from.paid || to.pending <= from.pending) return false;
    const uint32_t halves = to.pending - from.pending;
    const bool shifted = to.open_first == from.open_first + halves && to.open_count == from.open_count;
    const bool grown = to.runs == from.runs && to.open_first == from.open_first &&
                       to.open_count == from.open_count + halves / ntsc_half_dots_per_cycle;
    return shifted || grown;
}

namespace {

// The turns after a turn that grew the open run by a point a cycle, first
// at `first`, as one turns entry: its cells by cycle, when each lies on one
// of those points and the turn's cycles fit an entry.
bool log_turns_entry(const PpuLagMark& from, const PpuLagMark& to, uint32_t first, uint32_t turns) {
    const uint32_t cycles = (to.pending - from.pending) / ntsc_half_dots_per_cycle;
    if (cycles > ppu_lag_turn_cycles_max || (first & ppu_lag_no_tail)) return false;
    PpuLagCellTurns entry{cycles, turns, {}, ppu_lag.cells};
    for (uint32_t cell = from.cells; cell < to.cells; ++cell) {
        const uint32_t at = ppu_lag_cell_offsets[cell] - first;
        if (!ppu_lag_cell_sites[cell] || at % ntsc_half_dots_per_cycle || at / ntsc_half_dots_per_cycle >= cycles)
            return false;
        entry.sites[at / ntsc_half_dots_per_cycle] = ppu_lag_cell_sites[cell];
    }
    ppu_lag_cell_turns[ppu_lag.turn_entries++] = entry;
    ppu_lag_log_cells_at(nullptr, first + (to.pending - from.pending));
    return true;
}

// Logs `turns` repeats of the `count` entries before `end` of a log of
// `Entry`, each a turn later than the one before it. The repeats double:
// each step copies all that stands from the turn's first entry on, so what
// it reads never overlaps what it writes and the copy runs without a
// dependency from one entry to the next. copy(to, from, n, later) copies
// n entries, moved `later` turns on.
template <class Entry, class Copy>
void repeat_log(Entry* log, uint32_t end, uint32_t count, uint32_t turns, Copy copy) {
    const uint32_t total = count * turns;
    for (uint32_t copied = 0; copied < total;) {
        const uint32_t span = copied + count;
        const uint32_t step = std::min(span, total - copied);
        copy(log + end + copied, log + end - count, step, span / count);
        copied += step;
    }
}

// Copies `words` eight-byte words adding `add` to each: the log's pairs of
// 32-bit offsets move in one addition, as an offset never carries out of
// its half (offsets stay far below 2^31). A poll loop's turns copy
// hundreds of words at a time, so they go four to a step.
void copy_words_adding(void* to, const void* from, uint32_t words, uint64_t add) {
    using Words = uint64_t __attribute__((vector_size(32)));
    const Words adds = {add, add, add, add};
    auto* out = static_cast<char*>(to);
    const auto* in = static_cast<const char*>(from);
    uint32_t i = 0;
    for (; i + 4 <= words; i += 4) {
        Words four;
        std::memcpy(&four, in + 8 * i, sizeof four);
        four += adds;
        std::memcpy(out + 8 * i, &four, sizeof four);
    }
    for (; i < words; ++i) {
        uint64_t word;
        std::memcpy(&word, in + 8 * i, sizeof word);
        word += add;
        std::memcpy(out + 8 * i, &word, sizeof word);
    }
}
// A run's first point is the low half of its word.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(PpuLagRun) == 8 && offsetof(PpuLagRun, first) == 0);
static_assert(sizeof(PpuLagRead) == 8);

}  // namespace

void ppu_lag_repeat_turn(const PpuLagMark& from, uint32_t turns) {
    const PpuLagMark to = ppu_lag_mark();
    const uint32_t halves = to.pending - from.pending;
    const uint32_t runs = to.runs - from.runs, cells = to.cells - from.cells, reads = to.reads - from.reads;
    const uint32_t entries = to.turn_entries - from.turn_entries;
    // A turn whose points all joined the open run (a RAM poll's) logs its
    // cells for all the turns as one entry where they fit one.
    const bool grown = to.open_first == from.open_first;
    if (grown && cells && runs == 0 && reads == 0 && entries == 0 &&
        log_turns_entry(from, to, from.open_first + from.open_count * ntsc_half_dots_per_cycle, turns)) {
        ppu_lag.open_count += turns * (to.open_count - from.open_count);
        ppu_lag.pending += turns * halves;
        return;
    }
    // Each log repeats the turn's own entries (mostly one run and one read,
    // and the cells of translated code's fetches), shifted by a turn's
    // half-dots a turn. Offsets stay far below the no-tail bit, so shifting
    // keeps it.
    repeat_log(ppu_lag_runs, to.runs, runs, turns,
               [halves](PpuLagRun* out, const PpuLagRun* in, uint32_t n, uint32_t later) {
                   copy_words_adding(out, in, n, uint64_t(later) * halves);
               });
    repeat_log(ppu_lag_cell_offsets, to.cells, cells, turns,
               [halves](uint32_t* out, const uint32_t* in, uint32_t n, uint32_t later) {
                   const uint32_t shift = later * halves;
                   copy_words_adding(out, in, n / 2, uint64_t(shift) << 32 | shift);
                   if (n & 1) out[n - 1] = in[n - 1] + shift;
               });
    repeat_log(ppu_lag_cell_sites, to.cells, cells, turns,
               [](uint64_t** out, uint64_t* const* in, uint32_t n, uint32_t) { std::memcpy(out, in, n * sizeof *in); });
    repeat_log(ppu_lag_cell_turns, to.turn_entries, entries, turns,
               [cells](PpuLagCellTurns* out, const PpuLagCellTurns* in, uint32_t n, uint32_t later) {
                   for (uint32_t i = 0; i < n; ++i) {
                       out[i] = in[i];
                       out[i].cell += later * cells;
                   }
               });
    repeat_log(ppu_lag_read_log, to.reads, reads, turns,
               [halves](PpuLagRead* out, const PpuLagRead* in, uint32_t n, uint32_t later) {
                   const uint32_t shift = later * halves;
                   copy_words_adding(out, in, n, uint64_t(shift) << 32 | shift);
               });
    if (reads == 1 && entries == 0 && turn_group_count < turn_group_capacity)
        turn_groups[turn_group_count++] = {from.reads, from.reads + turns, runs, cells};
    ppu_lag.runs += turns * runs;
    ppu_lag.cells += turns * cells;
    ppu_lag.turn_entries += turns * entries;
    ppu_lag.reads += turns * reads;
    ppu_lag.answered_reads += uint64_t(turns) * reads;
    // A turn whose points all joined the open run grows it by as many each
    // time; otherwise the open run stands a turn later.
    if (grown) ppu_lag.open_count += turns * (to.open_count - from.open_count);
    else ppu_lag.open_first += turns * halves;
    ppu_lag.pending += turns * halves;
}

bool ppu_lag_defer_oam_write(uint8_t value) { return ppu_lag_defer_oam_writes(&value, 1, ppu_lag.pending, 0); }

bool ppu_lag_defer_oam_writes(const uint8_t* values, uint32_t count, uint32_t first, uint32_t stride) {
    // The points that follow a write before the DMA's next one; no dot
    // renders before the last write's points when none renders there.
    constexpr uint32_t after_write = 2 * ntsc_half_dots_per_cycle;
    const uint32_t last = first + (count - 1) * stride;
    if (ppu_lag.pending == 0 || count > write_capacity - ppu_lag.writes ||
        !ppu_renders_no_dot_within(last + after_write))
        return false;
    for (uint32_t i = 0; i < count; ++i) write_log[ppu_lag.writes++] = {first + i * stride, values[i]};
    ppu_lag.deferred_writes += count;
    return true;
}

bool ppu_lag_open() {
    const bool before = ppu_lag.allowed || ppu_lag.suspended;
    ppu_lag.allowed = !ppu_lag_forbidden && !ppu_force_general_path && !clock_bus.region.pal &&
                      clock_bus.extra.scanlines == 0 && clock_bus.zapper.port == 0 && board_lets_ppu_lag();
    ppu_lag.suspended = 0;
    // The board may have changed; a lag in progress keeps what its start found.
    if (ppu_lag.pending == 0) ppu_lag.strobe_follows_dots = 0;
    return before;
}

void ppu_lag_close(bool allowed_before) {
    ppu_lag_sync(ppu_lag_paid_observer);
    ppu_lag.allowed = allowed_before;
    ppu_lag.suspended = 0;
}

void ppu_lag_discard() {
    forget_log();
    ppu_lag.allowed = 0;
    ppu_lag.suspended = 0;
}

bool ppu_lag_read_strobe_ahead() { return ppu_read_strobe_ahead(ppu_lag.pending, ppu_lag.first_half_next != 0); }

void ppu_lag_resume_if_board_allows() {
    if (board_quiet_dots() == 0) return;
    ppu_lag.allowed = 1;
    ppu_lag.suspended = 0;
}

bool ppu_lag_take_slow(uint32_t halves, bool sample) {
    if (ppu_lag.pending == 0) {
        const uint32_t board_dots = board_quiet_dots();
        if (board_dots == 0) {
            ppu_lag.allowed = 0;
            ppu_lag.suspended = 1;
            return false;
        }
        ppu_lag.horizon = horizon_halves(board_dots);
        ppu_lag.status_known = 0;
    }
    if (ppu_lag.pending + halves > ppu_lag.horizon) {
        ppu_lag_sync(ppu_lag_paid_event);
        return false;
    }
    if (sample && !ppu_lag_has_room_for_point()) {
        ppu_lag_sync(ppu_lag_paid_log_full);
        return false;
    }
    return true;
}
