// The master clock. Each CPU bus cycle is cut into ticks (12 NTSC, 16 PAL)
// and each unit steps at a fixed tick: the PPU's half-dots, the board's M2
// clock, the APU step, the NMI sample, the IRQ line update and the disk drive.
// The bus (core/bus.cpp) drives it; nothing else advances time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ppu_lag.h"
#include "records/clock_bus_state.h"
#include "records/ntsc_schedule.h"
#include "video_audio/apu.h"

// Runs the rest of the current cycle up to its access point (begin step).
void clock_run_to_access_point();
// The same in parts, for a begin step that counts the cycle where the PPU
// stands: a cycle of the lag's quiet stretch (below), else whether the PPU
// keeps lagging through this begin step (when not, it has been caught up),
// then the steps themselves. `cells` are the bus-site cells the cycle
// counts by the PPU's column (null for none). The quiet cycle only logs its
// tick-1 point and owes its half-dots; inline, as it is most cycles.
[[gnu::always_inline]] inline void clock_run_quiet_to_access_point(uint64_t* cells) {
    ppu_lag.quiet_cycles -= 1;
    ppu_lag_log_quiet_sample(cells);
    ppu_lag.pending += ntsc_owed_to_access_point[clock_bus.hw.align & 3].halves;
    clock_bus.hw.tick = 0;
}
bool clock_lags_to_access_point();
void clock_run_lagged_to_access_point(uint64_t* cells);
void clock_run_exact_to_access_point();
// A PPU register access answered without catching the PPU up: the half-
// dots its ticks owe, whether the PPU may keep lagging through them, then
// the ticks themselves.
uint32_t clock_register_access_halves();
bool clock_lags_through_register_access();
void clock_run_lagged_register_access();
// Runs the one tick that starts the next cycle (end step). While the
// machine may lag (ppu_lag.allowed) it owes the PPU's half-dot when it can;
// boards that never lag take the plain step, kept free of the lag's tests.
void clock_start_next_cycle_plain();
void clock_start_next_cycle_may_lag();
// The tick 0 of a quiet cycle, for a caller that saw the APU able to owe
// its step (clock_start_next_cycle_is_quiet): the APU's step, then the
// PPU's half-dot owed; a board clocked by the CPU owes its step of this
// tick to the stretch (clock_board_quiet). The second
// part alone is inline for a caller that owes the APU's step itself.
inline bool clock_start_next_cycle_is_quiet() { return ppu_lag.quiet_cycles && apu_step_can_be_owed(); }
void clock_start_next_cycle_quiet();
[[gnu::always_inline]] inline void clock_owe_quiet_tick0() {
    ppu_lag.pending += ntsc_owed_at_tick0[clock_bus.hw.align & 3].halves;
    clock_bus.hw.tick = 1;
}
inline void clock_start_next_cycle() {
    if (!ppu_lag.allowed) clock_start_next_cycle_plain();
    else if (clock_start_next_cycle_is_quiet()) clock_start_next_cycle_quiet();
    else clock_start_next_cycle_may_lag();
}
// Boards that count CPU cycles (the disk drive, the MMC5) owe them through
// the lag's quiet stretch: it lasts no longer than the steps that only
// count (board_quiet_cycles), and its cycles owe theirs, which the board
// runs at once before anything can see it: at a step of its own, when the
// stretch ends, when the lag is paid. The mark is the quiet cycles left
// when the board last ran what it owed, 0 when it can owe nothing.
struct ClockBoardQuietStretch {
    uint32_t mark;
    uint32_t next_halves;  // half-dots owed where the first step owed falls
};
extern ClockBoardQuietStretch clock_board_quiet;
void clock_pay_board_quiet_cycles();
// From here on the board owes nothing (what it owed is paid).
void clock_board_owes_nothing();
inline void clock_sync_board() {
    if (clock_board_quiet.mark) clock_pay_board_quiet_cycles();
}
// Pays the board's owed steps and leaves it owing none.
void clock_end_board_quiet_stretch();
// Ends the lag's quiet stretch: a device access or a DMA may change what
// it relies on (the APU, the IRQ sources, the PPU, the board's counters).
inline void clock_end_quiet_stretch() {
    if (clock_board_quiet.mark) clock_end_board_quiet_stretch();
    ppu_lag.quiet_cycles = 0;
}
// Runs n ticks from hw.tick without wrapping (PPU register accesses; a
// request of 7 runs 9 under PAL).
void clock_run_ticks(int n);

// Native intervals: translated code could run a span of cycles without
// stepping the units and catch them up in bulk. Nothing opens one in this
// build, so every flush finds an empty span.
struct NativeIntervalState {
    uint32_t word;   // low 16 bits cycles, high 16 bits instructions
    uint32_t kind;
    uint16_t saved_addr;
    uint8_t saved_data;
    uint8_t saved_type;  // 2 = write, 3 = opcode fetch
    uint8_t saved_driven;
    uint8_t active;
    uint8_t reason;      // interval_reason, named by the performance report
    uint8_t* ram;
    uint64_t total_cycles;
    uint64_t total_spans;
};
extern NativeIntervalState native_interval;

void clock_interval_reset();
void clock_flush_native_interval();
void clock_end_native_interval();
void clock_catch_up(uint32_t cycles);
int clock_interval_decide();
int clock_interval_flush_and_decide();
void clock_interval_clear_counters();

// Save blocks of the clock record: stage, check, commit. Loads refuse values
// that would later index out of range.
bool clock_hw_block_load(const uint8_t* data, size_t size, bool apply);
bool clock_time_block_load(const uint8_t* data, size_t size, bool apply);
// The region record must name the machine's region (pal_machine) with a
// clock phase that region can be in.
bool clock_region_block_load(const uint8_t* data, size_t size, bool pal_machine, bool apply);
