// Wait loops in translated code (tests/asm/poll_loops.s): while the PPU
// lags quietly, the turns of its poll loops on CPU RAM and on $2002 and of
// its JMP to itself go to the runtime, which counts them as translated
// code's, and instructions that touch only memory charge their cycles in
// one step, alone or in blocks of straight-line code. That must leave everything (the report's counters included) as
// the translated code running every cycle one by one does, and the machine
// as the interpreter leaves it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../unit/state_test_support.h"
#include "core/cpu_poll_loops.h"
#include "core/native_dispatch.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {

constexpr int frames = 56;  // polls, then a DMC sample, the frame IRQ, and the idle jump from frame 48

struct WaitRun {
    std::vector<std::string> lines;
    std::vector<uint8_t> image;
    HrCounters hr_counts;
    PpuCounters ppu_counts;
    ApuHrCounters apu_counts;
    uint64_t paid[ppu_lag_reason_count];
    uint64_t ram_repeats, status_repeats, logged_turns, ram_logged_turns, idle_repeats, charged_blocks;
    uint64_t native_share_percent;
    uint64_t absorbed_reads;
    // Each frame's repeats: up to frame 48 every frame waits in one of the
    // program's RAM loops and $2002 loops, whatever their form.
    std::vector<uint64_t> frame_ram_repeats, frame_status_repeats;
};

WaitRun run(unsigned alignment, bool translated, bool fast_paths, bool lagging = true) {
    std::ifstream file(TEST_IMAGE, std::ios::binary);
    const std::vector<uint8_t> cartridge{std::istreambuf_iterator<char>(file), {}};
    WaitRun out;
    char message[160] = "";
    EXPECT_TRUE(cart_load_image(cartridge.data(), cartridge.size(), message, sizeof message)) << message;
    machine_power_on(alignment);
    ppu_lag_forbidden = !lagging;
    native_enabled = translated;
    cpu_poll_loop_repeats_forbidden = !fast_paths;
    cpu_idle_jump_repeats_forbidden = !fast_paths;
    native_charged_instructions_forbidden = !fast_paths;
    hr = {};
    ppu_counters = {};
    apu_hr = {};
    const PpuLag lag_before = ppu_lag;
    const uint64_t ram_before = cpu_ram_poll_repeats, status_before = cpu_status_poll_repeats,
                   logged_before = cpu_status_poll_logged_turns, ram_logged_before = cpu_ram_poll_logged_turns,
                   idle_before = cpu_idle_jump_repeats, native_before = native_cycles,
                   blocks_before = native_charged_blocks;
    for (int frame = 0; frame < frames; ++frame) {
        const uint64_t ram_at = cpu_ram_poll_repeats, status_at = cpu_status_poll_repeats;
        cpu_run_frame();
        out.lines.push_back(hash_line(frame));
        out.frame_ram_repeats.push_back(cpu_ram_poll_repeats - ram_at);
        out.frame_status_repeats.push_back(cpu_status_poll_repeats - status_at);
    }
    out.image = save_image();
    out.hr_counts = hr;
    out.ppu_counts = ppu_counters;
    out.apu_counts = apu_hr;
    for (int reason = 0; reason < ppu_lag_reason_count; ++reason)
        out.paid[reason] = ppu_lag.paid[reason] - lag_before.paid[reason];
    out.ram_repeats = cpu_ram_poll_repeats - ram_before;
    out.status_repeats = cpu_status_poll_repeats - status_before;
    out.logged_turns = cpu_status_poll_logged_turns - logged_before;
    out.ram_logged_turns = cpu_ram_poll_logged_turns - ram_logged_before;
    out.idle_repeats = cpu_idle_jump_repeats - idle_before;
    out.charged_blocks = native_charged_blocks - blocks_before;
    out.native_share_percent = (native_cycles - native_before) * 100 / machine_cycles();
    out.absorbed_reads = ppu_lag.absorbed_reads - lag_before.absorbed_reads;
    ppu_lag_forbidden = false;
    native_enabled = 1;
    cpu_poll_loop_repeats_forbidden = false;
    cpu_idle_jump_repeats_forbidden = false;
    native_charged_instructions_forbidden = false;
    return out;
}

}  // namespace

TEST(TranslatedWaitLoops, RepeatsLeaveEverythingAsRunningEveryTurn) {
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const WaitRun every = run(alignment, true, false);
        const WaitRun repeated = run(alignment, true, true);
        const WaitRun interpreted = run(alignment, false, true);
        ASSERT_EQ(every.lines.size(), size_t(frames));
        EXPECT_EQ(every.ram_repeats + every.status_repeats + every.idle_repeats + every.charged_blocks, 0u);
        // The translated code must run the loops, and every kind must repeat
        // often for the comparison to count.
        EXPECT_GT(repeated.native_share_percent, 90u);
        EXPECT_GT(repeated.ram_repeats, uint64_t(frames) * 200);
        EXPECT_GT(repeated.status_repeats, uint64_t(frames) * 100);
        for (int f = 4; f < 48; ++f) {
            EXPECT_GT(repeated.frame_ram_repeats[f], 500u) << "frame " << f;
            EXPECT_GT(repeated.frame_status_repeats[f], 500u) << "frame " << f;
        }
        // Most turns, whose fetches log cells, are logged in one step.
        EXPECT_GT(repeated.logged_turns, repeated.status_repeats / 2);
        EXPECT_GT(repeated.ram_logged_turns, repeated.ram_repeats / 2);
        EXPECT_GT(repeated.idle_repeats, 8u * 1000);
        // The handlers' straight-line code runs in charged blocks.
        EXPECT_GT(repeated.charged_blocks, uint64_t(frames) * 2);
        for (int f = 0; f < frames; ++f) ASSERT_EQ(repeated.lines[f], every.lines[f]) << "frame " << f;
        EXPECT_EQ(repeated.image, every.image);
        EXPECT_EQ(std::memcmp(&repeated.hr_counts, &every.hr_counts, sizeof(HrCounters)), 0);
        EXPECT_EQ(std::memcmp(&repeated.ppu_counts, &every.ppu_counts, sizeof(PpuCounters)), 0);
        EXPECT_EQ(std::memcmp(&repeated.apu_counts, &every.apu_counts, sizeof(ApuHrCounters)), 0);
        // The repeats log the bus-site cells of all their turns as one entry,
        // so the log fills up less often, and a $2002 read may find the lag
        // still running where it was paid before (answered, not paying);
        // every other payment is the same.
        EXPECT_LT(repeated.paid[ppu_lag_paid_log_full], every.paid[ppu_lag_paid_log_full]);
        EXPECT_LE(repeated.paid[ppu_lag_paid_register], every.paid[ppu_lag_paid_register]);
        for (const PpuLagReason reason : {ppu_lag_paid_board, ppu_lag_paid_event, ppu_lag_paid_observer,
                                          ppu_lag_paid_stepped})
            EXPECT_EQ(repeated.paid[reason], every.paid[reason]) << "reason " << int(reason);
        // The interpreter counts its fetches apart; the machine is the same.
        for (int f = 0; f < frames; ++f) ASSERT_EQ(repeated.lines[f], interpreted.lines[f]) << "frame " << f;
    }
}

// The catch-up counts each translated fetch's bus-site cell in the column
// of the PPU class it falls in, and runs through the loops' $2002 reads
// (on the render class's edges too), where stepping the PPU at every tick
// finds each class as it goes: both must count the same.
TEST(TranslatedWaitLoops, LaggingCountsTheReportAsSteppingDoes) {
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const WaitRun lagging = run(alignment, true, true);
        const WaitRun stepped = run(alignment, true, true, false);
        ASSERT_EQ(lagging.lines.size(), size_t(frames));
        EXPECT_GT(lagging.absorbed_reads, uint64_t(frames) * 100);
        EXPECT_EQ(stepped.absorbed_reads, 0u);
        for (int f = 0; f < frames; ++f) ASSERT_EQ(lagging.lines[f], stepped.lines[f]) << "frame " << f;
        EXPECT_EQ(lagging.image, stepped.image);
        EXPECT_EQ(std::memcmp(&lagging.hr_counts, &stepped.hr_counts, sizeof(HrCounters)), 0);
        EXPECT_EQ(std::memcmp(&lagging.ppu_counts, &stepped.ppu_counts, sizeof(PpuCounters)), 0);
    }
}
