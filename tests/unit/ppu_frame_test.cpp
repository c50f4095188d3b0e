// Frame timing of the dot sequencer: frame lengths, the odd-frame skip, the
// frame-end and mid-frame flags, pixel output positions and line records.
#include <cstring>

#include "ppu_fixture.h"

namespace {

// Dots from one frame end (line 241, dot 1) to the next.
unsigned dots_to_next_frame_end() {
    frame_done = 0;
    unsigned dots = 0;
    while (!frame_done) {
        ppu_first_half_dot();
        ppu_second_half_dot();
        ++dots;
    }
    return dots;
}

struct FrameLengthCase {
    const char* name;
    MachineRegion region;
    uint8_t mask;                 // $2001
    unsigned first, second;       // two consecutive frames, in dots
};

class PpuFrameLength : public PpuMachine, public ::testing::WithParamInterface<FrameLengthCase> {};

TEST_P(PpuFrameLength, TwoConsecutiveFramesHaveTheExpectedDots) {
    const FrameLengthCase& c = GetParam();
    power_on(0, c.region);
    ppu_write_register(0x2001, c.mask);
    dots_to_next_frame_end();
    // Frame parity depends on where power-on left us: accept either order.
    const unsigned a = dots_to_next_frame_end();
    const unsigned b = dots_to_next_frame_end();
    EXPECT_TRUE((a == c.first && b == c.second) || (a == c.second && b == c.first)) << a << " then " << b;
    EXPECT_EQ(dots_to_next_frame_end(), a);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PpuFrameLength,
    ::testing::Values(FrameLengthCase{"ntsc_rendering", region_ntsc, 0x18, 341 * 262, 341 * 262 - 1},
                      FrameLengthCase{"ntsc_background_only", region_ntsc, 0x08, 341 * 262, 341 * 262 - 1},
                      FrameLengthCase{"ntsc_sprites_only", region_ntsc, 0x10, 341 * 262, 341 * 262 - 1},
                      FrameLengthCase{"ntsc_off", region_ntsc, 0x00, 341 * 262, 341 * 262},
                      FrameLengthCase{"pal_rendering", region_pal, 0x18, 341 * 312, 341 * 312},
                      FrameLengthCase{"pal_off", region_pal, 0x00, 341 * 312, 341 * 312}),
    [](const ::testing::TestParamInfo<FrameLengthCase>& info) { return info.param.name; });

using PpuFrame = PpuMachine;

TEST_F(PpuFrame, OddFrameSkipStillWritesLineZerosRecord) {
    ppu_write_register(0x2001, 0x18);
    for (int frame = 0; frame < 2; ++frame) {
        dots_to_next_frame_end();
        std::memset(ppu_lines, 0xAA, sizeof ppu_lines);
        while (!(ppu.scanline == 0 && ppu.dot == 1)) step_dot();
        EXPECT_EQ(ppu_lines[0].zero, 0) << "frame " << frame;
        EXPECT_EQ(ppu_lines[0].mask, 0x18) << "frame " << frame;
    }
}

TEST_F(PpuFrame, FrameEndAndMarkLineRaiseTheRunnerFlags) {
    mark_line = 100;
    frame_done = leave_native = mid_frame_mark = 0;
    while (!mid_frame_mark) step_dot();
    EXPECT_EQ(ppu.scanline, 100);
    EXPECT_EQ(ppu.dot, 0);
    EXPECT_EQ(leave_native, 1);
    EXPECT_EQ(frame_done, 0);
    leave_native = 0;
    while (!frame_done) step_dot();
    EXPECT_EQ(ppu.scanline, 241);
    EXPECT_EQ(ppu.dot, 1);
    EXPECT_EQ(leave_native, 1);
    mark_line = -1;
}

TEST_F(PpuFrame, VblankRisesAtDotOneOfLine241) {
    while (!(ppu.scanline == 241 && ppu.dot == 0)) step_dot();
    EXPECT_EQ(ppu.vblank, 0);
    step_dot();
    EXPECT_EQ(ppu.vblank, 1);
    while (!(ppu.scanline == ppu_ntsc_prerender_line && ppu.dot == 1)) step_dot();
    EXPECT_EQ(ppu.vblank, 0);
}

TEST_F(PpuFrame, ExtraScanlinesRepeatLine240AndStopTheClockOfTheApu) {
    clock_bus.extra.scanlines = 20;
    dots_to_next_frame_end();
    EXPECT_EQ(dots_to_next_frame_end(), 341u * (262 + 20));
    EXPECT_EQ(clock_bus.extra.active, 0);
    EXPECT_EQ(clock_bus.extra.line, 0);
}

// With rendering off and v on $3F05, each visible pixel is palette entry 5;
// the first pixel of a line leaves the pipeline at dot 4, the last at 259.
TEST_F(PpuFrame, BackdropFollowsVInsideThePaletteAndOutputStartsAtDotFour) {
    for (int i = 0; i < 10; ++i) step_dot();  // the $2007 pipeline settles after power-on
    ppu.palette[5] = 0x21;
    ppu.palette[0] = 0x0F;
    ppu.v = 0x3F05;
    while (!(ppu.scanline == 10 && ppu.dot == 3)) step_dot();
    ppu_picture.pixels[10 * 256] = 0x1FF;
    step_dot();  // dot 4: pixel 0
    EXPECT_EQ(ppu_picture.pixels[10 * 256], 0x21);
    while (ppu.dot != 258) step_dot();
    ppu_picture.pixels[10 * 256 + 255] = 0x1FF;
    step_dot();  // dot 259: pixel 255
    EXPECT_EQ(ppu_picture.pixels[10 * 256 + 255], 0x21);
    for (int x = 0; x < 256; ++x) EXPECT_EQ(ppu_bg_mask.opaque[10 * 256 + x], 0);
}

// Greyscale is applied as the pixel leaves the pipeline: a colour composed
// before the change but output after it is masked.
TEST_F(PpuFrame, GreyscaleAppliesAtOutputTime) {
    ppu.palette[0] = 0x2A;
    while (!(ppu.scanline == 20 && ppu.dot == 100)) step_dot();
    ppu.greyscale = 1;  // pixels 97-99 are still in the pipeline
    step_dot();
    EXPECT_EQ(ppu_picture.pixels[20 * 256 + 97], 0x20);
    ppu.greyscale = 0;
    ppu.emphasis = 7;
    step_dot();
    EXPECT_EQ(ppu_picture.pixels[20 * 256 + 98], 0x2A | 7 << 6);
}

TEST_F(PpuFrame, PalSwapsRedAndGreenEmphasisAtOutput) {
    power_on(0, region_pal);
    ppu.palette[0] = 0x01;
    ppu.emphasis = 1;  // red
    while (!(ppu.scanline == 5 && ppu.dot == 50)) step_dot();
    EXPECT_EQ(ppu_picture.pixels[5 * 256 + 40], 0x01 | 2 << 6);
}

// A $2006 copy landing in the half-dot of the vertical increment: the two
// addresses fight on the bus and v ends up as their AND.
TEST_F(PpuFrame, SecondWrite2006OnTheVerticalIncrementAndsTheAddresses) {
    ppu_write_register(0x2001, 0x08);
    while (!(ppu.scanline == 30 && ppu.dot == 200)) step_dot();
    ppu.v = 0x1234;
    ppu.t = 0x0F0F;
    ppu.w2006_value = 0x0F0F;
    ppu.w2006_old_v = 0x1234;
    while (ppu.dot != 255) step_dot();
    ppu.w2006_old_v = ppu.v;
    ppu.w2006_delay = 1;  // lands on the step that leaves dot 255
    step_dot();
    EXPECT_EQ(ppu.copy_v, 1);
    ppu_first_half_dot();  // leaving dot 256: vertical increment, copy_v still set
    EXPECT_EQ(ppu.v, ppu.w2006_old_v & 0x0F0F);
}

TEST_F(PpuFrame, PixelsNeverExceed511) {
    ppu_write_register(0x2001, 0xF9);
    for (uint8_t& entry : ppu.palette) entry = 0x3F;
    dots_to_next_frame_end();
    dots_to_next_frame_end();
    for (uint16_t pixel : ppu_picture.pixels) ASSERT_LE(pixel, 511);
}

}  // namespace
