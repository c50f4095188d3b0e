// Poll loops on CPU RAM and on $2002 repeat without the interpreter while
// the PPU lags quietly, and the turns after one like them are logged in one
// step. The repeats must leave everything as interpreting every turn
// does: the machine, the performance counters (the PPU's class
// counts read from the lag's log included), the APU's counts, the lag's
// payments (but for those of a full log) and its answered reads, frame by
// frame, from every clock alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu_poll_loops.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "state_test_support.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {

struct PollRun {
    std::vector<std::string> lines;
    std::vector<uint8_t> image;
    HrCounters hr_counts;
    PpuCounters ppu_counts;
    ApuHrCounters apu_counts;
    uint64_t region_cycles[4];
    uint64_t paid[ppu_lag_reason_count];
    uint64_t answered, absorbed;
    uint64_t ram_repeats, status_repeats, logged_turns, ram_logged_turns;
    // Each frame's repeats: every frame waits in one of the program's RAM
    // loops and $2002 loops, whatever their form.
    std::vector<uint64_t> frame_ram_repeats, frame_status_repeats;
    int irqs;  // IRQs the program counted (its count starts from what RAM held)
};

PollRun run_frames(const char* program, unsigned alignment, bool repeats_allowed, int frames) {
    const std::vector<uint8_t> image = read_test_program(program);
    EXPECT_FALSE(image.empty());
    PollRun run;
    if (image.empty() || !cart_load_image(image.data(), image.size())) return run;
    machine_power_on(alignment);
    const uint8_t irqs_before = clock_bus.hw.ram[0x05];
    cpu_poll_loop_repeats_forbidden = !repeats_allowed;
    hr = {};
    ppu_counters = {};
    apu_hr = {};
    std::memset(exec_accounting.region_cycles, 0, sizeof exec_accounting.region_cycles);
    const PpuLag lag_before = ppu_lag;
    const uint64_t ram_before = cpu_ram_poll_repeats, status_before = cpu_status_poll_repeats,
                   logged_before = cpu_status_poll_logged_turns, ram_logged_before = cpu_ram_poll_logged_turns;
    for (int frame = 0; frame < frames; ++frame) {
        const uint64_t ram_at = cpu_ram_poll_repeats, status_at = cpu_status_poll_repeats;
        cpu_run_frame();
        run.lines.push_back(hash_line(frame));
        run.frame_ram_repeats.push_back(cpu_ram_poll_repeats - ram_at);
        run.frame_status_repeats.push_back(cpu_status_poll_repeats - status_at);
    }
    cpu_poll_loop_repeats_forbidden = false;
    run.image = save_image();
    run.hr_counts = hr;
    run.ppu_counts = ppu_counters;
    run.apu_counts = apu_hr;
    std::memcpy(run.region_cycles, exec_accounting.region_cycles, sizeof run.region_cycles);
    for (int reason = 0; reason < ppu_lag_reason_count; ++reason)
        run.paid[reason] = ppu_lag.paid[reason] - lag_before.paid[reason];
    run.answered = ppu_lag.answered_reads - lag_before.answered_reads;
    run.absorbed = ppu_lag.absorbed_reads - lag_before.absorbed_reads;
    run.ram_repeats = cpu_ram_poll_repeats - ram_before;
    run.status_repeats = cpu_status_poll_repeats - status_before;
    run.logged_turns = cpu_status_poll_logged_turns - logged_before;
    run.ram_logged_turns = cpu_ram_poll_logged_turns - ram_logged_before;
    run.irqs = uint8_t(clock_bus.hw.ram[0x05] - irqs_before);
    return run;
}

}  // namespace

// On NROM, and on the FME-7, whose counter and sound owe their steps to
// the quiet stretch the repeats run in and whose IRQ cuts it short (its
// owed steps count the stretch's cycles, so its $2002 turns are not logged
// several in one step).
TEST(PollLoop, RepeatsLeaveEverythingAsInterpretingEveryTurn) {
    constexpr int frames = 48;  // plain, then a DMC sample playing, then the frame IRQ
    const struct {
        const char* program;
        bool logs_status_turns;
    } programs[] = {{"poll_loops.nes", true}, {"poll_loops_fme7.nes", false}};
    for (const auto& [program, logs_status_turns] : programs)
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE(std::string(program) + ", alignment " + std::to_string(alignment));
        const PollRun every = run_frames(program, alignment, false, frames);
        const PollRun repeated = run_frames(program, alignment, true, frames);
        ASSERT_EQ(every.lines.size(), size_t(frames));
        EXPECT_EQ(every.ram_repeats + every.status_repeats, 0u);
        // Both kinds of loop must repeat often for the comparison to count.
        EXPECT_GT(repeated.ram_repeats, uint64_t(frames) * 200);
        EXPECT_GT(repeated.status_repeats, uint64_t(frames) * 200);
        // Every frame once the program's waits begin, so each form of loop
        // (with an immediate between read and branch or not) repeats.
        for (int f = 4; f < frames; ++f) {
            EXPECT_GT(repeated.frame_ram_repeats[f], 500u) << "frame " << f;
            EXPECT_GT(repeated.frame_status_repeats[f], 500u) << "frame " << f;
        }
        if (logs_status_turns) {
            EXPECT_GT(repeated.logged_turns, repeated.status_repeats / 2);
        }
        EXPECT_GT(repeated.ram_logged_turns, repeated.ram_repeats / 2);
        for (int f = 0; f < frames; ++f) ASSERT_EQ(repeated.lines[f], every.lines[f]) << "frame " << f;
        EXPECT_EQ(repeated.image, every.image);
        EXPECT_EQ(std::memcmp(&repeated.hr_counts, &every.hr_counts, sizeof(HrCounters)), 0);
        EXPECT_EQ(std::memcmp(&repeated.ppu_counts, &every.ppu_counts, sizeof(PpuCounters)), 0);
        EXPECT_EQ(std::memcmp(&repeated.apu_counts, &every.apu_counts, sizeof(ApuHrCounters)), 0);
        EXPECT_EQ(std::memcmp(repeated.region_cycles, every.region_cycles, sizeof every.region_cycles), 0);
        // The RAM turns logged in one step log their cells as one entry, so
        // the log fills up less often, and a $2002 read may find the lag
        // still running where it was paid before (answered, not paying);
        // every other payment is the same.
        EXPECT_LT(repeated.paid[ppu_lag_paid_log_full], every.paid[ppu_lag_paid_log_full]);
        EXPECT_LE(repeated.paid[ppu_lag_paid_register], every.paid[ppu_lag_paid_register]);
        for (const PpuLagReason reason : {ppu_lag_paid_board, ppu_lag_paid_event, ppu_lag_paid_observer,
                                          ppu_lag_paid_stepped})
            EXPECT_EQ(repeated.paid[reason], every.paid[reason]) << "reason " << int(reason);
        EXPECT_EQ(repeated.answered, every.answered);
        EXPECT_EQ(repeated.absorbed, every.absorbed);
        // The program really went through its phases: NMIs, and frame IRQs at the end.
        EXPECT_GT(clock_bus.hw.ram[0x02], frames - 3);
        EXPECT_GT(repeated.irqs, 8);
    }
}

// What a loop may take between its read and its branch: only an immediate
// that leaves the same registers and flags on every turn that reads the
// same byte, as the repeats apply it once.
TEST(PollLoop, ImmediatesBetweenReadAndBranch) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;  // from the read up to the branch
        uint8_t read_length;         // 0: not a poll loop's
    } cases[] = {
        {"LDA zp alone", {0xA5, 0x01}, 2},
        {"BIT abs alone", {0x2C, 0x02, 0x20}, 3},
        {"LDA zp / CMP #", {0xA5, 0x01, 0xC9, 0x01}, 2},
        {"LDX abs / CPX #", {0xAE, 0x01, 0x03, 0xE0, 0x80}, 3},
        {"LDY zp / CPY #", {0xA4, 0x01, 0xC0, 0x01}, 2},
        {"LDA abs / AND #", {0xAD, 0x02, 0x20, 0x29, 0x40}, 3},
        {"AND zp / ORA #", {0x25, 0x01, 0x09, 0x80}, 2},
        {"CMP zp / AND #: the carry sees A masked on the next turn", {0xC5, 0x01, 0x29, 0x0F}, 0},
        {"CMP abs / ORA #", {0xCD, 0x01, 0x03, 0x09, 0x01}, 0},
        {"LDA zp / EOR #: A flips every turn", {0xA5, 0x01, 0x49, 0x01}, 0},
        {"LDA zp / ADC #", {0xA5, 0x01, 0x69, 0x01}, 0},
        {"LDA zp / NOP", {0xA5, 0x01, 0xEA}, 0},
        {"LDA zp,X", {0xB5, 0x01}, 0},
        {"two reads", {0xA5, 0x01, 0xA5, 0x02}, 0},
    };
    for (const auto& [what, bytes, read_length] : cases) {
        const auto byte = [&](uint32_t i) { return bytes.at(i); };
        EXPECT_EQ(cpu_poll_loop_read_length(byte, uint32_t(bytes.size())), read_length) << what;
    }
}
