// The begin and end steps of the CPU's own bus cycles, with the common case
// inline. While the PPU lags in a quiet stretch (core/ppu_lag.h) a cycle
// changes nothing but bookkeeping: it records its address and access kind,
// counts the access, logs its tick-1 point and owes the PPU's half-dots and
// the APU's step. That is most cycles, and done here it costs no call
// frame; every other cycle goes through cpu_begin_cycle / cpu_end_cycle.
//
// Machines that never lag (boards that watch the PPU bus or are clocked by
// the CPU, PAL, extra scanlines...) would pay that test on every cycle for
// nothing, so the interpreter picks the kind of cycle once per instruction:
// CycleMode::plain goes straight to the out-of-line steps.
#pragma once

#include <cstdint>

#include "core/bus.h"
#include "core/clock.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "records/clock_bus_state.h"
#include "records/trace.h"
#include "video_audio/apu.h"

// lagging: the machine may lag, a cycle may be quiet (the inline steps).
// plain: the machine cannot lag during this instruction; only opening the
// lag between instructions allows it.
// charged: every cycle of this instruction is known to be quiet (the caller
// saw room for all of them in the stretch): a cycle only notes itself and
// logs its bus-site cells, and cpu_charge_quiet_cycles owes them all at
// once.
// shared: the lagging steps, in one out-of-line function per kind of cycle
// (core/cpu.cpp). Translated code folds each instruction into its site, and
// the inline steps at every site made the generated units many times larger
// and slower to compile, for little speed over a call.
enum class CycleMode : uint8_t { lagging, plain, charged, shared };

// The cycle mode of an instruction-byte policy (core/cpu_addressing.h):
// its own when it names one, else lagging, which is right for any cycle.
template <class F>
consteval CycleMode cycle_mode_of() {
    if constexpr (requires { F::cycle_mode; }) return F::cycle_mode;
    else return CycleMode::lagging;
}
// The cycle mode of its write cycles: its own when it names one, else plain.
template <class F>
consteval CycleMode write_mode_of() {
    if constexpr (requires { F::write_mode; }) return F::write_mode;
    else return CycleMode::plain;
}

// What every begin step notes of its cycle.
inline void cpu_note_cycle_start(uint16_t address, uint8_t kind) {
    HwState& hw = clock_bus.hw;
    hw.cpu_addr = address;
    hw.cpu_reading = kind & 1;
    bus_cycle_is_opcode_fetch = (kind & 3) == 3;
    bus_dma_halt_count = 0;
}

// A quiet stretch only runs while the machine may lag, and it ends before
// anything else can run the clock, so a cycle inside it is quiet at its
// begin step. Budget-only mode lets no time pass at all.
[[gnu::always_inline]] inline void cpu_begin_cycle_inline(uint16_t address, uint8_t kind) {
    if (ppu_lag.quiet_cycles && !bus_budget_only) [[likely]] {
        cpu_note_cycle_start(address, kind);
        clock_run_quiet_to_access_point(hr_count_access_cells(kind, address));
        return;
    }
    cpu_begin_cycle(address, kind);
}

// The end step is quiet when the stretch goes on and the APU may owe its
// step; the cycle trace notes every end step itself. Extra scanlines add
// CPU time that the APU does not see.
[[gnu::always_inline]] inline void cpu_end_cycle_inline(bool last) {
    if (clock_start_next_cycle_is_quiet() && !(bus_budget_only | trace_enabled)) [[likely]] {
        if (apu.dmc_dma) [[unlikely]]
            apu_drop_implicit_abort();
        clock_bus.hw.cycles += 1;
        if (!clock_bus.extra.active) apu_owe_step();
        clock_owe_quiet_tick0();
        return;
    }
    cpu_end_cycle(last);
}

// Cycles run in the charged mode since the last charge.
extern uint32_t cpu_charged_cycles;

// The begin step of a charged cycle: its tick-1 point comes a cycle after
// the charged ones before it.
[[gnu::always_inline]] inline void cpu_begin_charged_cycle(uint16_t address, uint8_t kind) {
    cpu_note_cycle_start(address, kind);
    if (uint64_t* cells = hr_count_access_cells(kind, address))
        ppu_lag_log_cells_at(cells, ppu_lag.pending + cpu_charged_cycles * ntsc_half_dots_per_cycle);
    cpu_charged_cycles += 1;
}

// What the inline quiet steps of the charged cycles would have done but
// note them: their tick-1 points join the open run, and their half-dots,
// APU steps and time are owed.
[[gnu::always_inline]] inline void cpu_charge_quiet_cycles() {
    const uint32_t count = cpu_charged_cycles;
    cpu_charged_cycles = 0;
    ppu_lag_log_quiet_cycles(count, ntsc_half_dots_per_cycle);
    ppu_lag.pending += count * ntsc_half_dots_per_cycle;
    ppu_lag.quiet_cycles -= count;
    apu_owe_steps(count);
    clock_bus.hw.cycles += count;
}

template <CycleMode C>
[[gnu::always_inline]] inline void cpu_begin_cycle_in(uint16_t address, uint8_t kind) {
    if constexpr (C == CycleMode::lagging || C == CycleMode::shared) cpu_begin_cycle_inline(address, kind);
    else if constexpr (C == CycleMode::charged) cpu_begin_charged_cycle(address, kind);
    else cpu_begin_cycle(address, kind);
}

template <CycleMode C>
[[gnu::always_inline]] inline void cpu_end_cycle_in(bool last) {
    if constexpr (C == CycleMode::lagging || C == CycleMode::shared) cpu_end_cycle_inline(last);
    else if constexpr (C == CycleMode::plain) cpu_end_cycle(last);
}
