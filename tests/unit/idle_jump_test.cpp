// A JMP to itself that waits for an interrupt repeats in one step while the
// PPU lags quietly. The repeats must leave everything as running every jump
// does: the machine, the performance counters, the APU's counts and the
// lag's payments, frame by frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu.h"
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
