#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/clock.h"
#include "core/ppu_lag.h"
#include "recording_units.h"
#include "records/cart.h"

namespace {

void reset_clock(bool pal, unsigned align_or_phase) {
    clock_bus = {};
    clock_bus.region.pal = pal;
    if (pal) clock_bus.region.phase = uint8_t(align_or_phase);
    else clock_bus.hw.align = uint8_t(align_or_phase);
    clock_bus.hw.tick = 1;  // power-on leaves tick 0 done
    cart = {};
    fast_path_accepts = false;
    lag_admits = false;
    irq_line_settled = false;
    apu_lag = {};
    ppu_lag = {};
    ppu_lag.allowed = 1;  // the stand-in's lag_admits decides
    bus_budget_only = 0;
    unit_events.clear();
}

// One bus cycle as the bus runs it: begin (to the access point), the access
// (marked '|', with the ticks a PPU register access runs inside it), end.
void run_cycle(int ticks_inside_access = 0) {
    clock_run_to_access_point();
    unit_events += '|';
    clock_run_ticks(ticks_inside_access);
    clock_start_next_cycle();
}

// The work of each whole cycle: the text between consecutive access marks,
// which starts with the tick 0 that the previous end step ran.
std::vector<std::string> cycles_of(const std::string& log) {
    std::vector<std::string> cycles;
    size_t start = log.find('|');
    while (start != std::string::npos) {
        const size_t next = log.find('|', start + 1);
        if (next == std::string::npos) break;
        cycles.push_back(log.substr(start + 1, next - start - 1));
        start = next;
    }
    return cycles;
}

// Every tick-1 point logged so far, in order: the closed runs, then the
// open one.
std::vector<uint32_t> logged_points() {
    std::vector<uint32_t> points;
    const auto add = [&](uint32_t first, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) points.push_back(first + i * ntsc_half_dots_per_cycle);
    };
    for (uint32_t run = 0; run < ppu_lag.runs; ++run) add(ppu_lag_runs[run].first, ppu_lag_runs[run].count);
    add(ppu_lag.open_first, ppu_lag.open_count);
    return points;
}

size_t count(const std::string& text, char c) { return size_t(std::count(text.begin(), text.end(), c)); }

}  // namespace

// Read off the tick table: tick 0 board clock, half-dot, APU step; tick 4 NMI
// sample; tick 7 IRQ update; tick 11 disk drive; half-dots where
// (tick + align) mod 4 is 0 (first) or 2 (second).
TEST(ClockSchedule, NtscCycleOrderAtEveryAlignment) {
    struct Case {
        unsigned align;
        const char* cycle;
    } cases[] = {
        {0, "FASNFSIFS"},
        {1, "ASFNSIFSF"},
        {2, "SAFNSFISF"},
        {3, "AFSNFISFS"},
    };
    for (const Case& c : cases) {
        reset_clock(false, c.align);
        for (int i = 0; i < 6; ++i) run_cycle();
        for (const std::string& cycle : cycles_of(unit_events)) EXPECT_EQ(cycle, c.cycle) << "align " << c.align;
        EXPECT_EQ(clock_bus.hw.tick, 1);
    }
}

TEST(ClockSchedule, NtscBoardClockAndDiskDriveSitAtTheCycleEdges) {
    reset_clock(false, 0);
    cart.clocked = 1;
    cart.is_disk_system = 1;
    for (int i = 0; i < 4; ++i) run_cycle();
    for (const std::string& cycle : cycles_of(unit_events)) EXPECT_EQ(cycle, "BFASNFSIFSD");
}

TEST(ClockSchedule, FastPathReplacesTicksOneToElevenButKeepsTheDrive) {
    reset_clock(false, 1);
    fast_path_accepts = true;
    cart.is_disk_system = 1;
    for (int i = 0; i < 4; ++i) run_cycle();
    for (const std::string& cycle : cycles_of(unit_events)) EXPECT_EQ(cycle, "AfastD");
}

// While the PPU lags, a cycle runs every other unit at its tick, logs its
// tick-1 point and owes the six half-dots instead of running them; the owed
// run starts with the half the stepped schedule would have run first, and
// each tick-1 point is logged where it falls among them.
TEST(ClockSchedule, LaggingCycleOwesItsHalfDotsAndKeepsTheOtherUnits) {
    struct Case {
        unsigned align;
        bool starts_with_first_half;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        reset_clock(false, c.align);
        lag_admits = true;
        for (int i = 0; i < 5; ++i) run_cycle();
        for (const std::string& cycle : cycles_of(unit_events)) EXPECT_EQ(cycle, "ANI") << "align " << c.align;
        EXPECT_EQ(ppu_lag.pending, 5u * 6u) << "align " << c.align;
        // The lag began at a tick 1, so every tick-1 point is a whole cycle on.
        EXPECT_EQ(logged_points(), (std::vector<uint32_t>{0, 6, 12, 18, 24})) << "align " << c.align;
        // The first cycle began at tick 1, so its owed run starts after tick 0.
        EXPECT_EQ(ppu_lag.first_half_next != 0, c.starts_with_first_half) << "align " << c.align;
    }
}

// Once a lagging begin step has sampled NMI and found the IRQ line settled,
// the next cycles run quiet: the APU still steps at tick 0 and each cycle
// owes its six half-dots and logs its tick-1 point, but NMI and IRQ are not
// touched again. The stretch ends at an APU step that must run for real and
// wherever the bus ends it (a device access, a DMA); the cycle after it
// samples and updates again.
TEST(ClockSchedule, QuietStretchSkipsTheRepeatedNmiAndIrqWorkUntilItEnds) {
    struct Case {
        const char* name;
        bool settled;        // the IRQ line needs no update
        uint32_t apu_limit;  // steps the APU may owe
        int ended_in_cycle;  // the bus ends the stretch inside this cycle's access (-1 never)
        std::vector<std::string> cycles;
    } cases[] = {
        {"open", true, 1000, -1, {"A", "A", "A", "A", "A"}},
        {"unsettled IRQ", false, 1000, -1, {"ANI", "ANI", "ANI", "ANI", "ANI"}},
        {"APU step due", true, 2, -1, {"A", "A", "ANI", "ANI", "ANI"}},
        {"device access", true, 1000, 2, {"A", "A", "ANI", "A", "A"}},
    };
    for (const Case& c : cases) {
        reset_clock(false, 1);
        lag_admits = true;
        irq_line_settled = c.settled;
        apu_lag.limit = c.apu_limit;
        ppu_lag.horizon = 1000;
        for (int i = 0; i < 6; ++i) {
            clock_run_to_access_point();
            unit_events += '|';
            if (i == c.ended_in_cycle) clock_end_quiet_stretch();
            clock_start_next_cycle();
        }
        EXPECT_EQ(cycles_of(unit_events), c.cycles) << c.name;
        EXPECT_EQ(ppu_lag.pending, 6u * 6u) << c.name;
        EXPECT_EQ(logged_points(), (std::vector<uint32_t>{0, 6, 12, 18, 24, 30})) << c.name;
    }
}

// The stretch never reaches past what the lag may owe (its horizon) or
// past the space left in the log of points with bus-site cells (each
// quiet cycle may log one).
TEST(ClockSchedule, QuietStretchStaysInsideTheLagsRoomAndTheLog) {
    struct Case {
        uint32_t horizon;
        uint32_t cells_before;
        uint32_t quiet;
    } cases[] = {
        {6 + 2 * 6 + 5, 0, 2},  // align 1 owes all six half-dots in the begin step
        {6 + 3 * 6, 0, 3},
        {100000, ppu_lag_cell_capacity - 2, 2},
    };
    for (const Case& c : cases) {
        reset_clock(false, 1);
        lag_admits = true;
        irq_line_settled = true;
        ppu_lag.horizon = c.horizon;
        ppu_lag.cells = c.cells_before;
        clock_run_to_access_point();
        EXPECT_EQ(ppu_lag.quiet_cycles, c.quiet) << c.horizon << " " << c.cells_before;
    }
}

// The lag ends at a step the PPU may not lag through: the owed half-dots are
// paid first, then the step runs at its ticks.
TEST(ClockSchedule, StepThatMayNotLagPaysFirst) {
    reset_clock(false, 0);
    lag_admits = true;
    run_cycle();
    lag_admits = false;
    run_cycle();
    run_cycle();
    const std::vector<std::string> cycles = cycles_of(unit_events);
    ASSERT_EQ(cycles.size(), 2u);
    // Tick 0 still lagged (A, its first half owed); the begin step pays.
    EXPECT_EQ(cycles[0], "APSNFSIFS");
    EXPECT_EQ(cycles[1], "FASNFSIFS");
    EXPECT_EQ(ppu_lag.pending, 0u);
}

// PAL: 16 ticks, the half-dot rule shifts with the phase, which advances by
// one per cycle, so five cycles carry 16 dots (3, 3, 3, 3 and 4).
TEST(ClockSchedule, PalCarriesSixteenDotsPerFiveCyclesFromEveryPhase) {
    for (unsigned phase = 0; phase < 5; ++phase) {
        reset_clock(true, phase);
        for (int i = 0; i < 21; ++i) run_cycle();
        const std::vector<std::string> cycles = cycles_of(unit_events);
        ASSERT_EQ(cycles.size(), 20u);
        for (size_t start = 0; start + 5 <= cycles.size(); start += 5) {
            std::vector<size_t> dots;
            size_t second_halves = 0;
            for (size_t i = start; i < start + 5; ++i) {
                dots.push_back(count(cycles[i], 'F'));
                second_halves += count(cycles[i], 'S');
            }
            EXPECT_EQ(second_halves, 16u);
            std::sort(dots.begin(), dots.end());
            EXPECT_EQ(dots, (std::vector<size_t>{3, 3, 3, 3, 4})) << "phase " << phase;
        }
        for (const std::string& cycle : cycles) {
            EXPECT_EQ(count(cycle, 'A'), 1u);
            EXPECT_EQ(count(cycle, 'N'), 1u);
            EXPECT_EQ(count(cycle, 'I'), 1u);
        }
    }
}

// Tick 0 under PAL: a first half runs before the APU step, a second half
// after it. The cycle after the first access point runs at the phase + 1.
TEST(ClockSchedule, PalTickZeroOrdersTheApuStepAroundTheHalfDot) {
    struct Case {
        unsigned phase;
        const char* start;
    } cases[] = {{4, "FA"}, {1, "AS"}, {2, "AF"}};
    for (const Case& c : cases) {
        reset_clock(true, c.phase);
        run_cycle();
        run_cycle();
        EXPECT_EQ(cycles_of(unit_events)[0].substr(0, 2), c.start) << "phase " << c.phase;
    }
}

// A PPU register access runs 7 ticks (PAL 9) inside the access: the work
// moves, but every cycle still has its 12 (16) ticks and none runs twice.
TEST(ClockSchedule, RegisterAccessTicksKeepTheCycleWhole) {
    for (bool pal : {false, true}) {
        for (unsigned align = 0; align < (pal ? 5u : 4u); ++align) {
            reset_clock(pal, align);
            for (int i = 0; i < 10; ++i) run_cycle();
            std::string plain = unit_events;
            const uint64_t plain_ticks_end = clock_bus.hw.tick;

            reset_clock(pal, align);
            for (int i = 0; i < 10; ++i) run_cycle(i % 3 == 1 ? 7 : 0);
            std::string with_reads = unit_events;
            plain.erase(std::remove(plain.begin(), plain.end(), '|'), plain.end());
            with_reads.erase(std::remove(with_reads.begin(), with_reads.end(), '|'), with_reads.end());
            EXPECT_EQ(with_reads, plain) << (pal ? "PAL " : "NTSC ") << align;
            EXPECT_EQ(clock_bus.hw.tick, plain_ticks_end);
        }
    }
}

TEST(ClockSchedule, ExtraScanlinesStopTheApuOnly) {
    reset_clock(false, 0);
    clock_bus.extra.active = 1;
    for (int i = 0; i < 4; ++i) run_cycle();
    for (const std::string& cycle : cycles_of(unit_events)) EXPECT_EQ(cycle, "FSNFSIFS");
}

TEST(ClockSchedule, BudgetOnlyModeRunsNoTicksInsideAccesses) {
    reset_clock(false, 0);
    bus_budget_only = 1;
    clock_run_ticks(7);
    EXPECT_EQ(unit_events, "");
    EXPECT_EQ(clock_bus.hw.tick, 1);
}

TEST(ClockSchedule, HwAndTimeBlocksLoadByteExactly) {
    uint8_t image[sizeof(HwState)];
    for (size_t i = 0; i < sizeof image; ++i) image[i] = uint8_t(i * 7 + 3);
    image[0] = 9;   // tick
    image[1] = 3;   // align
    ASSERT_TRUE(clock_hw_block_load(image, sizeof image, true));
    EXPECT_EQ(std::memcmp(&clock_bus.hw, image, sizeof image), 0);
    EXPECT_EQ(clock_bus.hw.cpu_addr, uint16_t(image[16] | image[17] << 8));
    EXPECT_EQ(clock_bus.hw.ram[0], image[23]);

    uint8_t time[8] = {5, 0, 2, 0, 1, 0, 0, 0};
    ASSERT_TRUE(clock_time_block_load(time, sizeof time, true));
    EXPECT_EQ(clock_bus.extra.scanlines, 5);
    EXPECT_EQ(clock_bus.extra.line, 2);
    EXPECT_EQ(clock_bus.extra.active, 1);
    EXPECT_EQ(std::memcmp(&clock_bus.extra, time, sizeof time), 0);
}

TEST(ClockSchedule, BlocksThatWouldIndexOutOfRangeAreRefusedAndChangeNothing) {
    const HwState before = clock_bus.hw;
    uint8_t image[sizeof(HwState)] = {};
    struct Case {
        uint8_t tick, align;
        bool accepted;
    } cases[] = {{0, 0, true}, {16, 3, true}, {17, 0, false}, {0, 4, false}, {255, 255, false}};
    for (const Case& c : cases) {
        image[0] = c.tick;
        image[1] = c.align;
        EXPECT_EQ(clock_hw_block_load(image, sizeof image, false), c.accepted);
    }
    EXPECT_FALSE(clock_hw_block_load(image, sizeof image - 1, true));
    EXPECT_EQ(std::memcmp(&clock_bus.hw, &before, sizeof before), 0);

    const uint8_t bad_time[][8] = {
        {7, 1, 0, 0, 0, 0, 0, 0},  // 263 extra scanlines
        {0, 0, 1, 0, 0, 0, 0, 0},  // a current line while inactive
        {0, 0, 0, 0, 2, 0, 0, 0},  // active is not a boolean
        {0, 0, 0, 0, 0, 1, 0, 0},  // a non-zero pad byte
    };
    for (const auto& time : bad_time) EXPECT_FALSE(clock_time_block_load(time, 8, true));
}
