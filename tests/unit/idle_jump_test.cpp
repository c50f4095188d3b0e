// A JMP to itself that waits for an interrupt repeats in one step while the
// PPU lags quietly. The repeats must leave everything as running every jump
// does: the machine, the performance counters, the APU's counts and the
// lag's payments, frame by frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/ramview.h"
#include "fds_test_disk.h"
#include "records/evring.h"
#include "core/cpu_poll_loops.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "state_test_support.h"
#include "test_machine.h"
#include "video_audio/apu.h"

namespace {

struct IdleCase {
    const char* name;
    std::vector<uint8_t> setup;  // after rendering and the NMI are on
    uint16_t idle;               // where the JMP to itself sits
    bool repeats;                // whether the jump can repeat there at all
};

// Rendering on, the NMI on, the case's setup, then the idle jump. The NMI
// handler counts, polls $2002 and starts a sprite DMA; the IRQ handler
// counts and acknowledges the frame IRQ.
std::vector<uint8_t> idle_program(const IdleCase& c) {
    std::vector<uint8_t> prg(0x8000, 0xEA);
    std::vector<uint8_t> reset = {0x78, 0xA2, 0xFF, 0x9A,   // SEI; LDX #$FF; TXS
                                  0xA9, 0x1E, 0x8D, 0x01, 0x20,  // LDA #$1E; STA $2001
                                  0xA9, 0x80, 0x8D, 0x00, 0x20};  // LDA #$80; STA $2000
    reset.insert(reset.end(), c.setup.begin(), c.setup.end());
    reset.insert(reset.end(), {0x4C, uint8_t(c.idle), uint8_t(c.idle >> 8)});
    std::memcpy(&prg[0], reset.data(), reset.size());
    const uint8_t jump[] = {0x4C, uint8_t(c.idle), uint8_t(c.idle >> 8)};
    std::memcpy(&prg[c.idle - 0x8000], jump, sizeof jump);
    const uint8_t nmi[] = {0xE6, 0x10, 0xAD, 0x02, 0x20, 0xA9, 0x02, 0x8D, 0x14, 0x40, 0x40};
    std::memcpy(&prg[0x1000], nmi, sizeof nmi);  // INC $10; LDA $2002; LDA #2; STA $4014; RTI
    const uint8_t irq[] = {0xE6, 0x11, 0xAD, 0x15, 0x40, 0x40};
    std::memcpy(&prg[0x2000], irq, sizeof irq);  // INC $11; LDA $4015; RTI
    const uint8_t vectors[] = {0x00, 0x90, 0x00, 0x80, 0x00, 0xA0};
    std::memcpy(&prg[0x7FFA], vectors, sizeof vectors);
    return prg;
}

struct IdleRun {
    std::vector<std::string> lines;
    std::vector<uint8_t> image;
    HrCounters hr_counts;
    ApuHrCounters apu_counts;
    uint64_t region_cycles[4];
    uint64_t paid[ppu_lag_reason_count];
    uint64_t repeats;
};

IdleRun run_frames(const IdleCase& c, bool repeats_allowed, int frames) {
    test_machine_load(idle_program(c));
    cpu_idle_jump_repeats_forbidden = !repeats_allowed;
    hr = {};
    apu_hr = {};
    std::memset(exec_accounting.region_cycles, 0, sizeof exec_accounting.region_cycles);
    const PpuLag lag_before = ppu_lag;
    const uint64_t repeats_before = cpu_idle_jump_repeats;
    IdleRun run;
    for (int frame = 0; frame < frames; ++frame) {
        cpu_run_frame();
        run.lines.push_back(hash_line(frame));
    }
    cpu_idle_jump_repeats_forbidden = false;
    run.image = save_image();
    run.hr_counts = hr;
    run.apu_counts = apu_hr;
    std::memcpy(run.region_cycles, exec_accounting.region_cycles, sizeof run.region_cycles);
    for (int reason = 0; reason < ppu_lag_reason_count; ++reason)
        run.paid[reason] = ppu_lag.paid[reason] - lag_before.paid[reason];
    run.repeats = cpu_idle_jump_repeats - repeats_before;
    return run;
}

}  // namespace

TEST(IdleJump, RepeatsLeaveEverythingAsRunningEveryJump) {
    const std::vector<uint8_t> frame_irq_on = {0xA9, 0x00, 0x8D, 0x17, 0x40, 0x58};  // STA $4017; CLI
    // A looping DMC sample: its DMA cycles land in the idle loop.
    const std::vector<uint8_t> dmc_playing = {0xA9, 0x4F, 0x8D, 0x10, 0x40, 0xA9, 0x00, 0x8D, 0x12, 0x40,
                                              0xA9, 0x10, 0x8D, 0x13, 0x40, 0xA9, 0x10, 0x8D, 0x15, 0x40};
    const IdleCase cases[] = {
        {"NMI only", {}, 0x8040, true},
        {"frame IRQ while idle", frame_irq_on, 0x8040, true},
        {"DMC DMA while idle", dmc_playing, 0x8040, true},
        {"operands at the page's end", {}, 0x8FFD, true},
        {"operands in the next page", {}, 0x8FFE, false},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int frames = 12;
        const IdleRun every = run_frames(c, false, frames);
        const IdleRun repeated = run_frames(c, true, frames);
        EXPECT_EQ(every.repeats, 0u);
        EXPECT_EQ(repeated.repeats > 0, c.repeats);
        EXPECT_EQ(repeated.lines, every.lines);
        EXPECT_EQ(repeated.image, every.image);
        EXPECT_EQ(std::memcmp(&repeated.hr_counts, &every.hr_counts, sizeof(HrCounters)), 0);
        EXPECT_EQ(std::memcmp(&repeated.apu_counts, &every.apu_counts, sizeof(ApuHrCounters)), 0);
        EXPECT_EQ(std::memcmp(repeated.region_cycles, every.region_cycles, sizeof every.region_cycles), 0);
        EXPECT_EQ(std::memcmp(repeated.paid, every.paid, sizeof every.paid), 0);
        // The program really idles and takes its interrupts.
        EXPECT_GT(clock_bus.hw.ram[0x10], frames - 3);
    }
}

namespace {

// The disk system's programs wait in its RAM: a stand-in BIOS with
// rendering, the NMI, the drive streaming a side (its steps end quiet
// stretches) and the interval timer's IRQ on, which writes the JMP to
// itself at idle and jumps there. The NMI handler counts and polls $2002;
// the IRQ handler counts and acknowledges the timer.
std::vector<uint8_t> disk_idle_bios(uint16_t idle) {
    std::vector<uint8_t> bios(0x2000, 0xEA);
    const uint8_t lo = uint8_t(idle), hi = uint8_t(idle >> 8), next_lo = uint8_t(idle + 1), next_hi = uint8_t((idle + 1) >> 8);
    const uint8_t after_lo = uint8_t(idle + 2), after_hi = uint8_t((idle + 2) >> 8);
    const std::vector<uint8_t> reset = {
        0x78, 0xA2, 0xFF, 0x9A,                                      // SEI; LDX #$FF; TXS
        0xA9, 0x1E, 0x8D, 0x01, 0x20, 0xA9, 0x80, 0x8D, 0x00, 0x20,  // rendering and the NMI on
        0xA9, 0x83, 0x8D, 0x23, 0x40,                                // the disk registers on
        0xA9, 0xD5, 0x8D, 0x20, 0x40, 0xA9, 0x04, 0x8D, 0x21, 0x40,  // the timer: 1237 cycles,
        0xA9, 0x03, 0x8D, 0x22, 0x40,                                // repeating
        0xA9, 0x45, 0x8D, 0x25, 0x40,                                // the motor on, reading
        0xA9, 0x4C, 0x8D, lo, hi,                                    // JMP idle at idle
        0xA9, lo, 0x8D, next_lo, next_hi, 0xA9, hi, 0x8D, after_lo, after_hi,
        0x58, 0x4C, lo, hi};                                         // CLI; JMP idle
    std::memcpy(&bios[0], reset.data(), reset.size());
    const uint8_t nmi[] = {0xE6, 0x10, 0xAD, 0x02, 0x20, 0x40};  // INC $10; LDA $2002; RTI
    std::memcpy(&bios[0x100], nmi, sizeof nmi);
    const uint8_t irq[] = {0xE6, 0x11, 0xAD, 0x30, 0x40, 0x40};  // INC $11; LDA $4030; RTI
    std::memcpy(&bios[0x200], irq, sizeof irq);
    const uint8_t vectors[] = {0x00, 0xE1, 0x00, 0xE0, 0x00, 0xE2};
    std::memcpy(&bios[0x1FFA], vectors, sizeof vectors);
    return bios;
}

struct DiskIdleRun {
    IdleRun run;
    std::vector<std::string> events;
    uint64_t ram_instructions;
};

DiskIdleRun run_disk_frames(uint16_t idle, bool repeats_allowed, int frames) {
    const std::vector<uint8_t> bios = disk_idle_bios(idle);
    std::vector<uint8_t> side = fds_test::disk_info_block(0);
    side.resize(fds_side_size, 0x5A);
    const std::vector<uint8_t> image = fds_test::fwnes({side});
    DiskIdleRun out;
    if (!cart_load_disk_system(bios.data(), bios.size(), image.data(), image.size(), nullptr)) return out;
    machine_power_on(0);
    cpu_idle_jump_repeats_forbidden = !repeats_allowed;
    hr = {};
    apu_hr = {};
    std::memset(exec_accounting.region_cycles, 0, sizeof exec_accounting.region_cycles);
    const PpuLag lag_before = ppu_lag;
    const uint64_t repeats_before = cpu_idle_jump_repeats;
    const uint64_t ram_before = ramview_stats.ram_instructions;
    for (int frame = 0; frame < frames; ++frame) {
        cpu_run_frame();
        out.run.lines.push_back(hash_line(frame));
    }
    cpu_idle_jump_repeats_forbidden = false;
    out.run.image = save_image();
    out.run.hr_counts = hr;
    out.run.apu_counts = apu_hr;
    std::memcpy(out.run.region_cycles, exec_accounting.region_cycles, sizeof out.run.region_cycles);
    for (int reason = 0; reason < ppu_lag_reason_count; ++reason)
        out.run.paid[reason] = ppu_lag.paid[reason] - lag_before.paid[reason];
    out.run.repeats = cpu_idle_jump_repeats - repeats_before;
    out.events = fds_test::ring_entries();
    out.ram_instructions = ramview_stats.ram_instructions - ram_before;
    return out;
}

}  // namespace

// The repeats of a JMP in the disk system's RAM add the notes of the
// instructions run from RAM (the event ring's folded record, the RAM
// instruction count) as running every jump adds them, where the adapter
// answers the reads ($6000-$7FFF) and where the PRG map does ($8000-$DFFF).
TEST(IdleJump, RepeatsInTheDiskSystemsRamNoteEveryJump) {
    const struct {
        uint16_t idle;
        bool repeats;
    } cases[] = {{0x6040, true}, {0x8040, true}, {0xCFFD, true}, {0x7FFE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idle);
        const int frames = 8;
        const DiskIdleRun every = run_disk_frames(c.idle, false, frames);
        const DiskIdleRun repeated = run_disk_frames(c.idle, true, frames);
        ASSERT_EQ(every.run.lines.size(), size_t(frames));
        EXPECT_EQ(every.run.repeats, 0u);
        EXPECT_EQ(repeated.run.repeats > 0, c.repeats);
        EXPECT_EQ(repeated.run.lines, every.run.lines);
        EXPECT_EQ(repeated.run.image, every.run.image);
        EXPECT_EQ(std::memcmp(&repeated.run.hr_counts, &every.run.hr_counts, sizeof(HrCounters)), 0);
        EXPECT_EQ(std::memcmp(&repeated.run.apu_counts, &every.run.apu_counts, sizeof(ApuHrCounters)), 0);
        EXPECT_EQ(std::memcmp(repeated.run.region_cycles, every.run.region_cycles, sizeof every.run.region_cycles), 0);
        EXPECT_EQ(std::memcmp(repeated.run.paid, every.run.paid, sizeof every.run.paid), 0);
        EXPECT_EQ(repeated.events, every.events);
        EXPECT_EQ(repeated.ram_instructions, every.ram_instructions);
        // The program really idles and takes both interrupts.
        EXPECT_GT(clock_bus.hw.ram[0x10], frames - 3);
        EXPECT_GT(clock_bus.hw.ram[0x11], frames * 10);
    }
}
