// The clock and bus record: the fields of the "HW  ", "TIME", "REGN" and
// Zapper sections. The chips read and step it; only the bus and the clock
// (core/clock.h) advance time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/zapper_state.h"

// The "HW  " save-state section: clock and bus fields and the CPU RAM.
struct HwState {
    uint8_t tick;          // next tick to run in the current CPU cycle
    uint8_t align;         // NTSC CPU/PPU alignment 0..3
    uint8_t zero0[6];
    uint64_t cycles;       // CPU cycles since power-on, DMA cycles included
    uint16_t cpu_addr;     // address of the current bus cycle
    uint8_t cpu_reading;   // 1 while the current cycle is a read
    uint8_t data_bus;      // external data bus: the value of open-bus reads
    uint8_t internal_bus;  // the CPU's internal bus
    uint8_t data_driven;   // a device drove the data bus in this read
    uint8_t irq_line;      // composed IRQ line (APU frame, DMC, board)
    uint8_t ram[2048];     // CPU RAM, mirrored over $0000-$1FFF
    uint8_t zero1;
};
static_assert(sizeof(HwState) == 2072);
static_assert(offsetof(HwState, cycles) == 8);
static_assert(offsetof(HwState, cpu_addr) == 16);
static_assert(offsetof(HwState, cpu_reading) == 18);
static_assert(offsetof(HwState, irq_line) == 22);
static_assert(offsetof(HwState, ram) == 23);

// The "TIME" section: the extra-scanline enhancement.
struct ExtraScanlineState {
    uint16_t scanlines;  // configured extra scanlines per frame, 0..262
    uint16_t line;       // extra scanlines already inserted this frame
    uint8_t active;      // the PPU holds line 240 for an extra scanline
    uint8_t zero[3];
};
static_assert(sizeof(ExtraScanlineState) == 8);
static_assert(offsetof(ExtraScanlineState, active) == 4);

// The "REGN" section (written only on PAL machines).
struct RegionState {
    uint8_t pal;    // 1 under PAL
    uint8_t phase;  // PAL dot phase 0..4, advances by one per CPU cycle
    uint8_t zero[6];
};
static_assert(sizeof(RegionState) == 8);

struct ClockBusState {
    ZapperState zapper;
    RegionState region;
    ExtraScanlineState extra;
    HwState hw;
};

extern ClockBusState clock_bus;

constexpr int ntsc_ticks_per_cycle = 12;
constexpr int pal_ticks_per_cycle = 16;

// The CPU clock of each region, in Hz.
inline double region_cpu_hz(bool pal) { return pal ? 1662607.03125 : 1789772.6666666667; }
