// What each of the twelve master-clock ticks of an NTSC CPU cycle runs, one
// table per alignment of the PPU's dots against the CPU cycle. The clock's
// loop, its unrolled sequences and the PPU's rendering fast path all read
// this one table, so the order of the units cannot drift between them.
// Stands alone: no other project header.
#pragma once

#include <array>
#include <cstdint>

// The steps of one tick, run in this order when several fall on one tick.
enum NtscStep : uint8_t {
    ntsc_step_board = 1 << 0,        // clock a board that counts CPU cycles
    ntsc_step_nmi = 1 << 1,          // sample the PPU's NMI output
    ntsc_step_irq = 1 << 2,          // update the APU's IRQ line
    ntsc_step_first_half = 1 << 3,   // the first half of a dot
    ntsc_step_second_half = 1 << 4,  // the second half of a dot
    ntsc_step_apu = 1 << 5,          // step the APU (unless in extra scanlines)
    ntsc_step_drive = 1 << 6,        // step the disk drive
};

constexpr unsigned ntsc_schedule_ticks = 12;
constexpr unsigned ntsc_half_dots_per_cycle = 6;

// Tick 0 clocks the board and steps the APU, tick 4 samples NMI, tick 7
// updates the IRQ line, tick 11 steps the drive; (tick + align) mod 4 = 0
// runs a first half-dot, = 2 a second half, so three dots fall in a cycle.
constexpr uint8_t ntsc_steps_of(unsigned tick, unsigned align) {
    uint8_t steps = 0;
    if (tick == 0) steps |= ntsc_step_board | ntsc_step_apu;
    if (tick == 4) steps |= ntsc_step_nmi;
    if (tick == 7) steps |= ntsc_step_irq;
    if (tick == 11) steps |= ntsc_step_drive;
    if ((tick + align) % 4 == 0) steps |= ntsc_step_first_half;
    if ((tick + align) % 4 == 2) steps |= ntsc_step_second_half;
    return steps;
}

using NtscCycleSchedule = std::array<uint8_t, ntsc_schedule_ticks>;

inline constexpr std::array<NtscCycleSchedule, 4> ntsc_schedule = [] {
    std::array<NtscCycleSchedule, 4> table{};
    for (unsigned align = 0; align < 4; ++align)
        for (unsigned tick = 0; tick < ntsc_schedule_ticks; ++tick) table[align][tick] = ntsc_steps_of(tick, align);
    return table;
}();

// First half-dots in ticks First..11 of a cycle at an alignment.
constexpr unsigned ntsc_first_halves_from(unsigned first, unsigned align) {
    unsigned count = 0;
    for (unsigned tick = first; tick < ntsc_schedule_ticks; ++tick)
        count += (ntsc_schedule[align][tick] & ntsc_step_first_half) != 0;
    return count;
}

// The half-dots that ticks First..Last of a cycle run, and whether the
// first of them is a first half: what a cycle owes the PPU while it lags.
struct NtscOwedHalves {
    uint8_t halves;
    uint8_t first_is_first_half;
};
constexpr NtscOwedHalves ntsc_owed_halves(unsigned first, unsigned last, unsigned align) {
    NtscOwedHalves owed{0, 0};
    for (unsigned tick = last + 1; tick-- > first;) {
        const uint8_t steps = ntsc_schedule[align][tick];
        if (steps & (ntsc_step_first_half | ntsc_step_second_half)) {
            owed.halves += 1;
            owed.first_is_first_half = (steps & ntsc_step_first_half) != 0;
        }
    }
    return owed;
}
// The end step's tick 0, and the begin step's ticks 1-11, by alignment.
inline constexpr std::array<NtscOwedHalves, 4> ntsc_owed_at_tick0 = {
    ntsc_owed_halves(0, 0, 0), ntsc_owed_halves(0, 0, 1), ntsc_owed_halves(0, 0, 2), ntsc_owed_halves(0, 0, 3)};
inline constexpr std::array<NtscOwedHalves, 4> ntsc_owed_to_access_point = {
    ntsc_owed_halves(1, 11, 0), ntsc_owed_halves(1, 11, 1), ntsc_owed_halves(1, 11, 2), ntsc_owed_halves(1, 11, 3)};
static_assert(ntsc_owed_to_access_point[1].halves + ntsc_owed_at_tick0[1].halves == ntsc_half_dots_per_cycle);
