/*
 * Runs small synthetic frames through the frame blender and the flash limiter, both of which
 * change the pixels in place and return 1 when they altered the picture by their rule, 0 when it
 * passed as it was. Each filter carries state from one frame to the next, so the order of calls
 * within a test is part of what is tested. Frames are uniform or nearly so, which lets one pixel
 * stand for the picture. Pitches are given in bytes, at four bytes a pixel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "launcher/widgets/flash_limiter.h"
#include "launcher/widgets/frame_blender.h"

namespace {

using Frame = std::vector<uint32_t>;

// Lets unique_ptr hand the object back to its own destroy function, also when an ASSERT or an
// early return leaves the test.
struct BlenderDeleter {
    void operator()(PuiFrameBlender* b) const { pui_frame_blender_destroy(b); }
};
struct LimiterDeleter {
    void operator()(PuiFlashLimiter* l) const { pui_flash_limiter_destroy(l); }
};

// A frame of one grey level in bytes 0..2 and a fixed byte 3.
Frame grey(int width, int height, uint8_t level) {
    // With the three low bytes equal, any weighted mean of them is the level itself, so the
    // expected steps can be worked out by hand. The 0xAB on top is a marker that shows whether
    // byte 3 was changed.
    return Frame(size_t(width) * size_t(height), 0xAB000000u | uint32_t(level) << 16 | uint32_t(level) << 8 | level);
}

uint8_t byte0(const Frame& frame) { return uint8_t(frame[0] & 0xFF); }

TEST(FrameBlender, TheSecondFrameIsTheByteAverageAndTheStoreKeepsTheInput) {
    std::unique_ptr<PuiFrameBlender, BlenderDeleter> blender(pui_frame_blender_create());
    Frame first(4, 0xFF00FF00u), second(4, 0x00FF00FFu), third(4, 0x00FF00FFu);
    EXPECT_EQ(pui_frame_blender_process(blender.get(), first.data(), 2, 2, 8), 0);
    EXPECT_EQ(first[0], 0xFF00FF00u);  // shown unblended
    EXPECT_EQ(pui_frame_blender_process(blender.get(), second.data(), 2, 2, 8), 1);
    // Each byte is averaged by itself and rounded down: (0xFF + 0x00) / 2 = 0x7F, the top byte
    // included.
    EXPECT_EQ(second[0], 0x7F7F7F7Fu);
    // The store holds the second frame as it came in, so two equal inputs
    // blend to themselves.
    EXPECT_EQ(pui_frame_blender_process(blender.get(), third.data(), 2, 2, 8), 1);
    // Had the store kept the blended 0x7F7F7F7F instead, this would come out as 0x3FBF3FBF.
    EXPECT_EQ(third[0], 0x00FF00FFu);

    // A new size cannot be blended with the stored 2 by 2 frame, so it passes unblended. The reset
    // then makes the next frame of equal size a first frame again; without it that call would
    // return 1.
    Frame resized(6, 0x10101010u);
    EXPECT_EQ(pui_frame_blender_process(blender.get(), resized.data(), 3, 2, 12), 0);
    pui_frame_blender_reset(blender.get());
    EXPECT_EQ(pui_frame_blender_process(blender.get(), resized.data(), 3, 2, 12), 0);
}

TEST(FrameBlender, ApplyBlendsWithoutChangingTheStoreAndRespectsThePitch) {
    std::unique_ptr<PuiFrameBlender, BlenderDeleter> blender(pui_frame_blender_create());
    // Rows of 2 pixels in a pitch of 3: the padding pixel is never touched.
    Frame first = {0x00000000u, 0x00000000u, 0xDEADBEEFu, 0x00000000u, 0x00000000u, 0xDEADBEEFu};
    Frame later = {0x02020202u, 0x02020202u, 0xDEADBEEFu, 0x02020202u, 0x02020202u, 0xDEADBEEFu};
    EXPECT_EQ(pui_frame_blender_apply(blender.get(), first.data(), 2, 2, 12), 0);  // sized, nothing stored
    EXPECT_EQ(pui_frame_blender_process(blender.get(), first.data(), 2, 2, 12), 0);
    // Apply writes into the buffer it is given, so each call needs a fresh copy of the later
    // frame.
    Frame shown = later;
    EXPECT_EQ(pui_frame_blender_apply(blender.get(), shown.data(), 2, 2, 12), 1);
    EXPECT_EQ(shown[0], 0x01010101u);
    EXPECT_EQ(shown[2], 0xDEADBEEFu);
    shown = later;
    EXPECT_EQ(pui_frame_blender_apply(blender.get(), shown.data(), 2, 2, 12), 1);
    // Index 3 is the first pixel of the second row, as the pitch is three pixels. A store
    // overwritten by the first apply would give 0x02020202 here.
    EXPECT_EQ(shown[3], 0x01010101u);  // still blended with the first frame

    // A row of two pixels needs 8 bytes, so a pitch of 4 is refused, as are a null blender and a
    // zero width.
    EXPECT_EQ(pui_frame_blender_process(blender.get(), shown.data(), 2, 2, 4), 0);  // pitch below a row
    EXPECT_EQ(pui_frame_blender_process(nullptr, shown.data(), 2, 2, 8), 0);
    EXPECT_EQ(pui_frame_blender_process(blender.get(), shown.data(), 0, 2, 8), 0);
}

TEST(FlashLimiter, AJumpIsPulledThresholdUnitsAFrameForTwoFrames) {
    std::unique_ptr<PuiFlashLimiter, LimiterDeleter> limiter(pui_flash_limiter_create());
    EXPECT_EQ(pui_flash_limiter_threshold(limiter.get()), 12);
    Frame dark = grey(8, 4, 10);
    EXPECT_EQ(pui_flash_limiter_process(limiter.get(), dark.data(), 8, 4, 32), 0);

    Frame bright = grey(8, 4, 240);  // 230 above: a = 12 * 256 / 230 = 13
    EXPECT_EQ(pui_flash_limiter_process(limiter.get(), bright.data(), 8, 4, 32), 1);
    // 230 * 13 = 2990, and 2990 >> 8 = 11, so the shown level goes from 10 to 21 rather than to
    // 240.
    EXPECT_EQ(byte0(bright), 10 + (230 * 13 >> 8));
    EXPECT_EQ(bright[0] >> 24, 0xABu);  // byte 3 is the input's

    // The distance is now measured from the level shown, 21, not from the input before it. This is
    // the second limited frame, and the next one is let through.
    Frame again = grey(8, 4, 240);
    EXPECT_EQ(pui_flash_limiter_process(limiter.get(), again.data(), 8, 4, 32), 1);
    Frame third = grey(8, 4, 240);
    EXPECT_EQ(pui_flash_limiter_process(limiter.get(), third.data(), 8, 4, 32), 0);  // passed in full
    EXPECT_EQ(byte0(third), 240);

    // A darkening step rounds towards minus infinity.
    Frame down = grey(8, 4, 0);  // 240 below: a = 12 * 256 / 240 = 12
    EXPECT_EQ(pui_flash_limiter_process(limiter.get(), down.data(), 8, 4, 32), 1);
    // -240 * 12 = -2880, which shifts down to -12 and gives 228. Division would truncate to -11
    // and give 229.
    EXPECT_EQ(byte0(down), 240 + ((-240 * 12) >> 8));

    PuiFlashLimiterStats stats;
    pui_flash_limiter_stats(limiter.get(), &stats);
    EXPECT_EQ(stats.frames, 5u);
    // The three limited frames are bright, again and down. The largest step is the unlimited
    // distance of 240, not the 12 levels actually moved.
    EXPECT_EQ(stats.limited, 3u);
    EXPECT_EQ(stats.largest_step, 240u);
}

TEST(FlashLimiter, AReversalStartsAHoldThatLimitsEveryFarFrame) {
    std::unique_ptr<PuiFlashLimiter, LimiterDeleter> limiter(pui_flash_limiter_create());
    const uint8_t levels[] = {10, 240, 10};  // dark, bright, dark
    for (uint8_t level : levels) {
        Frame f = grey(8, 4, level);
        pui_flash_limiter_process(limiter.get(), f.data(), 8, 4, 32);
    }
    PuiFlashLimiterStats stats;
    pui_flash_limiter_stats(limiter.get(), &stats);
    EXPECT_EQ(stats.reversals, 1u);
    EXPECT_EQ(stats.holding, 1u);
    EXPECT_EQ(limiter->hold, 44);
    // A steady far picture stays limited past two frames while the hold runs.
    for (int i = 0; i < 4; ++i) {
        // Without a hold the third of these frames would pass in full, as in the test above. Four
        // limited frames in a row show that the hold overrides the two-frame rule.
        Frame f = grey(8, 4, 240);
        EXPECT_EQ(pui_flash_limiter_process(limiter.get(), f.data(), 8, 4, 32), 1) << i;
    }
    // A second reversal within the hold re-arms it without counting.
    Frame back = grey(8, 4, 10);
    pui_flash_limiter_process(limiter.get(), back.data(), 8, 4, 32);
    pui_flash_limiter_stats(limiter.get(), &stats);
    EXPECT_EQ(stats.reversals, 1u);
    // The count of reversals stays at 1 while the hold is back at its full 44, so the statistics
    // alone would not reveal the re-arming.
    EXPECT_EQ(limiter->hold, 44);
}

TEST(FlashLimiter, TheThresholdIsClampedAndZeroTurnsTheLimiterOff) {
    std::unique_ptr<PuiFlashLimiter, LimiterDeleter> limiter(pui_flash_limiter_create());
    pui_flash_limiter_set_threshold(limiter.get(), 300);
    EXPECT_EQ(pui_flash_limiter_threshold(limiter.get()), 255);
    pui_flash_limiter_set_threshold(limiter.get(), -5);
    EXPECT_EQ(pui_flash_limiter_threshold(limiter.get()), 0);
    // The widest possible swings pass untouched, and the frames count stays at 0 because a limiter
    // that is off does not count what it passes.
    for (uint8_t level : {0, 255, 0}) {
        Frame f = grey(4, 4, level);
        EXPECT_EQ(pui_flash_limiter_process(limiter.get(), f.data(), 4, 4, 16), 0);
        EXPECT_EQ(byte0(f), level);
    }
    PuiFlashLimiterStats stats;
    pui_flash_limiter_stats(limiter.get(), &stats);
    EXPECT_EQ(stats.frames, 0u);
    pui_flash_limiter_stats(nullptr, &stats);
    EXPECT_EQ(stats.limited, 0u);
    EXPECT_EQ(pui_flash_limiter_threshold(nullptr), 0);
}

}  // namespace
