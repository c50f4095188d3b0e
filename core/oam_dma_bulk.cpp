#include "core/oam_dma_bulk.h"

#include <algorithm>

#include "core/bus.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"
#include "records/ntsc_schedule.h"
#include "records/trace.h"
#include "video_audio/apu.h"

bool oam_dma_bulk_forbidden;
uint64_t oam_dma_bulk_cycles;

namespace {

HwState& hw = clock_bus.hw;

// A get cycle and the put cycle after it move one byte.
constexpr uint32_t cycles_per_byte = 2;
constexpr uint32_t halves_per_byte = cycles_per_byte * ntsc_half_dots_per_cycle;

// The cycles' own conditions: a lagging PPU on a board that neither counts
// CPU cycles nor has a drive (their steps run every cycle), no trace, the
// DMA past its halt and alignment with more than its last byte ahead, no
// DMC DMA, an APU that steps at every cycle (the DMA keeps it from owing)
// and an IRQ line that its updates leave as it is. The bytes come from CPU
// RAM while the CPU does not sit on the I/O registers, so that reading them
// has no other effect.
bool cycles_may_run_in_bulk() {
    return !oam_dma_bulk_forbidden && !trace_enabled && ppu_lag.allowed && ppu_lag.pending && !cart.clocked &&
           !cart.is_disk_system && !apu.put && apu.oam_dma && !apu.oam_dma_first && !apu.oam_dma_halt &&
           apu.oam_dma_index < 255 && !apu.dmc_dma && apu.oam_dma_page < 0x20 &&
           (hw.cpu_addr & 0xFFE0) != 0x4000 && apu_lag.owed == 0 && apu_lag.limit == 0 &&
           apu_irq_line_settled();
}

// Bytes whose cycles fit: the lag's room before its horizon and in its
// logs, the APU's quiet steps ahead, the bytes before the last.
uint32_t bytes_that_fit() {
    // The first point may close the open run.
    if (ppu_lag.runs + 1 + ppu_lag_runs_per_point > ppu_lag_run_capacity ||
        ppu_lag.cells >= ppu_lag_cell_capacity)
        return 0;
    const uint32_t room = (ppu_lag.horizon - ppu_lag.pending) / halves_per_byte;
    const uint32_t quiet = apu_quiet_steps_through_oam_dma() / cycles_per_byte;
    return std::min({room, quiet, uint32_t(255 - apu.oam_dma_index)});
}

// Each cycle's end step owes tick 0's half-dots and steps the APU; its
// begin step logs the tick-1 point (one a cycle after the last joins the
// open run), owes the rest of the cycle, samples NMI and updates the IRQ
// line, then opens a quiet stretch as far as the lag has room. The NMI
// input was sampled in this lag before the first of them (by the begin
// step of the cycle the run starts at, or before its quiet stretch), and
// the PPU's record stands still while it lags, so the samples repeat it;
// the settled IRQ line stays as it is.
void run_cycles(uint32_t cycles) {
    const unsigned align = hw.align & 3;
    const uint32_t at_tick0 = ntsc_owed_at_tick0[align].halves;
    apu_run_quiet_steps(cycles);
    ppu_lag_owe(at_tick0, ntsc_owed_at_tick0[align].first_is_first_half);
    ppu_lag_log_sample(nullptr);
    ppu_lag_log_quiet_cycles(cycles - 1, ntsc_half_dots_per_cycle);
    ppu_lag.pending += cycles * ntsc_half_dots_per_cycle - at_tick0;
    ppu_lag_begin_quiet_stretch(at_tick0);
    hw.cycles += cycles;
    bus_dma_halt_count += cycles;
    hr_count_dma_cycles(true, cycles);
    oam_dma_bulk_cycles += cycles;
}

}  // namespace

bool oam_dma_run_in_bulk() {
    if (!cycles_may_run_in_bulk()) return false;
    const uint32_t bytes = bytes_that_fit();
    if (bytes == 0) return false;
    // The writes wait in the lag's log, and the page stays as it is.
    const uint8_t* values = &hw.ram[(apu.oam_dma_page << 8 | apu.oam_dma_index) & 0x7FF];
    const uint32_t first_write = ppu_lag.pending + ntsc_half_dots_per_cycle;
    if (!ppu_lag_defer_oam_writes(values, bytes, first_write, halves_per_byte)) return false;
    run_cycles(bytes * cycles_per_byte);
    const uint8_t last = values[bytes - 1];
    apu.oam_dma_index = uint8_t(apu.oam_dma_index + bytes);
    apu.oam_dma_aligned = 1;
    apu.oam_dma_value = last;
    hw.data_driven = 1;
    hw.data_bus = last;
    hw.internal_bus = last;
    return true;
}
