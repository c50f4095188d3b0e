/*
 * Takes the place of the PPU, APU, board and CPU behind the master clock, so the clock can be
 * tested without emulating them. The main unit steps append their mark to unit_events, and the
 * order of those marks is what the tests compare. The flags a test sets beforehand decide whether
 * the fast path, the PPU lag and the settled IRQ line are granted. The remaining functions do
 * nothing or give a fixed answer.
 */
#include "recording_units.h"

#include <cstdint>

#include "cartridge/board.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "records/cart.h"
#include "video_audio/audio_output.h"
#include "video_audio/ppu_read_prediction.h"

std::string unit_events;
bool fast_path_accepts;
bool lag_admits;
bool irq_line_settled;

CartDescriptor cart;
CpuRegisters cpu;
HrCounters hr;
uint8_t bus_budget_only;
uint8_t bus_cycle_is_opcode_fetch;
uint8_t bus_watch_map[bus_watch_map_size];

void ppu_first_half_dot() { unit_events += 'F'; }
void ppu_second_half_dot() { unit_events += 'S'; }
int ppu_fast_cpu_cycle(unsigned) {
    // A refused call leaves no mark, so a stepped cycle logs only its units.
    if (fast_path_accepts) unit_events += "fast";
    return fast_path_accepts;
}
uint8_t ppu_nmi_output() {
    unit_events += 'N';
    return 0;
}
void ppu_catch_up(uint32_t, unsigned) {}
void apu_clock_cycle() {
    unit_events += 'A';
    // The count lets a test end a quiet stretch through apu_lag.limit: with a limit of 2 the
    // cycles read A, A, then ANI.
    apu_lag.owed += 1;
}
bool apu_update_irq_line() {
    unit_events += 'I';
    return false;
}
bool apu_irq_line_settled() { return irq_line_settled; }
void apu_catch_up(uint32_t) {}
ApuLag apu_lag;
// Audio output stays off: no board's steps are owed with the APU's.
AudioOutputStage audio_output;
bool apu_audio_lag_forbidden;
void apu_pay_owed_steps() { apu_lag.owed = 0; }
void apu_owe_with_board(bool on) { apu_lag.with_board = on; }
bool board_has_expansion_audio() { return false; }
void board_cpu_cycle() { unit_events += 'B'; }
// A board step while half-dots are owed: 'b' and the strobe level told.
void board_cpu_cycle_ahead_of_ppu(bool read_strobe) { unit_events += read_strobe ? "b1" : "b0"; }
void board_drive_tick() { unit_events += 'D'; }
uint32_t board_quiet_cycles() { return 0; }
void board_run_quiet_cycles(const BoardQuietCycles&) {}
uint32_t ppu_read_strobes_ahead(uint32_t, bool, uint32_t) { return 0; }
bool cpu_irq_line() { return false; }

PpuLag ppu_lag;
PpuLagRun ppu_lag_runs[ppu_lag_run_capacity];
uint32_t ppu_lag_cell_offsets[ppu_lag_cell_capacity];
uint64_t* ppu_lag_cell_sites[ppu_lag_cell_capacity];
PpuLagCellTurns ppu_lag_cell_turns[ppu_lag_cell_capacity];
// The stand-in admits or refuses every step, pending or not.
bool ppu_lag_take_slow(uint32_t, bool) {
    // Settling comes before the refusal is returned, so P precedes the half-dots stepped next, as
    // in APSNFSIFS.
    if (!lag_admits) ppu_lag_sync(ppu_lag_paid_stepped);
    return lag_admits;
}
void ppu_lag_pay(PpuLagReason) {
    unit_events += 'P';
    // The debt is cleared without logging F or S; P is its only trace.
    ppu_lag.pending = 0;
    ppu_lag.quiet_cycles = 0;
}
bool ppu_lag_read_strobe_ahead() { return false; }
// Clears the same state as paying but logs nothing, so dropped half-dots never read as paid ones.
void ppu_lag_discard() {
    ppu_lag.pending = 0;
    ppu_lag.quiet_cycles = 0;
}
