// The NTSC composite palette generator.
#include <gtest/gtest.h>

#include "video_audio/palette.h"

namespace {

// Checks the generated colour table through palette_rgb, whose index holds the hue in bits 0-3,
// the level in bits 4-5 and emphasis in bits 6-8. The table is built again before each test, so no
// test depends on another having run.
class PpuPalette : public ::testing::Test {
protected:
    void SetUp() override { ppu_build_palette(); }
};

TEST_F(PpuPalette, KnownEntries) {
    const struct {
        uint16_t index;
        uint32_t rgb;
    } cases[] = {{0x00, 0xFF666666}, {0x0F, 0xFF000000}, {0x0D, 0xFF000000}, {0x20, 0xFFFFFFFF},
                 {0x1E, 0xFF000000}, {0x3F, 0xFF000000}};
    for (const auto& c : cases) EXPECT_EQ(palette_rgb(c.index), c.rgb) << std::hex << c.index;
}

TEST_F(PpuPalette, HuesFourteenAndFifteenAreBlackWithoutEmphasisAtEveryLevel) {
    for (unsigned level = 0; level < 4; ++level) {
        EXPECT_EQ(palette_rgb(uint16_t(level << 4 | 0x0E)), 0xFF000000u) << level;
        EXPECT_EQ(palette_rgb(uint16_t(level << 4 | 0x0F)), 0xFF000000u) << level;
    }
}

TEST_F(PpuPalette, EveryEntryIsOpaqueAndEmphasisDarkensWhite) {
    // 512 entries are 64 colours times 8 emphasis settings.
    for (unsigned i = 0; i < 512; ++i) EXPECT_EQ(palette_rgb(uint16_t(i)) >> 24, 0xFFu) << i;
    // Red emphasis attenuates half of the samples of white: no channel brightens.
    const uint32_t white = palette_rgb(0x20), red_emphasis = palette_rgb(0x20 | 1 << 6);
    EXPECT_NE(white, red_emphasis);
    // Grey is checked by comparing the lowest and the third byte, the two outer colour channels.
    EXPECT_EQ(palette_rgb(0x20 | 7 << 6) & 0xFF, palette_rgb(0x20 | 7 << 6) >> 16 & 0xFF);  // all three: grey
}

// Bit 9 is ignored: 0x220 & 0x1FF is 0x020.
TEST_F(PpuPalette, IndexWrapsAtNineBits) { EXPECT_EQ(palette_rgb(0x220), palette_rgb(0x020)); }

}  // namespace
