#include "core/clock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "cartridge/board.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "records/cart.h"
#include "records/ntsc_schedule.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"
#include "video_audio/ppu_read_prediction.h"

NativeIntervalState native_interval;
ClockBoardQuietStretch clock_board_quiet;

namespace {

// The PPU's read strobe at `count` owed steps from the `first`-th on
// while the lag renders, worked out ahead as a lagging step tells it to a
// board that hears it (board_cycle_while_lagging).
uint8_t owed_read_strobes(uint32_t first, uint32_t count) {
    return uint8_t(ppu_read_strobes_ahead(clock_board_quiet.next_halves + first * ntsc_half_dots_per_cycle,
                                          ppu_lag.first_half_next != 0, count));
}

// The strobe's levels at the first and the last steps owed; where the lag
// does not render, the board hears the level it heard last.
void note_owed_read_strobes(BoardQuietCycles& run) {
    if (!ppu_lag.strobe_follows_dots) return;
    run.strobe_follows_dots = true;
    const uint32_t ends = std::min(run.cycles, board_strobe_ends);
    run.strobe_head = owed_read_strobes(0, ends);
    run.strobe_tail = uint8_t(owed_read_strobes(run.cycles - ends, ends) << (board_strobe_ends - ends));
}

// With audio on, a board clocked by the CPU whose own sound is mixed in
// owes its steps with the APU's, which could not be owed alone; but the
// MMC5, whose steps hear the PPU's read strobe, and the disk system, whose
// drive steps later in the cycle, step every cycle.
bool board_sound_owed_with_apu() {
    return cart.clocked && cart.board != board_mmc5 && !cart.is_disk_system && apu_output_enabled() &&
           board_has_expansion_audio() && !apu_audio_lag_forbidden;
}

}  // namespace

void clock_pay_board_quiet_cycles() {
    // A board clocked by the CPU steps at tick 0: at tick 1 the end step
    // has owed this cycle's step before the begin step counts the cycle.
    const uint32_t ahead = cart.clocked && clock_bus.hw.tick == 1;
    BoardQuietCycles run{clock_board_quiet.mark - ppu_lag.quiet_cycles + ahead};
    if (run.cycles) {
        if (apu_lag.with_board) {
            // Its owed steps are the APU's, each paid before the APU's own.
            apu_sync();
        } else {
            if (cart.clocked) note_owed_read_strobes(run);
            board_run_quiet_cycles(run);
        }
    }
    clock_board_quiet.mark = ppu_lag.quiet_cycles - ahead;
    clock_board_quiet.next_halves += run.cycles * ntsc_half_dots_per_cycle;
    if (!clock_board_quiet.mark) clock_board_owes_nothing();
}

void clock_board_owes_nothing() {
    clock_board_quiet.mark = 0;
    if (apu_lag.with_board) apu_owe_with_board(false);
}

void clock_end_board_quiet_stretch() {
    clock_pay_board_quiet_cycles();
    clock_board_owes_nothing();
}

namespace {

HwState& hw = clock_bus.hw;

inline void apu_step_unless_extra() {
    // Extra scanlines add CPU time that the APU does not see.
    if (!clock_bus.extra.active) apu_clock_cycle();
}

inline void sample_nmi() { cpu_sample_nmi_line(ppu_nmi_output()); }

inline void drive_step_if_disk() {
    if (cart.is_disk_system) {
        clock_sync_board();
        board_drive_tick();
    }
}

// The steps of one NTSC tick as the schedule gives them. Always inlined so
// that where the steps are a constant (the unrolled sequences) only the
// calls themselves remain.
[[gnu::always_inline]] inline void ntsc_run_steps(uint8_t steps) {
    if (steps & ntsc_step_board)
        if (cart.clocked) board_cpu_cycle();
    if (steps & ntsc_step_nmi) sample_nmi();
    if (steps & ntsc_step_irq) apu_update_irq_line();
    if (steps & ntsc_step_first_half) ppu_first_half_dot();
    if (steps & ntsc_step_second_half) ppu_second_half_dot();
    if (steps & ntsc_step_apu) apu_step_unless_extra();
    if (steps & ntsc_step_drive) drive_step_if_disk();
}

constexpr uint8_t ntsc_half_steps = ntsc_step_first_half | ntsc_step_second_half;

// A board clocked by the CPU while the PPU lags: the strobe level it heard
// last is stale once half-dots are owed while the PPU renders (where it
// reads nothing, the board heard the strobe fall).
inline void board_cycle_while_lagging() {
    if (ppu_lag.strobe_follows_dots && ppu_lag.pending)
        board_cpu_cycle_ahead_of_ppu(ppu_lag_read_strobe_ahead());
    else
        board_cpu_cycle();
}

// Lagging runs every step but the PPU's half-dots, which it owes instead.
template <unsigned T, unsigned A, bool Lagging>
[[gnu::always_inline]] inline void ntsc_tick_fixed() {
    constexpr uint8_t steps = Lagging ? ntsc_schedule[A][T] & ~ntsc_half_steps : ntsc_schedule[A][T];
    if constexpr (Lagging && (steps & ntsc_step_board)) {
        if (cart.clocked) board_cycle_while_lagging();
        ntsc_run_steps(steps & ~ntsc_step_board);
    } else {
        ntsc_run_steps(steps);
    }
}

// Count ticks from First on as one straight-line sequence per alignment.
template <unsigned First, unsigned A, bool Lagging, unsigned... T>
[[gnu::always_inline]] inline void ntsc_ticks_in_line(std::integer_sequence<unsigned, T...>) {
    (ntsc_tick_fixed<First + T, A, Lagging>(), ...);
}
template <unsigned First, unsigned Count, bool Lagging = false>
[[gnu::always_inline]] inline void ntsc_ticks_fixed(unsigned align) {
    constexpr auto ticks = std::make_integer_sequence<unsigned, Count>{};
    switch (align) {
    case 0: ntsc_ticks_in_line<First, 0, Lagging>(ticks); break;
    case 1: ntsc_ticks_in_line<First, 1, Lagging>(ticks); break;
    case 2: ntsc_ticks_in_line<First, 2, Lagging>(ticks); break;
    default: ntsc_ticks_in_line<First, 3, Lagging>(ticks); break;
    }
}

// A PPU register access runs ticks 0-6; its cycle's end step then runs tick
// 7 and the next begin step ticks 8-11.
template <unsigned First, unsigned Last>
constexpr std::array<NtscOwedHalves, 4> owed_by_alignment = {
    ntsc_owed_halves(First, Last, 0), ntsc_owed_halves(First, Last, 1), ntsc_owed_halves(First, Last, 2),
    ntsc_owed_halves(First, Last, 3)};
constexpr auto owed_in_register_access = owed_by_alignment<0, 6>;
constexpr auto owed_at_tick7 = owed_by_alignment<7, 7>;
constexpr auto owed_after_register_access = owed_by_alignment<8, 11>;
static_assert(owed_in_register_access[2].halves + owed_at_tick7[2].halves + owed_after_register_access[2].halves ==
              ntsc_half_dots_per_cycle);

inline void owe(const NtscOwedHalves& owed) { ppu_lag_owe(owed.halves, owed.first_is_first_half != 0); }

void ntsc_tick(unsigned tick, unsigned align) { ntsc_run_steps(ntsc_schedule[align][tick]); }
static_assert(ntsc_schedule_ticks == ntsc_ticks_per_cycle);

// PAL: 16 ticks per CPU cycle; (phase + tick) mod 5 = 0 runs a first half,
// = 2 a second half (3.2 dots per cycle; the phase moves by one per cycle).
void pal_tick(unsigned tick, unsigned phase) {
    const unsigned rule = (phase + tick) % 5;
    if (tick == 0) {
        if (cart.clocked) board_cpu_cycle();
        if (rule == 0) {
            ppu_first_half_dot();
            apu_step_unless_extra();
        } else if (rule == 2) {
            apu_step_unless_extra();
            ppu_second_half_dot();
        } else {
            apu_step_unless_extra();
        }
        return;
    }
    if (tick == 6) sample_nmi();
    else if (tick == 9) apu_update_irq_line();
    if (rule == 0) ppu_first_half_dot();
    else if (rule == 2) ppu_second_half_dot();
    if (tick == 15) drive_step_if_disk();
}

inline void run_one_tick() {
    if (clock_bus.region.pal) {
        if (hw.tick < pal_ticks_per_cycle) pal_tick(hw.tick, clock_bus.region.phase);
    } else if (hw.tick == 0) {
        ntsc_ticks_fixed<0, 1>(hw.align & 3);  // the end step's tick, once every cycle
    } else if (hw.tick < ntsc_ticks_per_cycle) {
        ntsc_tick(hw.tick, hw.align & 3);
    }
    hw.tick += 1;
}

// Ticks 1-11 that the PPU's fast path declined, or the rest of a cycle that
// a PPU register access already ran into (from tick 8 after the usual
// seven ticks of the access and the end step's one). Out of line so that
// the common case below stays small enough to inline into the begin step.
[[gnu::noinline]] void ntsc_run_ticks_in_steps(unsigned align) {
    if (hw.tick == 1) {
        ntsc_ticks_fixed<1, 11>(align);
    } else if (hw.tick == 8) {
        ntsc_ticks_fixed<8, 4>(align);
    } else {
        for (; hw.tick < ntsc_ticks_per_cycle; ++hw.tick) ntsc_tick(hw.tick, align);
    }
}

inline void ntsc_run_to_access_point() {
    ppu_lag_sync(ppu_lag_paid_stepped);
    const unsigned align = hw.align & 3;
    if (hw.tick == 1 && ppu_fast_cpu_cycle(align)) [[likely]]
        drive_step_if_disk();
    else
        ntsc_run_ticks_in_steps(align);
    hw.tick = 0;
}

void pal_run_to_access_point() {
    for (; hw.tick < pal_ticks_per_cycle; ++hw.tick) pal_tick(hw.tick, clock_bus.region.phase);
    hw.tick = 0;
    clock_bus.region.phase = uint8_t((clock_bus.region.phase + 1) % 5);
}

}  // namespace

bool clock_lags_to_access_point() {
    if (clock_bus.region.pal) return false;
    if (hw.tick == 1) return ppu_lag_take(ntsc_owed_to_access_point[hw.align & 3].halves, true);
    // After a register access answered while lagging.
    return hw.tick == 8 && ppu_lag.pending && ppu_lag_take(owed_after_register_access[hw.align & 3].halves, true);
}

void clock_run_lagged_to_access_point(uint64_t* cells) {
    const unsigned align = hw.align & 3;
    if (hw.tick == 1) {
        ppu_lag_log_sample(cells);
        ntsc_ticks_fixed<1, 11, true>(align);
        owe(ntsc_owed_to_access_point[align]);
    } else {
        ppu_lag_log_sample_after_access(cells);
        ntsc_ticks_fixed<8, 4, true>(align);
        owe(owed_after_register_access[align]);
    }
    hw.tick = 0;
    // The NMI input is sampled for this lag; the cycles that follow may
    // skip the units while nothing can change them (a board that counts
    // CPU cycles owes its steps while they only count), as far as the lag
    // has room and the log has space for their tick-1 points.
    // Each quiet cycle adds its point to the open run and may log cells.
    if (!apu_irq_line_settled()) return;
    if (!cart.clocked && !cart.is_disk_system) {
        ppu_lag_begin_quiet_stretch(ntsc_owed_at_tick0[align].halves);
        return;
    }
    ppu_lag_begin_quiet_stretch(ntsc_owed_at_tick0[align].halves, board_quiet_cycles());
    // The first owed step is the next cycle's, at its tick 0 (the MMC5's)
    // or tick 11 (the drive's).
    clock_board_quiet = {ppu_lag.quiet_cycles, ppu_lag.pending};
    if (clock_board_quiet.mark && board_sound_owed_with_apu()) apu_owe_with_board(true);
}

uint32_t clock_register_access_halves() { return owed_in_register_access[hw.align & 3].halves; }

bool clock_lags_through_register_access() {
    return !clock_bus.region.pal && hw.tick == 0 && ppu_lag.pending &&
           ppu_lag_take(owed_in_register_access[hw.align & 3].halves, false);
}

void clock_run_lagged_register_access() {
    const unsigned align = hw.align & 3;
    ntsc_ticks_fixed<0, 7, true>(align);
    owe(owed_in_register_access[align]);
    hw.tick = 7;
}

void clock_run_exact_to_access_point() {
    if (clock_bus.region.pal) pal_run_to_access_point();
    else ntsc_run_to_access_point();
}

void clock_run_to_access_point() {
    if (ppu_lag.quiet_cycles) clock_run_quiet_to_access_point(nullptr);
    else if (clock_lags_to_access_point()) clock_run_lagged_to_access_point(nullptr);
    else clock_run_exact_to_access_point();
}

void clock_start_next_cycle_plain() { run_one_tick(); }

void clock_start_next_cycle_quiet() {
    apu_step_unless_extra();
    clock_owe_quiet_tick0();
}

void clock_start_next_cycle_may_lag() {
    // The APU may step for real here, which may change its IRQ sources.
    clock_end_quiet_stretch();
    const unsigned align = hw.align & 3;
    if (!clock_bus.region.pal && hw.tick == 0 && ppu_lag_take(ntsc_owed_at_tick0[align].halves, false)) {
        ntsc_ticks_fixed<0, 1, true>(align);
        ppu_lag_owe(ntsc_owed_at_tick0[align].halves, ntsc_owed_at_tick0[align].first_is_first_half);
        hw.tick = 1;
        return;
    }
    // The end step of a register access answered while lagging.
    if (!clock_bus.region.pal && hw.tick == 7 && ppu_lag.pending && ppu_lag_take(owed_at_tick7[align].halves, false)) {
        ntsc_ticks_fixed<7, 1, true>(align);
        owe(owed_at_tick7[align]);
        hw.tick = 8;
        return;
    }
    ppu_lag_sync(ppu_lag_paid_stepped);
    run_one_tick();
}

void clock_run_ticks(int n) {
    if (bus_budget_only || n <= 0) return;
    ppu_lag_sync(ppu_lag_paid_stepped);
    // The PPU's register accesses complete at tick 7 of the next tick frame,
    // which under PAL's 16-tick cycle is tick 9.
    if (clock_bus.region.pal && n == 7) n = 9;
    // $2002, $2004 and $2007 accesses start at tick 0 and run seven ticks.
    if (!clock_bus.region.pal && hw.tick == 0 && n == 7) {
        ntsc_ticks_fixed<0, 7>(hw.align & 3);
        hw.tick = 7;
        return;
    }
    for (int i = 0; i < n; ++i) run_one_tick();
}

void clock_interval_reset() {
    native_interval.active = 0;
    native_interval.ram = clock_bus.hw.ram;
}

void clock_catch_up(uint32_t cycles) {
    clock_end_quiet_stretch();
    ppu_catch_up(cycles, hw.align & 3);
    apu_catch_up(cycles);
    sample_nmi();
    apu_update_irq_line();
    hw.cycles += cycles;
}

void clock_flush_native_interval() {
    const uint32_t cycles = native_interval.word & 0xFFFF;
    if (cycles > 0) {
        if (!bus_budget_only) {
            const int bucket = std::bit_width(cycles) - 1;
            hr.intervals[bucket][native_interval.kind == 0 ? 0 : 4] += 1;
        }
        clock_catch_up(cycles);
        hw.cpu_addr = native_interval.saved_addr;
        hw.cpu_reading = native_interval.saved_type != 2;
        bus_cycle_is_opcode_fetch = native_interval.saved_type == 3;
        hw.data_bus = native_interval.saved_data;
        hw.internal_bus = native_interval.saved_data;
        hw.data_driven = native_interval.saved_driven;
        native_interval.total_cycles += cycles;
        native_interval.total_spans += 1;
        hr.native_instructions += native_interval.word >> 16;
    }
    native_interval.word = 0;
    native_interval.kind = 0;
}

void clock_end_native_interval() {
    clock_flush_native_interval();
    native_interval.active = 0;
}

void clock_interval_clear_counters() {
    native_interval.total_cycles = 0;
    native_interval.total_spans = 0;
}

// Nothing in this build opens an interval, so admission always ends with no
// span; the reason is still kept for the performance report.
int clock_interval_decide() {
    if (native_interval.active) {
        const bool pending = cpu.nmi_pending || cpu.irq_pending || cpu.reset_pending;
        native_interval.reason = pending ? 1 : 2;
    } else {
        native_interval.reason = 0;
    }
    return 0;
}

int clock_interval_flush_and_decide() {
    clock_flush_native_interval();
    return clock_interval_decide();
}

bool clock_hw_block_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != sizeof(HwState)) return false;
    HwState staged;
    std::memcpy(&staged, data, sizeof staged);
    // The tick and the alignment select tick sequences: refuse what no
    // machine can be in rather than index past them.
    if (staged.tick > pal_ticks_per_cycle || staged.align > 3) return false;
    if (apply) {
        clock_bus.hw = staged;
        ppu_lag_discard();
    }
    return true;
}

bool clock_time_block_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != sizeof(ExtraScanlineState)) return false;
    ExtraScanlineState staged;
    std::memcpy(&staged, data, sizeof staged);
    if (staged.scanlines > 262 || staged.line > 262 || staged.active > 1) return false;
    if (staged.active != (staged.line != 0)) return false;
    if (staged.zero[0] || staged.zero[1] || staged.zero[2]) return false;
    if (apply) clock_bus.extra = staged;
    return true;
}

bool clock_region_block_load(const uint8_t* data, size_t size, bool pal_machine, bool apply) {
    if (!data || size != sizeof(RegionState)) return false;
    RegionState staged;
    std::memcpy(&staged, data, sizeof staged);
    if (staged.pal != uint8_t(pal_machine)) return false;
    if (staged.pal ? staged.phase > 4 : staged.phase != 0) return false;
    for (uint8_t byte : staged.zero)
        if (byte) return false;
    if (apply) clock_bus.region = staged;
    return true;
}
