// The frame capture's sprites and colours, and the composed picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fake_machine.h"
#include "game/vek_capture.h"
#include "game/vek_compose.h"
#include "game/vek_frame_end.h"
#include "game/vek_layers.h"
#include "game/vek_options.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

namespace {

constexpr uint32_t sprite_colour_1 = 0xFF112233u;

// Every test starts from a reset module and a fake machine holding one visible sprite tile.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset clears CHR and refills the palette, so the tile and its colour are set after
        // it.
        module_reset();
        fake_solid_tile(0x0000, 1, 1);  // sprite tile 1: all colour 1
        // Sprite palettes start at entry 16 with four entries each, so colour 1 of palette 0 is 16
        // + 4 * 0 + 1 = 17.
        fake.palette[17] = sprite_colour_1;
    }
    static void options(std::initializer_list<std::pair<const char*, const char*>> list) {
        // A failed ASSERT returns from this helper only: the refused option is reported and the
        // calling test carries on.
        for (auto& [name, value] : list) ASSERT_TRUE(vek_apply_option(0, name, value)) << name;
    }
    // Marks the picture stale first, so changes a test just made to the fake or the options are
    // seen. The reference is to the one global record, so a later call also changes what an
    // earlier result shows.
    static const FrameCapture& capture() {
        vek_mark_stale();
        EXPECT_NE(vek_current_capture(), nullptr);
        return vek_capture;
    }
    // Samples every eighth pixel of the line. A solid sprite 8 pixels wide that lies wholly on the
    // line covers exactly one sample, so each visible one counts once.
    static int sprites_on_line(const FrameCapture& c, int line) {
        int entries = 0;
        for (int x = 0; x < 256; x += 8) entries += c.sprite_marker[line * 256 + x] == marker_front;
        return entries;
    }
};

TEST_F(CaptureTest, NineSpritesOnALineWithAndWithoutTheLimit) {
    for (int e = 0; e < 9; ++e) fake_sprite(e, 16 * e, 99, 1, 0);
    EXPECT_EQ(sprites_on_line(capture(), 100), 9);
    EXPECT_EQ(sprites_on_line(capture(), 107), 9);
    options({{"--no-sprite-limit", "0"}});
    const FrameCapture& limited = capture();
    EXPECT_EQ(sprites_on_line(limited, 100), 8);
    EXPECT_EQ(limited.sprite_marker[100 * 256 + 16 * 8], marker_none);  // the ninth in OAM order
}

TEST_F(CaptureTest, SpriteOrderPutsLowerThenSmallerTileInFront) {
    fake_solid_tile(0x0000, 2, 2);
    fake.palette[18] = 0xFF445566u;
    fake_sprite(0, 40, 50, 2, 0);
    fake_sprite(1, 40, 50, 1, 0);  // same place, smaller tile
    fake_sprite(2, 60, 50, 2, 0);
    fake_sprite(3, 60, 54, 1, 0);  // lower on screen
    EXPECT_EQ(capture().sprite_colour[55 * 256 + 40], sprite_colour_1);
    EXPECT_EQ(capture().sprite_colour[56 * 256 + 60], sprite_colour_1);
    options({{"--sprite-order", "0"}});
    EXPECT_EQ(capture().sprite_colour[55 * 256 + 40], 0xFF445566u);
    EXPECT_EQ(capture().sprite_colour[56 * 256 + 60], 0xFF445566u);
}

TEST_F(CaptureTest, BehindSpriteOverOpaqueBackgroundHidesLaterSpritesWhileLimited) {
    options({{"--no-sprite-limit", "0"}});
    fake_sprite(0, 80, 29, 1, 0x20);  // behind the background
    fake_sprite(1, 80, 29, 1, 0);
    for (int x = 80; x < 84; ++x) fake.opaque[30 * 256 + x] = 1;
    const FrameCapture& c = capture();
    EXPECT_EQ(c.sprite_marker[30 * 256 + 80], marker_none);   // hidden, shows the background
    EXPECT_EQ(c.sprite_marker[30 * 256 + 86], marker_front);  // transparent background: in front
}

// The puck carrier's flash: sprite palette 3 for a few frames, then back.
TEST_F(CaptureTest, FlashesOfOneTwoAndFourFrames) {
    struct Case {
        int flash_frames;
        bool counted_as_flash_on_last;
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{4, false}}) {
        SCOPED_TRACE(c.flash_frames);
        // Flash tracking carries over between frames, so each length needs a fresh start.
        module_reset();
        fake_solid_tile(0x0000, 1, 1);
        fake_sprite(0, 100, 100, 1, 1);
        // One frame end with palette 1 gives the tracker the sprite's own palette before the
        // change to 3.
        vek_frame_end(0);
        fake_sprite(0, 100, 100, 1, 3);
        for (int f = 0; f < c.flash_frames; ++f) vek_frame_end(0);
        EXPECT_EQ(vek_flash.age[0] == 0, c.counted_as_flash_on_last);
        EXPECT_EQ(vek_flash.active[0] == 1, c.counted_as_flash_on_last);
        fake_sprite(0, 100, 100, 1, 1);  // back to its own palette
        vek_frame_end(0);
        // One frame after a short flash its age is still at most 8; the four-frame change, taken
        // as a lasting one, must leave it above 8.
        EXPECT_EQ(vek_flash.age[0] <= 8, c.counted_as_flash_on_last);
    }
}

TEST_F(CaptureTest, FlashColourMixesPerMode) {
    // Entry 21 is colour 1 of sprite palette 1. With black here, the mixed results are plain
    // fractions of the gold.
    fake.palette[16 + 4 * 1 + 1] = 0xFF000000u;  // the carrier's own colour: black
    fake_sprite(0, 100, 100, 1, 1);
    vek_frame_end(0);
    fake_sprite(0, 100, 100, 1, 3);
    vek_frame_end(0);
    ASSERT_EQ(vek_flash.age[0], 0);
    capture();
    struct Case {
        const char* soften;
        uint32_t expected;
    };
    // Gold (242, 201, 76) mixed into black.
    const Case cases[] = {
        {"0", fake.palette[29]}, {"1", 0xFF483C16u}, {"2", 0xFF000000u}, {"4", 0xFF6C5A22u},
    };
    // Mode 0 gives palette 3's own colour, entry 16 + 4 * 3 + 1 = 29, and mode 2 the carrier's
    // black. Mode 1 takes 30 percent of the gold, rounded down (242 becomes 72, or 0x48), and mode
    // 4 takes 45 percent (242 becomes 108, or 0x6C).
    for (const Case& c : cases) {
        options({{"--flash-soften", c.soften}});
        EXPECT_EQ(vek_sprite_colour(0, 3, 1), c.expected) << c.soften;
    }
    options({{"--flash-soften", "3"}});
    const uint32_t pulse = vek_sprite_colour(0, 3, 1);
    // Half a period on, the pulse must differ; another 24 frames complete it.
    vek_state.frame += 24;
    EXPECT_NE(vek_sprite_colour(0, 3, 1), pulse);
    vek_state.frame += 24;
    EXPECT_EQ(vek_sprite_colour(0, 3, 1), pulse);  // repeats every 48 frames
}

TEST_F(CaptureTest, ComposedPictureSizes) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> options;
        int width, height;
    };
    // Overscan is cut before scaling: with 64 off each side, 256 - 128 = 128 columns and 240 - 128
    // = 112 lines at scale 6 make 768 x 672.
    const Case cases[] = {
        {{}, 960, 872},
        {{{"--present-scale", "1"}, {"--overscan", "0,0,0,0"}, {"--smooth", "0"}, {"--no-sprite-limit", "0"}}, 256, 240},
        {{{"--present-scale", "6"}, {"--overscan", "64,64,64,64"}, {"--smooth", "0"}}, 768, 672},
    };
    for (const Case& c : cases) {
        // Options persist, so without this reset a case would inherit those of the one before.
        module_reset();
        for (auto& [name, value] : c.options) ASSERT_TRUE(vek_apply_option(0, name, value));
        int32_t width = 0, height = 0;
        EXPECT_NE(vek_get_picture(0, &width, &height), nullptr);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // Everything off, scale 1, no crop: the runtime's own picture unchanged.
    int32_t width = 0, height = 0;
    module_reset();
    options({{"--present-scale", "1"}, {"--overscan", "0,0,0,0"}, {"--smooth", "0"}, {"--no-sprite-limit", "0"}});
    // One odd pixel in an otherwise uniform picture lets the comparison notice a misplaced copy.
    fake.picture[1234] = 0xFFABCDEFu;
    const uint32_t* picture = vek_get_picture(0, &width, &height);
    EXPECT_EQ(std::memcmp(picture, fake.picture, sizeof fake.picture), 0);
    fake.width = 512;
    vek_mark_stale();
    EXPECT_EQ(vek_get_picture(0, &width, &height), nullptr);  // only a 256 x 240 frame is taken
}

// Too little room for the scene's layers: the composed picture alone.
TEST_F(CaptureTest, LayeredFallbackIsCentredInTheWideWidth) {
    PictureLayer layers[5];
    int32_t width = 0, height = 0;
    // The checks below read layers[0], which is unset unless a layer was returned. Its x follows
    // from centring: (1472 - 960) / 2 = 256.
    ASSERT_EQ(vek_get_layers(0, layers, 5, &width, &height), 1);
    EXPECT_EQ(width, 1472);
    EXPECT_EQ(height, 872);
    EXPECT_EQ(layers[0].slot, 52);
    EXPECT_EQ(layers[0].x, 256.0f);
    EXPECT_EQ(layers[0].width, 960);
}

// A camera offset moves the background; sprites at the picture's edges are
// drawn as scale x scale blocks clipped to the picture.
TEST_F(CaptureTest, MovedPictureClipsSpriteBlocksAtEveryEdge) {
    options({{"--present-rate", "240"}, {"--char-glide", "2"}, {"--overscan", "0,0,0,0"}});
    for (int e = 0; e < 4; ++e) fake_sprite(e, e % 2 ? 0 : 250, e < 2 ? 0 : 236, 1, 0);
    // Only the leftmost column of this sprite is inside the picture.
    fake_sprite(4, 255, 120, 1, 0);
    for (int f = 0; f < 6; ++f) {
        // The background scrolls by 5 a frame while sprite 5 moves 3 the other way, so the
        // in-between phases have movement to work on.
        for (int line = 0; line < 240; ++line) fake.scroll_x[line] = uint16_t((f * 5) & 511);
        fake_sprite(5, 120 - 3 * f, 120, 1, 0);
        vek_frame_end(0);
        for (double phase : {0.0, 0.5, 0.99}) {
            vek_set_subframe_phase(0, phase);
            int32_t width = 0, height = 0;
            ASSERT_NE(vek_get_picture(0, &width, &height), nullptr);
            EXPECT_EQ(width, 1024);
            EXPECT_EQ(height, 936);
        }
    }
}

}  // namespace
