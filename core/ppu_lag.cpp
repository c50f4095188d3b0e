#include "core/ppu_lag.h"

#include <algorithm>

#include "cartridge/board.h"
#include "core/perf_counters.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"
#include "records/frame_signals.h"
#include "records/ntsc_schedule.h"
#include "video_audio/ppu.h"

PpuLag ppu_lag;
bool ppu_lag_forbidden;
uint32_t ppu_lag_sample_offsets[ppu_lag_sample_capacity];
uint64_t* ppu_lag_sample_cells[ppu_lag_sample_capacity];

namespace {

constexpr uint32_t dots_per_line = 341;
constexpr uint32_t ntsc_lines = 262;
constexpr uint32_t dots_per_frame = dots_per_line * ntsc_lines;
// The PPU is stepped at its ticks from eleven dots before an event line
// starts until six dots into it: the odd frame's skipped dot and the flag
// pipelines settle well inside that.
constexpr uint32_t zone_lead_dots = 11;
constexpr uint32_t zone_dots = zone_lead_dots + 6;

// Boards whose every effect on the PPU comes through CPU writes to them:
// nothing watches the PPU bus, counts CPU cycles, picks name-table pages
// or reads the PPU's strobes.
bool board_lets_ppu_lag() {
    const BoardInfo& row = board_traits(cart.board);
    return row.family == BoardFamily::discrete && !row.watches_ppu_bus && !row.picks_nametable_page &&
           !row.sees_every_write && !cart.clocked && !cart.watches_ppu_bus && !cart.is_disk_system &&
           cart.board != board_mmc5 && !cart.regs.pattern_pending;
}

// Half-dots from the PPU's position until it enters the stepped zone of
// the next event line (the vertical blank's start, the pre-render line's
// flag clear, the mark line); 0 inside a zone or while a flag change is in
// flight.
uint32_t horizon_halves() {
    if (ppu.read2002 | ppu.vblank_pending | ppu.vset) return 0;
    const uint32_t position = uint32_t(ppu.scanline) * dots_per_line + ppu.dot;
    if (position >= dots_per_frame) return 0;
    uint32_t nearest = dots_per_frame;
    const auto consider = [&](uint32_t line) {
        const uint32_t zone_start = (line * dots_per_line + dots_per_frame - zone_lead_dots) % dots_per_frame;
        const uint32_t since = (position + dots_per_frame - zone_start) % dots_per_frame;
        nearest = since < zone_dots ? 0 : std::min(nearest, dots_per_frame - since);
    };
    consider(241);
    if (nearest) consider(ppu_ntsc_prerender_line);
    if (nearest && mark_line >= 0 && uint32_t(mark_line) < ntsc_lines) consider(uint32_t(mark_line));
    return nearest > 2 ? 2 * nearest - 4 : 0;
}

// The fast-path tail that ppu_fast_cpu_cycle counts at tick 1.
void count_tails(uint64_t cycles) {
    ppu_counters.tail_calls += cycles;
    ppu_counters.tail_dots += cycles * ntsc_first_halves_from(1, clock_bus.hw.align & 3);
}

struct Catchup {
    uint32_t done = 0;
    bool first_next;

    void run_to(uint32_t offset) {
        const uint32_t halves = offset - done;
        if (halves == 0) return;
        ppu_run_half_dots(halves, first_next);
        if (halves & 1) first_next = !first_next;
        done = offset;
    }
    // First half-dots (dot advances) between here and offset.
    uint32_t dots_until(uint32_t offset) const {
        const uint32_t halves = offset - done;
        return first_next ? (halves + 1) / 2 : halves / 2;
    }
};

// Counts the logged point `index`, where the PPU now stands, and every later
// one whose class is already certain: the blank class holds until a
// register access (none comes inside a lag), the render class until dot
// 252, the idle class until dot 336 on the boards that may lag, and the
// line-end class until dot 340 and the general class as far as the PPU can
// tell for both. The columns follow ppu_interval_class, the
// tails ppu_fast_cpu_cycle. Returns the next point to step to.
uint32_t count_from(uint32_t index, const Catchup& at) {
    const bool forced = ppu_force_general_path;
    const uint8_t klass = ppu_fast_class;
    const unsigned dot = ppu.dot;
    if (uint64_t* cells = ppu_lag_sample_cells[index]) cells[hr_ppu_column()] += 1;
    if (!forced && klass == ppu_class_render && dot < 250) count_tails(1);
    uint32_t next = index + 1;
    if (klass == ppu_class_blank) {
        const int column = hr_ppu_column();
        for (; next < ppu_lag.samples; ++next)
            if (uint64_t* cells = ppu_lag_sample_cells[next]) cells[column] += 1;
    } else if (klass == ppu_class_render || klass == ppu_class_idle || klass == ppu_class_line_end ||
               klass == ppu_class_general) {
        const bool render = klass == ppu_class_render;
        const int last_dot = render ? 249 : klass == ppu_class_idle ? 330 : ppu_general_class_holds_through();
        const uint32_t first = next;
        for (; next < ppu_lag.samples; ++next) {
            const unsigned later = dot + at.dots_until(ppu_lag_sample_offsets[next]);
            if (int(later) > last_dot) break;
            const int column = render ? (later < 247 ? 6 : 5) : klass == ppu_class_idle ? 6 : 1;
            if (uint64_t* cells = ppu_lag_sample_cells[next]) cells[column] += 1;
        }
        if (render && !forced) count_tails(next - first);
    }
    return next;
}

}  // namespace

void ppu_lag_pay(PpuLagReason reason) {
    ppu_lag.paid[reason] += 1;
    ppu_lag.owed_halves += ppu_lag.pending;
    Catchup at{0, ppu_lag.first_half_next != 0};
    uint32_t index = 0;
    while (index < ppu_lag.samples) {
        at.run_to(ppu_lag_sample_offsets[index]);
        index = count_from(index, at);
    }
    at.run_to(ppu_lag.pending);
    ppu_lag.pending = 0;
    ppu_lag.samples = 0;
    ppu_lag.quiet_cycles = 0;
}

bool ppu_lag_open() {
    const bool before = ppu_lag.allowed;
    ppu_lag.allowed = !ppu_lag_forbidden && !ppu_force_general_path && !clock_bus.region.pal &&
                      clock_bus.extra.scanlines == 0 && clock_bus.zapper.port == 0 && board_lets_ppu_lag();
    return before;
}

void ppu_lag_close(bool allowed_before) {
    ppu_lag_sync(ppu_lag_paid_observer);
    ppu_lag.allowed = allowed_before;
}

void ppu_lag_discard() {
    ppu_lag.pending = 0;
    ppu_lag.samples = 0;
    ppu_lag.quiet_cycles = 0;
    ppu_lag.allowed = 0;
}

bool ppu_lag_take_slow(uint32_t halves, bool sample) {
    if (ppu_lag.pending == 0) ppu_lag.horizon = horizon_halves();
    if (ppu_lag.pending + halves > ppu_lag.horizon) {
        ppu_lag_sync(ppu_lag_paid_event);
        return false;
    }
    if (sample && ppu_lag.samples == ppu_lag_sample_capacity) {
        ppu_lag_sync(ppu_lag_paid_log_full);
        return false;
    }
    return true;
}
