// An OAM DMA run in bulk. While the PPU lags clear of rendering, the DMA's
// cycles change little but counts: each reads a byte of CPU RAM or leaves
// its write in the lag's log, steps the APU quietly, owes the PPU its
// half-dots and logs its tick-1 point, and the NMI and IRQ steps repeat
// what the first of them saw. When nothing else can happen in them, the
// run makes all of that at once and leaves what the cycles one by one
// would have left, the performance counters included.
#pragma once

#include <cstdint>

// Tests compare the bulk run with the DMA's cycles one by one.
extern bool oam_dma_bulk_forbidden;
// Cycles run in bulk since the process started.
extern uint64_t oam_dma_bulk_cycles;

// At the access point of an OAM DMA's cycle: when it is a get cycle from
// which the DMA's cycles may run in bulk, runs as many as it may, ending
// before the cycle that writes the last byte (whose write ends the DMA and
// pays the lag), and answers whether it ran any.
bool oam_dma_run_in_bulk();
