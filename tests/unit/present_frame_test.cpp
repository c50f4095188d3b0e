#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "runtime/present.h"
#include "video_audio/palette.h"
#include "video_audio/ppu.h"

namespace {

constexpr uint32_t black = 0xFF000000u;

// A native picture with a distinct colour per pixel: the PPU picture holds
// index (x + 3y) & 511 and the RGB table a made-up colour per index.
class PresentFrame : public ::testing::Test {
protected:
    void SetUp() override {
        present_reset();
        saved_table = palette_rgb_table;
        for (int i = 0; i < 512; ++i) palette_rgb_table.rgb[i] = 0xFF000000u | uint32_t(i) * 0x010307u;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x) ppu_picture.pixels[y * 256 + x] = uint16_t((x + 3 * y) & 0x1FF);
    }
    void TearDown() override {
        present_reset();
        palette_rgb_table = saved_table;
    }
    static uint32_t native(int x, int y) { return palette_rgb_table.rgb[(x + 3 * y) & 0x1FF]; }
    static PresentStats stats() {
        PresentStats s{};
        present_stats(&s);
        return s;
    }
    PaletteRgbTable saved_table{};
};

TEST_F(PresentFrame, StockWidthIsTheNativePicture) {
    int width = 0, height = 0;
    const PresentedFrame frame = present_frame(&width, &height);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(frame.width, 256);
    EXPECT_EQ(frame.stride, 256);
    for (int y : {0, 119, 239})
        for (int x : {0, 200, 255}) EXPECT_EQ(frame.pixels[y * 256 + x], native(x, y));
    present_frame();
    EXPECT_EQ(stats().native, 1u);  // counted once per generation
    present_invalidate();
    present_frame();
    EXPECT_EQ(stats().native, 2u);
    EXPECT_EQ(present_native_offset(256), 0);
}

// 426 wide without a callback: 85 black columns each side of the native
// picture; asking twice without an invalidation composes once.
TEST_F(PresentFrame, WideWithoutCallbackIsPillarboxed) {
    EXPECT_EQ(present_native_offset(426), 85);  // nothing presented yet
    present_set_view_mode(present_mode_16_9);
    const PresentedFrame frame = present_frame();
    ASSERT_EQ(frame.width, 426);
    ASSERT_EQ(frame.height, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 426; ++x) {
            const uint32_t expected = x < 85 || x >= 341 ? black : native(x - 85, y);
            ASSERT_EQ(frame.pixels[y * 426 + x], expected) << x << "," << y;
        }
    present_frame();
    EXPECT_EQ(stats().pillarboxed, 1u);
    EXPECT_EQ(stats().native, 0u);
    EXPECT_EQ(present_native_offset(426), 85);

    // A new generation composes again, from the current native picture.
    ppu_picture.pixels[0] = 7;
    present_invalidate();
    EXPECT_EQ(present_frame().pixels[85], palette_rgb_table.rgb[7]);
    EXPECT_EQ(stats().pillarboxed, 2u);

    // The widest width (854 for 32:9) centres at 299.
    present_set_view_mode(present_mode_32_9);
    const PresentedFrame wide = present_frame();
    EXPECT_EQ(wide.width, 854);
    EXPECT_EQ(wide.pixels[239 * 854 + 298], black);
    EXPECT_EQ(wide.pixels[239 * 854 + 299], native(0, 239));
    EXPECT_EQ(wide.pixels[239 * 854 + 554], native(255, 239));
    EXPECT_EQ(wide.pixels[239 * 854 + 555], black);
}

struct Painter {
    int calls = 0;
    int result = 1;
    int report = -1;  // offset to report, -1 none
    int last_offset = -1;
    bool saw_black = true;
};

int paint(uint32_t* destination, int width, int height, int offset, const uint32_t* native, void* user) {
    auto& painter = *static_cast<Painter*>(user);
    ++painter.calls;
    painter.last_offset = offset;
    for (int i = 0; i < width * height; ++i) painter.saw_black &= destination[i] == black;
    for (int i = 0; i < width * height; ++i) destination[i] = 0xFF00FF00u;
    for (int y = 0; y < height; ++y) destination[y * width + offset] = native[y * 256];
    if (painter.report >= 0) present_report_offset(painter.report);
    return painter.result;
}

TEST_F(PresentFrame, CallbackComposesWidePictures) {
    Painter painter;
    present_register_compositor(paint, &painter);
    ASSERT_TRUE(present_has_compositor());
    present_set_view_mode(present_mode_21_9);
    const PresentedFrame frame = present_frame();
    EXPECT_EQ(painter.calls, 1);
    EXPECT_TRUE(painter.saw_black);
    EXPECT_EQ(painter.last_offset, 152);
    EXPECT_EQ(frame.pixels[0], 0xFF00FF00u);
    EXPECT_EQ(frame.pixels[152], native(0, 0));
    present_frame();
    EXPECT_EQ(painter.calls, 1);
    EXPECT_EQ(stats().composed, 1u);

    // Window margins keep 10 columns left and 20 right of the native
    // picture; the offset the callback reports is the one used.
    painter.report = 150;
    present_set_window_margins(10, 20);
    const PresentedFrame margins = present_frame();
    EXPECT_EQ(painter.calls, 2);
    EXPECT_EQ(present_native_offset(560), 150);
    EXPECT_EQ(margins.pixels[139], black);
    EXPECT_EQ(margins.pixels[140], 0xFF00FF00u);
    EXPECT_EQ(margins.pixels[425], 0xFF00FF00u);
    EXPECT_EQ(margins.pixels[426], black);
    EXPECT_EQ(margins.pixels[559], black);

    // Offsets far outside the picture only blacken what exists.
    painter.report = 100000;
    present_set_window_margins(0, 0);
    present_frame();
    painter.report = -100000;
    present_set_window_margins(1, 1);
    present_frame();

    // A callback that declines falls back to the pillarbox.
    painter.report = -1;
    painter.result = 0;
    present_invalidate();
    const PresentedFrame declined = present_frame();
    EXPECT_EQ(declined.pixels[151], black);
    EXPECT_EQ(declined.pixels[152], native(0, 0));
    EXPECT_EQ(declined.pixels[153], native(1, 0));
    EXPECT_EQ(stats().pillarboxed, 1u);
    EXPECT_EQ(present_native_offset(560), 152);
}

TEST_F(PresentFrame, StockComposeRunsTheCallbackAtNativeWidth) {
    Painter painter;
    present_register_compositor(paint, &painter);
    present_frame();
    EXPECT_EQ(painter.calls, 0);  // not asked for at 256
    EXPECT_EQ(present_stock_compose(), 0);

    const uint64_t generation = present_generation();
    present_set_stock_compose(1);
    EXPECT_EQ(present_generation(), generation + 1);
    present_set_stock_compose(1);
    EXPECT_EQ(present_generation(), generation + 1);
    const PresentedFrame composed = present_frame();
    EXPECT_EQ(painter.calls, 1);
    EXPECT_EQ(painter.last_offset, 0);
    EXPECT_EQ(composed.pixels[1], 0xFF00FF00u);
    EXPECT_EQ(present_frame().pixels, composed.pixels);
    EXPECT_EQ(painter.calls, 1);

    painter.result = 0;
    present_invalidate();
    const PresentedFrame declined = present_frame();
    EXPECT_EQ(declined.pixels, machine_frame_rgb());
    EXPECT_EQ(declined.pixels[1], native(1, 0));
    EXPECT_EQ(present_frame().pixels, machine_frame_rgb());
    EXPECT_EQ(stats().composed, 1u);
    EXPECT_EQ(stats().native, 2u);  // the first plain frame and the declined one
}

}  // namespace
