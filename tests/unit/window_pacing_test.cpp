// Frame pacing arithmetic, the detailed pacing log's frame line, the audio
// stretch, and the names screenshots and
// quick states are written under.
#include <gtest/gtest.h>

#include <string>

#include "atomic_file_test_support.h"
#include "window/pacing_detail_log.h"
#include "window/window_audio.h"
#include "window/window_pacing.h"
#include "window/window_screenshot.h"

namespace {

// Seconds per frame, about 60.1 frames a second.
constexpr double ntsc = 0.016639267339780495;

TEST(WindowPacing, PeriodByPresentRate) {
    // The 59.94 period is chosen only with both switches on, an NTSC machine and a suitable rate.
    // 240 and 300 qualify; 90 and 250 are not multiples of 60, and 120 keeps the machine's own
    // period although it is one. An unknown rate of 0 and a 0.02 second machine also stay as they
    // are.
    const struct {
        bool pace_on, phase;
        uint32_t rate;
        double machine;
        double period;
    } cases[] = {
        {true, true, 240, ntsc, paced_5994_period}, {true, true, 120, ntsc, ntsc},
        {true, true, 300, ntsc, paced_5994_period}, {true, true, 90, ntsc, ntsc},
        {true, true, 250, ntsc, ntsc},              {false, true, 240, ntsc, ntsc},
        {true, false, 240, ntsc, ntsc},             {true, true, 0, ntsc, ntsc},
        {true, true, 240, 0.02, 0.02},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pacing_period_seconds(c.machine, c.pace_on, c.phase, c.rate), c.period) << c.rate;
}

TEST(WindowPacing, DeadlinesAdvanceByWholePeriodsAndResyncAfterAQuarterSecond) {
    const uint64_t f = 1000000, period = 16639;
    // The next deadline is 17639 whether the clock stands at 1500 or, 5 ms late, at 22639. Keeping
    // the old grid lets short delays be made up. Past a quarter second the current time becomes
    // the deadline, so a long stall is not followed by a burst of frames.
    EXPECT_EQ(pacing_next_deadline(1000, period, 1500, f), 1000 + period) << "ahead: wait for it";
    EXPECT_EQ(pacing_next_deadline(1000, period, 1000 + period + 5000, f), 1000 + period) << "a little late: catch up";
    EXPECT_EQ(pacing_next_deadline(1000, period, 1000 + period + f / 4 + 1, f), 1000 + period + f / 4 + 1);
}

TEST(WindowPacing, VsyncFramesBehindStillPresentEverySixPeriods) {
    const uint64_t period = 100;
    // The arguments are the time now, the deadline, the period and the last present. At 1100 the
    // frame is exactly one period late and is skipped; at 1600 it is later still, but 600 ticks
    // without a present force one.
    EXPECT_FALSE(pacing_skip_present(1050, 1000, period, 990)) << "on time";
    EXPECT_TRUE(pacing_skip_present(1100, 1000, period, 990)) << "a period late";
    EXPECT_FALSE(pacing_skip_present(1600, 1000, period, 1000)) << "six periods since the last present";
}

TEST(WindowAudio, StretchKeepsTheStreamContinuous) {
    AudioStretch state = {};
    int16_t in[100], out[audio_stretch_capacity];
    for (int i = 0; i < 100; ++i) in[i] = int16_t(i * 10);
    // Unstretched, a block gives as many samples as it has (the first one
    // interpolates from the sample before it).
    EXPECT_EQ(audio_stretch_block(state, 1.0, in, 100, out, audio_stretch_capacity), 100);
    EXPECT_EQ(out[0], 0);
    // The output trails the input by one sample, so the last value is in[98] = 980.
    EXPECT_EQ(out[99], 980);
    // 59.94 pacing stretches by about 1.0027: some 2.7 samples more in 1000.
    AudioStretch slow = {};
    const double ratio = paced_5994_period / ntsc;
    int total = 0;
    // Each block is worth about 100.27 samples, and the state carries the fraction on. If every
    // block were cut to 100, the total would be 1000 and miss the tolerance.
    for (int block = 0; block < 10; ++block) total += audio_stretch_block(slow, ratio, in, 100, out, audio_stretch_capacity);
    EXPECT_NEAR(total, 1000 * ratio, 1.0);
    // The ratio asks for about 100000 samples, far more than the 50 that fit.
    EXPECT_EQ(audio_stretch_block(slow, 1000.0, in, 100, out, 50), 50) << "never beyond the buffer";
}

TEST(WindowScreenshots, NamesNeverOverwrite) {
    ScratchDir dir;
    std::ofstream(dir.file("cyc_shot_0000.png")) << "earlier run";
    std::ofstream(dir.file("cyc_shot_0001.png")) << "earlier run";
    std::ofstream(dir.file("cyc_shot_0003.png")) << "earlier run";
    // The search starts at 0, steps over the taken names and fills the gap at 2. Writing that file
    // takes the name, and 3 exists already, so the next result is 4.
    int counter = 0;
    char name[512];
    ASSERT_TRUE(screenshot_next_free_name(dir.path().c_str(), &counter, name, sizeof name));
    EXPECT_EQ(std::string(name), dir.file("cyc_shot_0002.png"));
    std::ofstream(name) << "new";
    ASSERT_TRUE(screenshot_next_free_name(dir.path().c_str(), &counter, name, sizeof name));
    EXPECT_EQ(std::string(name), dir.file("cyc_shot_0004.png"));
    EXPECT_FALSE(screenshot_next_free_name(dir.path().c_str(), &counter, name, 8)) << "a name that does not fit";
}

TEST(WindowPacing, DetailedLogFrameLine) {
    // A 1 MHz counter: one tick is a microsecond.
    FramePacingTimes t = {};
    // Work runs from the deadline to the start of the present, 5000 ticks or 5.00 ms, and the four
    // parts in brackets add up to it: 0.25 + 4.00 + 0.25 + 0.50.
    t.deadline = 10000;
    t.emulation_start = 10250;
    t.emulation_end = 14250;
    t.post_frame_end = 14500;
    t.present_start = 15000;
    t.present_end = 16130;
    t.vsync = true;
    char text[256];
    size_t n = pacing_frame_text(text, sizeof text, 42, t, 1000000);
    EXPECT_EQ(std::string(text, n),
              "\n42 frame: work 5.00 present 1.13 vsync 1 (late 0.25 emu+ib 4.00 extras 0.25 draw+hold 0.50) |");

    // A frame run on the emulation thread, and one whose present began
    // before its deadline (negative times stay signed).
    t.vsync = false;
    t.thread_ran = true;
    // The thread's start is given relative to emulation_start: 10200 - 10250 is -0.05 ms.
    t.thread_start = 10200;
    t.thread_end = 13200;
    // Work becomes 9000 - 10000, so the tick differences have to be taken as signed; unsigned ones
    // would turn into huge numbers.
    t.present_start = 9000;
    n = pacing_frame_text(text, sizeof text, 43, t, 1000000);
    EXPECT_EQ(std::string(text, n), "\n43 frame: work -1.00 present 7.13 vsync 0 (late 0.25 emu+ib 4.00 extras 0.25 "
                                    "draw+hold -5.50) | thread start -0.05 run 3.00");
    // The returned length leaves out the terminator, which takes the twentieth byte.
    EXPECT_EQ(pacing_frame_text(text, 20, 43, t, 1000000), 19u) << "cut to the buffer";
    EXPECT_EQ(text[19], '\0');
}

}  // namespace
