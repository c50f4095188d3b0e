// The picture unit lagging behind the CPU. On plain NTSC boards the clock
// stops running the PPU's half-dots at their ticks: it counts what it owes
// and pays it in one ppu_run_half_dots call when anything could observe the
// PPU (a register access, a board write, a run loop handing control to the
// runtime) or before the PPU reaches a point where the CPU would see it
// change on its own (the vertical-blank flag, the frame end, the mark line).
//
// The performance report counts, at tick 1 of every cycle, the PPU's class
// (the fast-path tail and the bus-site matrix). Lagging cycles log where
// that point falls; the catch-up reads the class there, so the counts come
// out as if the PPU had kept pace.
//
// A $2002 read need not catch up when no bit it returns can have changed
// since the lagging position: the lagging record answers it, and the
// catch-up replays the read at its place, so the record ends up as
// stepping leaves it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "records/ntsc_schedule.h"

// Why the owed half-dots were paid: the figures of the speed benchmarks.
enum PpuLagReason : uint8_t {
    ppu_lag_paid_register,  // a PPU register access (DMA's included)
    ppu_lag_paid_board,     // a write to the board, which may map the PPU's memory
    ppu_lag_paid_event,     // the PPU neared a point the CPU sees (vertical blank, frame end, mark line)
    ppu_lag_paid_log_full,  // the tick-1 log was full
    ppu_lag_paid_observer,  // a run loop handed the machine to the runtime
    ppu_lag_paid_stepped,   // a step that always runs the PPU at its ticks
    ppu_lag_reason_count,
};

struct PpuLag {
    uint32_t pending = 0;         // half-dots owed
    uint32_t horizon = 0;         // half-dots the PPU may owe before the CPU could see it change
    uint32_t runs = 0;            // closed runs of tick-1 points logged since the lag began
    uint32_t cells = 0;           // points with bus-site cells logged since the lag began
    uint32_t turn_entries = 0;    // of their entries, those of repeated turns
    uint32_t open_first = 0;      // the open run of tick-1 points (see ppu_lag_runs)
    uint32_t open_count = 0;
    // Cycles ahead whose begin and end steps may skip every test: the lag
    // has room for them, the NMI input was sampled in this lag (the PPU's
    // record stands still while it lags, so later samples would repeat
    // it) and an IRQ line update would change nothing. 0 whenever the lag
    // ends, a device is accessed or a DMA runs.
    uint32_t quiet_cycles = 0;
    uint8_t first_half_next = 0;  // the first owed half-dot is a first half
    uint8_t allowed = 0;          // the machine can lag at all (board, region, options); when 0, nothing is owed
    uint8_t suspended = 0;        // allowed, but held off (allowed 0) for a board that hears every read strobe
    uint8_t strobe_follows_dots = 0;  // the lag renders: the read strobe it owes rises on even dots, else it stays down
    uint32_t reads = 0;           // $2002 reads answered since the lag began
    uint32_t writes = 0;          // OAM DMA writes deferred since the lag began
    uint32_t status_steady = 0;   // owed half-dots through which the status bits hold
    uint8_t status_known = 0;     // status_steady and status_value were worked out for this lag
    uint8_t status_value = 0;     // what a $2002 read returns meanwhile
    uint8_t status_absorbable = 0;  // the I/O latch lets the catch-up run through such reads
    uint64_t paid[ppu_lag_reason_count] = {};  // payments by reason, since the process started
    uint64_t owed_halves = 0;                  // half-dots paid in them
    uint64_t answered_reads = 0;               // $2002 reads answered while lagging, since the process started
    uint64_t mispredicted_reads = 0;           // of them, replayed with another value (a fault if ever non-zero)
    uint64_t absorbed_reads = 0;               // of them, run through by the catch-up without stopping
    uint64_t deferred_writes = 0;              // OAM DMA writes made by a catch-up, since the process started
    uint64_t copied_writes = 0;                // of them, stored in passing as part of one OAM copy
};
extern PpuLag ppu_lag;

// Pays every owed half-dot: the PPU is then where the clock is. Every
// outside observer calls this before it reads the PPU.
void ppu_lag_pay(PpuLagReason reason);
inline void ppu_lag_sync(PpuLagReason reason) {
    if (ppu_lag.pending) ppu_lag_pay(reason);
}
// The PPU lags only inside the run loops (the frame runner, run-until-
// return): everything outside them sees it where the clock is. Opening
// asks whether this machine may lag (the board lets it, board_lets_ppu_lag;
// NTSC, no Zapper, no extra scanlines, neither path forced)
// and returns what was allowed before; closing pays what is owed and
// restores that.
bool ppu_lag_open();
void ppu_lag_close(bool allowed_before);
// Drops what is owed without running it and ends the lag (power-on and
// state loads replace the PPU record).
void ppu_lag_discard();
// A board that hears every read strobe (the MMC5) holds the lag off while
// the PPU reads out of step with the dots (rendering switched on or off
// just now, a $2007 access) or nears a line start that changes its IRQ,
// and an MMC1 while its A12 switches banks: the machine then runs as one
// that never lags, free of the lag's tests, and between instructions asks
// this whether it may lag again.
void ppu_lag_resume_if_board_allows();
// The PPU's read strobe where the clock stands, worked out ahead of the
// lagging PPU (which renders, or reads nothing, throughout the lag).
bool ppu_lag_read_strobe_ahead();
// Tests and benchmarks compare the lagging clock with the stepped one.
extern bool ppu_lag_forbidden;

// The tick-1 points are logged as runs: points one cycle apart
// (ntsc_half_dots_per_cycle half-dots) that all take the fast-path tail,
// or a single point that does not (ppu_lag_no_tail marks the begin step
// after an answered register access, which starts at tick 8 and which the
// tail never takes). Offsets are in owed half-dots from the lag's start.
// The run still growing is ppu_lag.open_first/open_count; the points that count
// bus-site cells are logged apart, each with its cells, or, for the turns
// of a repeated loop, as one entry for all of them (null cells, the turns
// in ppu_lag_cell_turns).
constexpr uint32_t ppu_lag_no_tail = 1u << 31;
struct PpuLagRun {
    uint32_t first;  // offset of the first point, | ppu_lag_no_tail
    uint32_t count;  // points in the run
};
// A logged point may close the open run, and so may the quiet stretch
// that follows it and the payment: room for three runs admits a point.
constexpr uint32_t ppu_lag_run_capacity = 4096;
constexpr uint32_t ppu_lag_runs_per_point = 3;
constexpr uint32_t ppu_lag_cell_capacity = 4096;
extern PpuLagRun ppu_lag_runs[ppu_lag_run_capacity];
extern uint32_t ppu_lag_cell_offsets[ppu_lag_cell_capacity];
extern uint64_t* ppu_lag_cell_sites[ppu_lag_cell_capacity];
// `turns` repeats of `cycles` quiet cycles, one point each from the
// entry's offset on, the i-th of a turn counting sites[i] (null for none).
constexpr uint32_t ppu_lag_turn_cycles_max = 9;  // a JMP's three, a poll loop's turn of up to nine
struct PpuLagCellTurns {
    uint32_t cycles;
    uint32_t turns;
    uint64_t* sites[ppu_lag_turn_cycles_max];
    uint32_t cell;  // its place among the logged points, so the single points before it count in one loop
};
// In the order of their entries; never more of them than entries.
extern PpuLagCellTurns ppu_lag_cell_turns[ppu_lag_cell_capacity];

// Where each answered $2002 read started and ended (its seven ticks), in
// owed half-dots from the lag's start.
constexpr uint32_t ppu_lag_read_capacity = 1024;
struct PpuLagRead {
    uint32_t start, end;
};
extern PpuLagRead ppu_lag_read_log[ppu_lag_read_capacity];

// A read of `address` at the access point (tick 0) of a lagging cycle:
// when it is a $2002 read whose bits cannot have changed since the lagging
// position, stores what it returns in value, runs the read's ticks while
// still lagging and returns true. Otherwise changes nothing.
bool ppu_lag_answer_read(uint16_t address, uint8_t& value);

// Where the lag's log stands. A poll loop's turn whose read was answered
// logs, from one mark to the next, what the turn before it logged shifted
// by the half-dots it owed; so do the turns after it while the status
// holds, and the caller may log them in one step.
struct PpuLagMark {
    uint32_t pending, runs, cells, turn_entries, reads, open_first, open_count;
    uint64_t paid;  // payments of every reason
};
PpuLagMark ppu_lag_mark();
// Whether the turn logged since `from` left the open run of tick-1 points
// as it found it, shifted by the half-dots it owed, or grown by all of its
// points, with nothing paid: then its log repeats unchanged, shifted, on
// each turn like it.
bool ppu_lag_turn_repeats(const PpuLagMark& from);
// Logs `turns` more turns like the one since `from`, each owing as many
// half-dots later than the one before, and owes their half-dots. The
// caller saw room for them in the log and before the horizons.
void ppu_lag_repeat_turn(const PpuLagMark& from, uint32_t turns);

// An OAM DMA's $2004 write at the access point of a lagging cycle: when no
// tick-1 point of the lag can fall where the PPU renders, logs it for the
// catch-up to make at its place and returns true (one catch-up per DMA
// instead of one per write). The catch-up counts the points between two
// stops by the class it finds at the first, as if no register access came
// between them; outside rendering a $2004 write leaves every class as it
// was. Otherwise changes nothing.
bool ppu_lag_defer_oam_write(uint8_t value);
// The same for `count` writes of one DMA at once, the i-th at owed offset
// first + i * stride (each where the lag will stand at its access point):
// logs all of them, or none and returns false.
bool ppu_lag_defer_oam_writes(const uint8_t* values, uint32_t count, uint32_t first, uint32_t stride);
// Pays the lag if it holds deferred writes: nothing after the DMA may
// count on the record they have yet to change.
inline void ppu_lag_pay_deferred_writes() {
    if (ppu_lag.writes) ppu_lag_pay(ppu_lag_paid_register);
}

inline bool ppu_lag_has_room_for_point() {
    return ppu_lag.runs + ppu_lag_runs_per_point <= ppu_lag_run_capacity && ppu_lag.cells < ppu_lag_cell_capacity;
}
// Whether `halves` more half-dots may be owed; when not, the PPU is synced
// so that the caller can step it at its ticks. `sample` says the step logs
// a tick-1 point. The common case (already lagging, far from any event)
// stays inline.
bool ppu_lag_take_slow(uint32_t halves, bool sample);
inline bool ppu_lag_take(uint32_t halves, bool sample) {
    if (ppu_lag.pending && ppu_lag.pending + halves <= ppu_lag.horizon &&
        (!sample || ppu_lag_has_room_for_point()))
        return true;
    return ppu_lag.allowed && ppu_lag_take_slow(halves, sample);
}
// Owes the half-dots of a step that ppu_lag_take admitted; first_half says
// whether the step's first half-dot is a first half.
inline void ppu_lag_owe(uint32_t halves, bool first_half) {
    if (ppu_lag.pending == 0) ppu_lag.first_half_next = first_half;
    ppu_lag.pending += halves;
}
inline void ppu_lag_close_open_run() {
    if (ppu_lag.open_count) ppu_lag_runs[ppu_lag.runs++] = {ppu_lag.open_first, ppu_lag.open_count};
}
inline void ppu_lag_log_cells_at(uint64_t* cells, uint32_t offset) {
    ppu_lag_cell_offsets[ppu_lag.cells] = offset;
    ppu_lag_cell_sites[ppu_lag.cells] = cells;
    ppu_lag.cells += 1;
}
inline void ppu_lag_log_cells(uint64_t* cells) { ppu_lag_log_cells_at(cells, ppu_lag.pending); }
// Logs the tick-1 point of the current cycle (the next owed half-dot
// starts tick 1), with the bus-site cells its begin step counts (null for
// none). A point a cycle after the open run's last joins it.
inline void ppu_lag_log_sample(uint64_t* cells) {
    if (ppu_lag.pending != ppu_lag.open_first + ppu_lag.open_count * ntsc_half_dots_per_cycle) {
        ppu_lag_close_open_run();
        ppu_lag.open_first = ppu_lag.pending;
        ppu_lag.open_count = 0;
    }
    ppu_lag.open_count += 1;
    if (cells) ppu_lag_log_cells(cells);
}
// The same for the begin step that follows an answered register access.
inline void ppu_lag_log_sample_after_access(uint64_t* cells) {
    ppu_lag_close_open_run();
    ppu_lag.open_first = ppu_lag.pending | ppu_lag_no_tail;
    ppu_lag.open_count = 1;
    if (cells) ppu_lag_log_cells(cells);
}
// A quiet stretch starts `halves` half-dots before its first tick-1 point:
// the open run is made to end there, so each quiet cycle only adds one.
inline void ppu_lag_open_quiet_run(uint32_t halves) {
    const uint32_t first_quiet = ppu_lag.pending + halves;
    if (first_quiet == ppu_lag.open_first + ppu_lag.open_count * ntsc_half_dots_per_cycle) return;
    ppu_lag_close_open_run();
    ppu_lag.open_first = first_quiet;
    ppu_lag.open_count = 0;
}
// Begins the quiet stretch after a lagging begin step that sampled the NMI
// input: as many cycles as the lag has room for before its horizon and the
// log for their cells, and at most `limit`, the first of them `halves`
// half-dots on.
inline void ppu_lag_begin_quiet_stretch(uint32_t halves, uint32_t limit = UINT32_MAX) {
    const uint32_t room = (ppu_lag.horizon - ppu_lag.pending) / ntsc_half_dots_per_cycle;
    ppu_lag.quiet_cycles = std::min({room, ppu_lag_cell_capacity - ppu_lag.cells, limit});
    if (ppu_lag.quiet_cycles) ppu_lag_open_quiet_run(halves);
}
// The tick-1 point of a quiet cycle, which comes a cycle after the last.
inline void ppu_lag_log_quiet_sample(uint64_t* cells) {
    ppu_lag.open_count += 1;
    if (cells) ppu_lag_log_cells(cells);
}
// Logs the tick-1 points of `cycles` quiet cycles that follow one another,
// none with bus-site cells; the caller then owes their half-dots. A cycle
// is always ntsc_half_dots_per_cycle half-dots, so they join the open run.
inline void ppu_lag_log_quiet_cycles(uint32_t cycles, uint32_t /*halves_per_cycle*/) { ppu_lag.open_count += cycles; }
// The same for `turns` repeats of a loop's `cycles` quiet cycles, the i-th
// of which (up to ppu_lag_turn_cycles_max) counts the bus-site cells
// cells[i] (null for none): one entry for several turns, which the catch-up
// counts by arithmetic (callers repeating several turns keep `cycles` within
// ppu_lag_turn_cycles_max). The quiet stretch never outlasts the room left
// for cells, and each entry takes a cycle or more of it.
inline void ppu_lag_log_quiet_turns(uint64_t* const* cells, uint32_t cycles, uint32_t turns) {
    bool any = false;
    for (uint32_t i = 0; i < cycles; ++i) any |= cells[i] != nullptr;
    if (any && turns == 1) {
        for (uint32_t i = 0; i < cycles; ++i)
            if (cells[i]) ppu_lag_log_cells_at(cells[i], ppu_lag.pending + i * ntsc_half_dots_per_cycle);
    } else if (any) {
        PpuLagCellTurns& entry = ppu_lag_cell_turns[ppu_lag.turn_entries++];
        entry.cycles = cycles;
        entry.turns = turns;
        for (uint32_t i = 0; i < cycles; ++i) entry.sites[i] = cells[i];
        entry.cell = ppu_lag.cells;
        ppu_lag_log_cells(nullptr);
    }
    ppu_lag.open_count += cycles * turns;
}
