// The master clock. Each CPU bus cycle is cut into ticks (12 NTSC, 16 PAL)
// and each unit steps at a fixed tick: the PPU's half-dots, the board's M2
// clock, the APU step, the NMI sample, the IRQ line update and the disk drive.
// The bus (core/bus.cpp) drives it; nothing else advances time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cartridge/zapper_state.h"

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

// Runs the rest of the current cycle up to its access point (begin step).
void clock_run_to_access_point();
// Runs the one tick that starts the next cycle (end step).
void clock_start_next_cycle();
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
