// The lagging PPU must leave every result as stepping it at its ticks does:
// programs that watch the PPU from the CPU run both ways and every frame's
// hash line, picture, performance counters and mark-line visits agree.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cartridge/fds_drive.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "fds_test_disk.h"
#include "records/cart.h"
#include "records/evring.h"
#include "records/frame_signals.h"
#include "state_test_support.h"
#include "video_audio/ppu.h"

namespace {

struct MarkVisit {
    uint64_t cycles;
    uint16_t scanline, dot;
    bool operator==(const MarkVisit&) const = default;
};
std::vector<MarkVisit> mark_visits;
void note_mark_visit() { mark_visits.push_back({machine_cycles(), ppu_scanline(), ppu_dot()}); }

struct LagCase {
    const char* program;
    unsigned alignment;
    int32_t mark;        // mark_line, -1 for none
    bool disk = false;   // the program stands in for the disk system's BIOS
    int mapper = -1;     // a board number for the header in place of the program's own
};

// One side: the disk-info block, then varied bytes for the disk programs
// to read.
std::vector<uint8_t> disk_image() {
    std::vector<uint8_t> side = fds_test::disk_info_block(0);
    const size_t info = side.size();
    side.resize(fds_side_size);
    for (size_t i = info; i < side.size(); ++i) side[i] = uint8_t(i * 7 + (i >> 8) + 1);
    return fds_test::fwnes({side});
}

bool load(const LagCase& c, const std::vector<uint8_t>& program) {
    if (!c.disk) return cart_load_image(program.data(), program.size());
    const std::vector<uint8_t> image = disk_image();
    return cart_load_disk_system(program.data(), program.size(), image.data(), image.size(), nullptr);
}

struct LagRun {
    std::vector<std::string> lines;
    std::vector<MarkVisit> marks;
    uint64_t owed_halves;
};

LagRun run(const LagCase& c, bool lagging, int frames) {
    const FreshReportCounters counters;
    ppu_lag_forbidden = !lagging;
    mark_visits.clear();
    LagRun out;
    std::vector<uint8_t> image = read_test_program(c.program);
    EXPECT_FALSE(image.empty()) << c.program;
    if (c.mapper >= 0 && image.size() > 7) {
        image[6] = uint8_t((image[6] & 0x0F) | (c.mapper & 0x0F) << 4);
        image[7] = uint8_t((image[7] & 0x0F) | (c.mapper & 0xF0));
    }
    if (image.empty() || !load(c, image)) return out;
    machine_power_on(c.alignment);
    trace_enabled = 1;
    mark_line = c.mark;
    mid_frame_callback = note_mark_visit;
    const uint64_t owed_before = ppu_lag.owed_halves;
    for (int f = 0; f < frames; ++f) {
        machine_set_buttons(0, uint8_t(f * 37));
        cpu_run_frame();
        // The board's registers whole, with what the state hash leaves out
        // (the time the MMC3's A12 last fell).
        char extra[192];
        std::snprintf(extra, sizeof extra, " board=%016llX picture=%016llX hr=%016llX ppuctr=%016llX",
                      static_cast<unsigned long long>(record_hash(&cart.regs, sizeof cart.regs)),
                      static_cast<unsigned long long>(record_hash(&ppu_picture, sizeof ppu_picture)),
                      static_cast<unsigned long long>(record_hash(&hr, sizeof hr)),
                      static_cast<unsigned long long>(record_hash(&ppu_counters, sizeof ppu_counters)));
        out.lines.push_back(hash_line(f) + extra);
    }
    out.marks = mark_visits;
    out.owed_halves = ppu_lag.owed_halves - owed_before;
    trace_enabled = 0;
    mark_line = -1;
    mid_frame_callback = nullptr;
    ppu_lag_forbidden = false;
    return out;
}

// The lagging run must end every frame as the stepping one did, and visit
// the mark line at the same cycles and dots.
void expect_same_frames(const LagRun& lagging, const LagRun& stepped, int frames) {
    ASSERT_EQ(stepped.lines.size(), size_t(frames));
    ASSERT_EQ(lagging.lines.size(), size_t(frames));
    for (int f = 0; f < frames; ++f) ASSERT_EQ(lagging.lines[f], stepped.lines[f]) << "frame " << f;
    EXPECT_EQ(lagging.marks, stepped.marks);
}

// Runs `program` stepping, then lagging, from `alignment` and expects the
// same frames of both; answers the lag's record as it stood before the
// lagging run, so that the caller can tell how the lag went.
PpuLag expect_lagging_as_stepping(const char* program, unsigned alignment, int frames) {
    const LagCase c{program, alignment, -1};
    const LagRun stepped = run(c, false, frames);
    const PpuLag before = ppu_lag;
    const LagRun lagging = run(c, true, frames);
    expect_same_frames(lagging, stepped, frames);
    return before;
}

// Runs a $2002 poll program lagging and stepping at every alignment and
// expects the same frames. Most polls must be answered (and, given
// `absorbed_per_frame`, run through) for the comparison to count, and none
// mispredicted.
void expect_polls_as_stepping(const char* program, int frames, uint64_t answered_per_frame,
                              uint64_t absorbed_per_frame) {
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const PpuLag before = expect_lagging_as_stepping(program, alignment, frames);
        EXPECT_GT(ppu_lag.answered_reads - before.answered_reads, uint64_t(frames) * answered_per_frame);
        EXPECT_GE(ppu_lag.absorbed_reads - before.absorbed_reads, uint64_t(frames) * absorbed_per_frame);
        EXPECT_EQ(ppu_lag.mispredicted_reads, before.mispredicted_reads);
    }
}

TEST(PpuLag, SameResultsAsSteppingThePpuAtItsTicks) {
    const LagCase cases[] = {
        {"lag_probe.nes", 0, -1},    {"lag_probe.nes", 1, 100},     {"lag_probe.nes", 2, 0},
        {"lag_probe.nes", 3, 240},   {"state_frames.nes", 1, 261}, {"state_frames.nes", 2, -1},
    };
    constexpr int frames = 30;
    for (const LagCase& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " alignment " + std::to_string(c.alignment) + " mark " +
                     std::to_string(c.mark));
        const LagRun stepped = run(c, false, frames);
        const LagRun lagging = run(c, true, frames);
        EXPECT_EQ(stepped.owed_halves, 0u);
        // The lag must cover most of each frame for the comparison to count.
        EXPECT_GT(lagging.owed_halves, uint64_t(frames) * 89342);
        expect_same_frames(lagging, stepped, frames);
        if (c.mark >= 0) {
            EXPECT_GE(stepped.marks.size(), size_t(frames - 1));
        }
    }
}

// Whole frames of RAM work: each lag runs from one register access to the
// next across line ends, the render, line-end, idle and blank classes, the
// pre-render line and the frame end (the odd-frame skipped dot), with what
// is shown changing on many lines and dots. Every point of these long runs
// must count in the class and column stepping counts it in.
TEST(PpuLag, LongLagsCountEveryPointWhereSteppingCountsIt) {
    constexpr int frames = 34;
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        for (int32_t mark : {-1, int32_t(alignment * 70)}) {
            SCOPED_TRACE("alignment " + std::to_string(alignment) + " mark " + std::to_string(mark));
            const LagCase c{"lag_runs.nes", alignment, mark};
            const LagRun stepped = run(c, false, frames);
            const PpuLag before = ppu_lag;
            const LagRun lagging = run(c, true, frames);
            // The lags must be long: most of each frame owed, and over three
            // lines a payment on average even with the thousand register
            // writes of the program's loading counted.
            uint64_t payments = 0;
            for (int reason = 0; reason < ppu_lag_reason_count; ++reason)
                payments += ppu_lag.paid[reason] - before.paid[reason];
            EXPECT_GT(lagging.owed_halves, uint64_t(frames) * 150000);
            EXPECT_GT(lagging.owed_halves, payments * 3 * 682);
            expect_same_frames(lagging, stepped, frames);
        }
    }
}

// OAM DMA's writes wait in the lag's log where no dot renders: in the blank,
// into the pre-render line and with rendering off mid-frame, and not once
// the DMA runs into the visible lines. In the blank, with rendering on or
// off, the catch-up makes them as one copy from an OAM address that moves.
// Every frame's hash line, picture and counters must be stepping's, with a
// good part of the writes deferred and of the blank's copied.
TEST(PpuLag, OamDmaWritesMadeByTheCatchUpLeaveWhatSteppingLeaves) {
    constexpr int frames = 48;
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const PpuLag before = expect_lagging_as_stepping("oam_dma_lag.nes", alignment, frames);
        // Over half of the two DMAs' 512 writes a frame.
        EXPECT_GT(ppu_lag.deferred_writes - before.deferred_writes, uint64_t(frames) * 256);
        EXPECT_GT(ppu_lag.copied_writes - before.copied_writes, uint64_t(frames) * 128);
    }
}

// $2007 accesses with rendering off all frame long: the catch-up counts the
// points after each access at once (unclassified until its pipeline rests,
// blank from there) and the blank steps carry the pipeline. Every frame
// must be stepping's, and stepping's must be the general path's (less the
// counters, which count the fast paths' dots apart).
TEST(PpuLag, DataAccessesWithRenderingOffLeaveWhatSteppingLeaves) {
    constexpr int frames = 16;
    const auto without_counters = [](const LagRun& run) {
        std::vector<std::string> lines;
        for (const std::string& line : run.lines) lines.push_back(line.substr(0, line.find(" hr=")));
        return lines;
    };
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const PpuLag before = expect_lagging_as_stepping("ppudata_blank.nes", alignment, frames);
        EXPECT_GT(ppu_lag.owed_halves - before.owed_halves, uint64_t(frames) * 150000);

        const LagCase c{"ppudata_blank.nes", alignment, -1};
        const LagRun stepped = run(c, false, frames);
        ppu_force_general_path = true;
        const LagRun general = run(c, false, frames);
        ppu_force_general_path = false;
        EXPECT_EQ(without_counters(stepped), without_counters(general));
    }
}

// The MMC3 counts A12 rises, and takes the filter's CPU cycle at each: the
// PPU lags only where A12 holds and steps through every edge. Over all four
// pattern-table choices, 8x8 and 8x16 sprites, latches from 0 up, reloads
// written from the main loop and at the line's edge, and rendering switched
// off and on with an A12 pulse through $2006, every IRQ must come where
// stepping brings it: every frame's hash line (the trace's among them),
// picture and counters agree.
TEST(PpuLag, Mmc3IrqsComeWhereSteppingBringsThem) {
    constexpr int frames = 36;
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const LagCase c{"mmc3_irq_lag.nes", alignment, -1};
        const LagRun stepped = run(c, false, frames);
        const LagRun lagging = run(c, true, frames);
        // Half of each frame owed at least, with the cases that never lag
        // (the background at $1000) among them.
        EXPECT_GT(lagging.owed_halves, uint64_t(frames) * 89342);
        expect_same_frames(lagging, stepped, frames);
    }
}

// $2002 polls answered from the lagging record: with sprite 0 and an
// overflowing row moving each frame, a late start whose evaluation begins
// at entry 1, and the I/O latch's low bits running out of charge, every
// poll must read what stepping reads, the replayed reads must agree, and
// the reads the catch-up runs through must leave the record, the picture
// and the counters as stepping does.
TEST(PpuLag, AnsweredStatusReadsReadWhatSteppingReads) {
    expect_polls_as_stepping("status_probe.nes", 40, 1000, 300);
}

// Sprite-0 polls whose hit comes late in the sprite or never (clear top
// rows, pixels at X 255, the first and last lines that can hit, 8x16
// sprites, rendering switched off during the wait): the lag answers the
// polls up to where the hit can first come, and every poll must read what
// stepping reads.
TEST(PpuLag, SpriteZeroPollsAnsweredUpToTheFirstPixelThatCanHit) {
    expect_polls_as_stepping("sprite0_polls.nes", 64, 3000, 0);
}

// Vertical-blank polls through whole frames, from RAM, where the poll-loop
// repeater leaves them to the interpreter, so that every read is logged on
// its own: past the pre-render line and every visible line's last dots the
// PPU stands in the general class (rendering on, the render class unable to
// start), where the classification after each read finds that class again
// and the catch-up runs through the reads as through the line end's. With
// the background alone on some frames and rendering off on others, every
// frame's counters, picture and hash line must be stepping's.
TEST(PpuLag, PollsInTheGeneralClassRunThroughAsSteppingRunsThem) {
    expect_polls_as_stepping("ram_status_polls.nes", 48, 3000, 2500);
}

// Nine sprites on a line, rendering switched off before it and on again
// later in the frame: the program polls the overflow flag on lines around
// each switch and judges the polls itself ($F8 = 1). Each alignment runs
// stepping and lagging, and the two must agree on every poll.
TEST(PpuLag, OverflowFlagOnlyWhereTheEvaluationRan) {
    constexpr int frames = 40;
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        std::string polls[2];
        for (const bool lagging : {false, true}) {
            SCOPED_TRACE("alignment " + std::to_string(alignment) + (lagging ? " lagging" : " stepping"));
            const LagRun r = run({"sprite_overflow_switch.nes", alignment, -1}, lagging, frames);
            ASSERT_EQ(r.lines.size(), size_t(frames));
            for (uint16_t at = 0x10; at < 0x10 + 26; ++at)
                polls[lagging] += std::to_string(clock_bus.hw.ram[at]) + " ";
            EXPECT_EQ(clock_bus.hw.ram[0xF8], 1) << "first wrong poll " << clock_bus.hw.ram[0xF8] - 2
                                                 << "; polls " << polls[lagging];
        }
        EXPECT_EQ(polls[1], polls[0]) << "alignment " << alignment;
    }
}

// MMC2 latches flip on the background's and the sprites' $FD/$FE fetches
// while the PPU lags, and the catch-up (its tile runs among them) must
// deliver every flip where stepping does: the banks the flips pick show in
// the picture and in the sprite-0 hit the program times with a $2002 poll
// each frame (its counts in RAM, which the hash lines cover). The program
// scrolls through every fine row and swaps the pattern tables, so both
// latches flip on background and sprite fetches; as an MMC4 it flips latch
// 0 on every row of tiles $FD/$FE, as an MMC2 on their first row alone.
// Each alignment runs both ways.
TEST(PpuLag, PatternLatchFlipsLandWhereSteppingFlipsThem) {
    constexpr int frames = 24;
    for (const int mapper : {9, 10}) {
        for (unsigned alignment = 0; alignment < 4; ++alignment) {
            SCOPED_TRACE("board " + std::to_string(mapper) + " alignment " + std::to_string(alignment));
            const LagCase c{"lag_mmc2.nes", alignment, int32_t(alignment * 60) - 1, false, mapper};
            const LagRun stepped = run(c, false, frames);
            std::set<uint8_t> counts;
            for (int f = 2; f < frames; ++f) counts.insert(clock_bus.hw.ram[0x300 + f]);
            const LagRun lagging = run(c, true, frames);
            // Hits at several places, and most of each frame owed.
            EXPECT_GE(counts.size(), 3u);
            EXPECT_EQ(counts.count(0), 0u);
            EXPECT_GT(lagging.owed_halves, uint64_t(frames) * 120000);
            expect_same_frames(lagging, stepped, frames);
        }
    }
}

// On an SNROM board the MMC1's PRG-RAM goes off while the PPU's A12 picks a
// 4 KB CHR register with bit 4 set. While the two registers agree on it the
// board only notes A12 and the PPU lags, its runs telling the board where
// A12 stands at their end; while they differ the PPU steps. The program
// makes them differ at a moment that moves from frame to frame (the bank
// then comes from the A12 the board last noted) and samples PRG-RAM through
// the switching: every sample must read as stepping reads it.
TEST(PpuLag, Mmc1PrgRamFollowsA12AsSteppingSwitchesIt) {
    constexpr int frames = 24;
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const LagCase c{"lag_mmc1.nes", alignment, int32_t(alignment * 60) - 1};
        const LagRun stepped = run(c, false, frames);
        const std::set<uint8_t> samples(&clock_bus.hw.ram[0x400], &clock_bus.hw.ram[0x500]);
        const LagRun lagging = run(c, true, frames);
        // PRG-RAM's byte and open bus, and most of each frame owed.
        EXPECT_EQ(samples, (std::set<uint8_t>{0x60, 0xA5}));
        EXPECT_GT(lagging.owed_halves, uint64_t(frames) * 89342);
        expect_same_frames(lagging, stepped, frames);
    }
}

// The disk drive and its IRQs count CPU cycles: while the PPU lags the
// drive must still step every cycle, so that each byte IRQ and timer IRQ,
// and every register read of the drive, comes at stepping's cycle. The
// program's RAM work between interrupts shows any shift in the hash lines.
// Of the adapter's writes only the mirroring's pays the lag, and the
// picture shows whether it did.
TEST(PpuLag, DiskDriveStepsAtItsCyclesWhileThePpuLags) {
    constexpr int frames = 24;
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const LagCase c{"lag_disk.bin", alignment, int32_t(alignment * 60) - 1, true};
        const LagRun stepped = run(c, false, frames);
        const uint16_t irqs = uint16_t(clock_bus.hw.ram[3] | clock_bus.hw.ram[4] << 8);
        const LagRun lagging = run(c, true, frames);
        // Byte IRQs from the second frame on, and most of each frame owed.
        EXPECT_GT(irqs, 150 * (frames - 3));
        EXPECT_GT(lagging.owed_halves, uint64_t(frames) * 150000);
        expect_same_frames(lagging, stepped, frames);
    }
}

// The MMC5 hears every read strobe: it lags where the PPU reads nothing
// (the vertical blank with rendering on, rendering off) and while it
// renders, short of the line start that changes the scanline IRQ; its
// CPU-cycle steps (timer, sound, the cycles without fetches that leave the
// frame, told the strobe's level) run at every cycle meanwhile or are owed
// through the quiet stretch (mmc5_quiet_stretch_test.cpp), and the
// accesses that see or reach the PPU's side pay the lag. mmc5_lag runs a
// table of cases (scanline IRQs at lines 0 to 239 and past it,
// acknowledged by $5204 reads, the in-frame flag polled, rendering
// switched off and on again mid-frame and from the vertical blank, the
// split on either side, extended attributes, 8x16 sprites with the
// background set, the fetches' registers, $2000 and ExRAM written
// mid-line, ExRAM written in the vertical blank, the NMI vector read
// mid-frame and a second compare value); our other MMC5 program keeps the
// rest of the board busy in every frame. The catch-up hands the board the
// line end's sprite and prefetch reads eight dots at a time (fewer than
// eight sprites on most lines, so empty slots read $FF entries) and its
// last four dots at once. Each frame must end as stepping ends it, and the
// mark line must be visited alike.
TEST(PpuLag, Mmc5LagsWhereThePpuReadsNothing) {
    constexpr int frames = 68;
    for (const char* program : {"mmc5_lag.nes", "state_mmc5.nes"}) {
        for (unsigned alignment = 0; alignment < 4; ++alignment) {
            SCOPED_TRACE(std::string(program) + " alignment " + std::to_string(alignment));
            const LagCase c{program, alignment, int32_t(alignment * 70) - 1};
            const LagRun stepped = run(c, false, frames);
            const uint64_t units_before = ppu_line_end_units_run;
            const LagRun lagging = run(c, true, frames);
            // Most of each vertical blank owed at least, and line ends run
            // in units on most lines.
            EXPECT_GT(lagging.owed_halves, uint64_t(frames) * 8000);
            EXPECT_GT(ppu_line_end_units_run - units_before, uint64_t(frames) * 1000);
            expect_same_frames(lagging, stepped, frames);
        }
    }
}

// While its steps only count (the interval timer, the byte delay, the
// sound unit's timers and accumulators), the drive owes them to the lag's
// quiet cycles and runs them at once before anything can see it; it stops
// owing before each of its own events (an IRQ, a byte, a spin-up, an
// envelope moving a gain). The program runs from the adapter's RAM through
// every state of the drive and the sound unit; the hash lines hold the
// adapter's record and the RAM work between IRQs.
TEST(PpuLag, DiskDriveRunsItsCountingStepsAtOnceAsSteppingRunsThem) {
    constexpr int frames = 40;
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const LagCase c{"lag_disk_quiet.bin", alignment, int32_t(alignment * 60) - 1, true};
        const LagRun stepped = run(c, false, frames);
        const std::vector<std::string> stepped_events = fds_test::ring_entries();
        const uint16_t irqs = uint16_t(clock_bus.hw.ram[3] | clock_bus.hw.ram[4] << 8);
        const uint64_t steps_before = fds_drive_steps_run_at_once;
        const LagRun lagging = run(c, true, frames);
        // Timer IRQs every frame, byte IRQs every fourth, gains moving;
        // most of each frame owed, and most of its drive steps run at once.
        EXPECT_GT(irqs, 12 * (frames - 3));
        EXPECT_GT(evring_kind_total(ring_fds_env), uint64_t(frames));
        EXPECT_GT(evring_kind_total(ring_fds_byte), 0u);
        EXPECT_GT(lagging.owed_halves, uint64_t(frames) * 150000);
        EXPECT_GT(fds_drive_steps_run_at_once - steps_before, uint64_t(frames) * 20000);
        expect_same_frames(lagging, stepped, frames);
        // The drive's events at their cycles: IRQs, bytes, the spin-up,
        // the envelopes' gains.
        EXPECT_EQ(fds_test::ring_entries(), stepped_events);
    }
}

// A disk program polling the drive's status from the adapter's RAM, as the
// BIOS waits for each byte: the reads that acknowledge nothing leave the
// quiet stretch going (the drive still owes its counting steps through
// them), those that acknowledge the timer's IRQ end it, in the main loop
// and in the IRQ handler alike.
TEST(PpuLag, DiskProgramsPollTheDriveInsideTheQuietStretch) {
    constexpr int frames = 30;
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const LagCase c{"lag_disk_poll.bin", alignment, int32_t(alignment * 60) - 1, true};
        const LagRun stepped = run(c, false, frames);
        const std::vector<std::string> stepped_events = fds_test::ring_entries();
        const uint64_t reads = evring_kind_total(ring_fds_read);
        const uint64_t steps_before = fds_drive_steps_run_at_once;
        const LagRun lagging = run(c, true, frames);
        // Bytes taken and timer IRQs acknowledged both ways, most of each
        // frame owed and most of its drive steps run at once.
        EXPECT_GT(clock_bus.hw.ram[8], 0);
        EXPECT_GT(uint16_t(clock_bus.hw.ram[3] | clock_bus.hw.ram[4] << 8), 0);
        EXPECT_GT(evring_kind_total(ring_fds_byte), uint64_t(frames) * 100);
        EXPECT_GT(reads, uint64_t(frames) * 1000);
        EXPECT_GT(lagging.owed_halves, uint64_t(frames) * 150000);
        EXPECT_GT(fds_drive_steps_run_at_once - steps_before, uint64_t(frames) * 20000);
        expect_same_frames(lagging, stepped, frames);
        EXPECT_EQ(fds_test::ring_entries(), stepped_events);
    }
}

// Outside the run loops nothing is owed: a reader after a frame, or a test
// stepping bus cycles by hand, finds the PPU where the clock is.
TEST(PpuLag, NothingIsOwedOutsideTheRunLoops) {
    const std::vector<uint8_t> image = read_test_program("lag_probe.nes");
    ASSERT_TRUE(!image.empty() && cart_load_image(image.data(), image.size()));
    machine_power_on(0);
    const uint64_t owed_before = ppu_lag.owed_halves;
    for (int f = 0; f < 3; ++f) {
        cpu_run_frame();
        EXPECT_EQ(ppu_lag.pending, 0u);
    }
    EXPECT_GT(ppu_lag.owed_halves, owed_before);
    for (int i = 0; i < 1000; ++i) cpu_read_cycle(0x0000);
    EXPECT_EQ(ppu_lag.pending, 0u);
}

}  // namespace
