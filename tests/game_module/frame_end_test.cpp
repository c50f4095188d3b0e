// The frame end: playfield, scroll change, smooth camera and vertical filter,
// glide, and the per-frame logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fake_machine.h"
#include "game/vek_camera.h"
#include "game/vek_frame_end.h"
#include "game/vek_glide.h"
#include "game/vek_hooks.h"
#include "game/vek_logs.h"
#include "game/vek_options.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"
#include "runtime/present_out.h"
#include "runtime/runtime_options.h"

namespace {

class FrameEndTest : public ::testing::Test {
protected:
    void SetUp() override { module_reset(); }
    void TearDown() override { vek_logs_close(); }
    static void scroll_all(int x, int y) {
        for (int line = 0; line < 240; ++line) {
            fake.scroll_x[line] = uint16_t(x & 511);
            fake.scroll_y[line] = uint16_t((y + line) % 480);
        }
    }
    static std::string read(const std::string& path) {
        std::string text;
        FILE* f = std::fopen(path.c_str(), "rb");
        for (int ch; f && (ch = std::fgetc(f)) != EOF;) text += char(ch);
        if (f) std::fclose(f);
        return text;
    }
};

TEST_F(FrameEndTest, PlayfieldIsTheContinuousRunAroundTheScrollLine) {
    struct Case {
        int split_top, split_bottom;  // lines outside the run get another scroll
        int top, bottom;
    };
    const Case cases[] = {
        {0, 240, 0, 240},
        {32, 240, 32, 240},   // a status bar above
        {57, 121, 57, 121},   // 64 lines: still a playfield
        {57, 120, 120, 240},  // line 120 starts the run below
        {100, 163, -1, -1},   // 63 lines around line 120: none
    };
    for (const Case& c : cases) {
        fake_reset();
        for (int line = 0; line < 240; ++line)
            if (line < c.split_top || line >= c.split_bottom) fake.scroll_x[line] = 77;
        const Playfield p = vek_find_playfield(120);
        EXPECT_EQ(p.top, c.top) << c.split_top << ".." << c.split_bottom;
        EXPECT_EQ(p.bottom, c.bottom) << c.split_top << ".." << c.split_bottom;
    }
    fake.mask[120] = 0x10;  // no background on the scroll line
    EXPECT_EQ(vek_find_playfield(120).top, -1);
}

TEST_F(FrameEndTest, ScrollChangesWrap) {
    const int dx_cases[][2] = {{256, 0}, {-256, 0}, {128, 128}, {129, -127}, {-3, -3}, {510, -2}, {20, 20}};
    for (auto [change, dx] : dx_cases) EXPECT_EQ(vek_wrap_dx(change), dx) << change;
    const int dy_cases[][2] = {{239, 239}, {240, -240}, {-1, -1}, {479, -1}, {480, 0}};
    for (auto [change, dy] : dy_cases) EXPECT_EQ(vek_wrap_dy(change), dy) << change;
}

TEST_F(FrameEndTest, SmoothCameraTrailsWithinItsLeash) {
    ASSERT_TRUE(vek_apply_option(0, "--present-rate", "240"));
    int x = 0;
    double largest = 0;
    for (int f = 0; f < 200; ++f) {
        x += f < 100 ? 9 : -9;  // a long shot and back
        scroll_all(x, 0);
        vek_frame_end(0);
        for (double phase : {0.0, 0.3, 0.9}) {
            double hx = 0, vy = 0;
            vek_picture_offsets(phase, &hx, &vy);
            largest = std::max(largest, std::fabs(hx));
            EXPECT_LE(std::fabs(hx), 96.0 + 1e-9);
        }
    }
    EXPECT_GT(largest, 8.0);  // the camera did trail
    // A jump of 20 resets the camera: no shift in that frame.
    scroll_all(x + 20, 0);
    vek_frame_end(0);
    EXPECT_EQ(vek_state.dx, 20);
    EXPECT_EQ(vek_state.shift_x, 0);
    EXPECT_EQ(vek_camera.target_count, 0);
    // A flipped nametable bit (a jump of exactly 256) is no movement.
    scroll_all(x + 20 + 256, 0);
    vek_frame_end(0);
    EXPECT_EQ(vek_state.dx, 0);
}

TEST_F(FrameEndTest, VerticalShiftStaysWithinTheMargin) {
    VerticalFilter filter{};
    for (int margin : {1, 3, 12}) {
        vek_vfilter_configure(filter, margin, false);
        vek_vfilter_reset(filter);
        vek_vfilter_step(filter, true, 0);
        const int moves[] = {8, 8, 0, -16, 16, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, -7, 2};
        for (int round = 0; round < 5; ++round)
            for (int dy : moves) {
                const int shift = vek_vfilter_step(filter, true, dy);
                EXPECT_LE(std::abs(shift), margin);
                for (double phase : {0.0, 0.5, 0.99}) EXPECT_LE(std::fabs(vek_vfilter_offset(filter, phase)), margin);
            }
    }
    // After more than 7 still frames a move restarts the averaging window.
    vek_vfilter_configure(filter, 3, false);
    vek_vfilter_reset(filter);
    vek_vfilter_step(filter, true, 0);
    for (int f = 0; f < 9; ++f) vek_vfilter_step(filter, true, 0);
    vek_vfilter_step(filter, true, 4);
    EXPECT_EQ(filter.window, 9);
    EXPECT_DOUBLE_EQ(filter.move_sum, 20.0);
}

TEST_F(FrameEndTest, GlideTrailsByAtMostTwoPixelsOrLeadsWithLowLag) {
    GlideTracker smooth{};
    GlideTracker low_lag{};
    for (int f = 0; f < 30; ++f) {
        const int move = f < 15 ? 3 : -2;
        const GlideOffsets a = vek_glide_step(smooth, move, 0, 1);
        EXPECT_LE(std::fabs(a.end_x), 2.0f);
        const GlideOffsets b = vek_glide_step(low_lag, move, 0, 2);
        EXPECT_EQ(b.start_x, 0.0f);
        EXPECT_EQ(b.end_x, float(move));
    }
}

TEST_F(FrameEndTest, LogsWriteOneLinePerFrame) {
    const std::string dir = ::testing::TempDir();
    ASSERT_TRUE(vek_apply_option(0, "--scroll-log", (dir + "/s.log").c_str()));
    ASSERT_TRUE(vek_apply_option(0, "--oam-log", (dir + "/o.log").c_str()));
    ASSERT_TRUE(vek_apply_option(0, "--ram-log", (dir + "/r.bin").c_str()));
    for (int e = 0; e < 9; ++e) fake_sprite(e, 10 * e, 50, 1, 0);
    fake.ram[0x7FF] = 0x5A;
    vek_frame_end(0);
    scroll_all(3, 0);
    vek_frame_end(0);
    for (int line = 0; line < 240; ++line) fake.mask[line] = 0x10;  // a title screen: no playfield
    vek_frame_end(0);
    vek_logs_close();
    EXPECT_EQ(read(dir + "/s.log"),
              "# frame  scrollX  dx  scrollY  dy  top  bottom  sprites  busiestLine  shiftX  shiftY  flashing  gliding\n"
              "     0     0   +0     0   +0    0  240    9    9  +0  +0   0   0\n"
              "     1     3   +3     0   +0    0  240    9    9  +3  +0   0   9\n"
              "     2  off    9    9\n");
    const std::string oam = read(dir + "/o.log");
    EXPECT_EQ(oam.substr(0, 20), "0 32010000 3201000a ");
    EXPECT_EQ(std::count(oam.begin(), oam.end(), '\n'), 3);
    EXPECT_EQ(oam.find("\n1 32010000"), oam.find('\n'));
    const std::string ram = read(dir + "/r.bin");
    ASSERT_EQ(ram.size(), 3u * 2048u);
    EXPECT_EQ(uint8_t(ram[2047]), 0x5A);
    EXPECT_EQ(vek_module_hooks()->present_rate, 0u);
    EXPECT_TRUE(fake.background_enabled);
}

// Recording the background layer costs the PPU work on every dot and only a
// composed picture reads it: the run's options say whether any will be
// composed (or a saved state keep the layer), and the module records it from
// the first frame end in exactly those runs, or while it prepares in-between
// pictures at every frame end.
TEST_F(FrameEndTest, BackgroundLayerIsRecordedExactlyInRunsThatComposePictures) {
    struct Case {
        const char* run;
        bool headless;
        const char* present_out;
        int64_t present_every;
        bool saves_state;
        int present_rate;
        bool recorded;
    };
    const Case cases[] = {
        {"a window", false, nullptr, 0, false, 0, true},
        {"a window writing pictures", false, "p.png", 10, false, 0, true},
        {"headless, no pictures", true, nullptr, 0, false, 0, false},
        {"headless, the last picture only", true, "p.png", 0, false, 0, true},
        {"headless, a picture every 10 frames", true, "p.png", 10, false, 0, true},
        {"headless, saving a state", true, nullptr, 0, true, 0, true},
        {"headless, in-between pictures prepared", true, nullptr, 0, false, 120, true},
    };
    for (const Case& c : cases) {
        module_reset();
        RuntimeOptions options;
        options.headless = c.headless;
        options.present_out = c.present_out;
        options.present_every = c.present_every;
        if (c.saves_state) options.save_states.push_back({5, "s.state"});
        fake.pictures_composed = run_composes_pictures(options);
        vek_active.present_rate = c.present_rate;
        vek_frame_end(0);
        EXPECT_EQ(fake.background_enabled, c.recorded) << c.run;
        vek_frame_end(0);
        EXPECT_EQ(fake.background_enabled, c.recorded) << c.run;
    }
}

}  // namespace
