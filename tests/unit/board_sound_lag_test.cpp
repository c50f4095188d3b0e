// With audio on, a board clocked by the CPU whose own sound is mixed in
// owes its steps with the APU's inside the lag's quiet stretch, each paid
// before the APU's step of its cycle. The samples, the machine and the
// report's counters must come out as stepping both every cycle leaves them,
// and the owing must let the program's wait loops repeat.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu_poll_loops.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "state_test_support.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

struct SoundRun {
    std::vector<std::string> lines;
    std::vector<int16_t> samples;
    ApuState apu_state;
    HrCounters hr_counts;
    ApuHrCounters apu_counts;
    uint64_t repeats;
};

SoundRun run_with_audio(const char* program, bool owing, int frames) {
    const std::vector<uint8_t> image = read_test_program(program);
    EXPECT_FALSE(image.empty());
    SoundRun run;
    if (image.empty() || !cart_load_image(image.data(), image.size())) return run;
    machine_power_on(0);
    apu_audio_lag_forbidden = !owing;
    apu_output_enable(true, 48000);
    // The stage keeps its filters and ring across enables: both runs start
    // from silence.
    audio_output.filter = {};
    audio_output.ring_read = audio_output.ring_write;
    hr = {};
    apu_hr = {};
    const uint64_t repeats_before = cpu_ram_poll_repeats + cpu_status_poll_repeats + cpu_idle_jump_repeats;
    int16_t block[4096];
    for (int frame = 0; frame < frames; ++frame) {
        cpu_run_frame();
        run.lines.push_back(hash_line(frame));
        for (int n; (n = apu_read_samples(block, 4096)) > 0;) run.samples.insert(run.samples.end(), block, block + n);
    }
    run.repeats = cpu_ram_poll_repeats + cpu_status_poll_repeats + cpu_idle_jump_repeats - repeats_before;
    apu_sync();
    run.apu_state = apu;
    run.hr_counts = hr;
    run.apu_counts = apu_hr;
    apu_output_enable(false, 0);
    apu_audio_lag_forbidden = false;
    return run;
}

}  // namespace

// Our tone programs for the VRC6, the VRC7, the Namco 163 and the 5B, and
// the poll-loop program on the FME-7, whose counter raises IRQs while the
// 5B plays.
TEST(BoardSoundLag, OwedWithTheApuSoundsAsSteppingEveryCycle) {
    constexpr int frames = 100;  // tone A from frame 40, the VRC6 saw from frame 80
    for (const char* program : {"expansion_tone_vrc6.nes", "expansion_tone_vrc7.nes", "expansion_tone_n163.nes",
                                "expansion_tone_5b.nes", "poll_loops_fme7.nes"}) {
        SCOPED_TRACE(program);
        const SoundRun stepped = run_with_audio(program, false, frames);
        const SoundRun owed = run_with_audio(program, true, frames);
        ASSERT_EQ(stepped.lines.size(), size_t(frames));
        // Nothing repeats while the APU steps every cycle; owing lets the
        // quiet stretch, and the wait loops in it, run.
        EXPECT_EQ(stepped.repeats, 0u);
        EXPECT_GT(owed.repeats, uint64_t(frames) * 100);
        ASSERT_GT(stepped.samples.size(), size_t(frames) * 700);
        ASSERT_EQ(owed.samples.size(), stepped.samples.size());
        for (size_t i = 0; i < stepped.samples.size(); ++i)
            ASSERT_EQ(owed.samples[i], stepped.samples[i]) << "sample " << i;
        for (int f = 0; f < frames; ++f) ASSERT_EQ(owed.lines[f], stepped.lines[f]) << "frame " << f;
        // The hash lines hold the board's and every other unit's state.
        EXPECT_EQ(std::memcmp(&owed.apu_state, &stepped.apu_state, sizeof(ApuState)), 0);
        EXPECT_EQ(std::memcmp(&owed.hr_counts, &stepped.hr_counts, sizeof(HrCounters)), 0);
        EXPECT_EQ(std::memcmp(&owed.apu_counts, &stepped.apu_counts, sizeof(ApuHrCounters)), 0);
    }
}
