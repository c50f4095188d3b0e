// The background layer the PPU records beside its picture: the same pixels
// with the sprites left out, under every mask the game can set, on the fast
// paths as on the general one.
#include <cstring>

#include "ppu_fixture.h"
#include "records/background_layer.h"

namespace {

constexpr uint8_t backdrop = 0x0F, background = 0x11, sprite_colour_0 = 0x22, sprite_colour_1 = 0x33;

class PpuBackgroundLayer : public PpuMachine {
protected:
    void SetUp() override {
        PpuMachine::SetUp();
        std::memset(&cyc_background, 0, sizeof cyc_background);
        cyc_background.enabled = 1;
        scene();
    }
    void TearDown() override {
        std::memset(&cyc_background, 0, sizeof cyc_background);
        PpuMachine::TearDown();
    }

    // Opaque background tiles on the left half of the screen, transparent
    // ones on the right; one sprite in front and one behind on each half.
    void scene() {
        for (int row = 16; row < 32; ++row) chr_ram[row] = 0xFF;  // tile 1: the sprite
        for (int row = 48; row < 64; ++row) chr_ram[row] = 0xFF;  // tile 3: opaque, pixel 3
        std::memset(ppu.ciram, 0, 2048);
        for (int row = 0; row < 30; ++row)
            for (int column = 0; column < 32; ++column)
                ppu.ciram[row * 32 + column] = column < 16 ? 3 : 2;  // tile 2: empty
        std::memset(ppu.oam, 0xFF, sizeof ppu.oam);
        place(0, 50, 0x00, 40);
        place(1, 50, 0x01, 200);
        place(2, 100, 0x20, 40);
        place(3, 100, 0x21, 200);
        ppu.palette[0] = backdrop;
        ppu.palette[3] = background;
        ppu.palette[16 + 3] = sprite_colour_0;
        ppu.palette[20 + 3] = sprite_colour_1;
    }
    void place(int entry, uint8_t y, uint8_t attr, uint8_t x) {
        ppu.oam[4 * entry] = y;
        ppu.oam[4 * entry + 1] = 1;
        ppu.oam[4 * entry + 2] = attr;
        ppu.oam[4 * entry + 3] = x;
    }
    // A whole frame with the mask, stopping once line 240 has begun. The
    // frame before it settles the switch (the tiles of line 0 are fetched
    // on the line before).
    void render_frame(uint8_t mask) {
        ppu_write_register(0x2001, mask);
        for (int frame = 0; frame < 2; ++frame) {
            while (!(ppu.scanline == ppu_ntsc_prerender_line && ppu.dot == 10)) step_dot();
            cyc_background.complete = 0;
            while (!(ppu.scanline == 240 && ppu.dot == 10)) step_dot();
        }
    }
};

struct MaskCase {
    const char* name;
    uint8_t mask;
    bool left_column_shown;  // background in columns 0-7
    bool background_shown;
    bool sprites_shown;
};

// The layer holds what the background alone would show: the tile colour
// on the left half, the backdrop on the right, under greyscale and
// emphasis as the picture has them; sprites never reach it.
TEST_F(PpuBackgroundLayer, HoldsTheBackgroundWithoutSprites) {
    const MaskCase cases[] = {
        {"everything", 0x1E, true, true, true},
        {"left columns hidden", 0x18, false, true, true},
        {"greyscale", 0x1F, true, true, true},
        {"red and blue emphasis", 0xBE, true, true, true},
        {"sprites only", 0x14, true, false, true},
        {"background only", 0x0A, true, true, false},
        {"rendering off", 0x00, true, false, false},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        render_frame(c.mask);
        ASSERT_EQ(cyc_background.complete, 1) << "the last pixel completes the layer";
        const bool grey = c.mask & 1;
        const unsigned emphasis = c.mask >> 5;
        int sprite_pixels = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 256; ++x) {
                const bool opaque = x < 128 && c.background_shown && (x >= 8 || c.left_column_shown);
                const uint8_t colour = opaque ? background : backdrop;
                const uint16_t expected = uint16_t((grey ? colour & 0x30 : colour) | emphasis << 6);
                const uint16_t layer = cyc_background.pixels[y * 256 + x];
                const uint16_t picture = ppu_picture.pixels[y * 256 + x];
                ASSERT_EQ(layer, expected) << "x " << x << " y " << y;
                if (picture != layer) ++sprite_pixels;
            }
        }
        // Front sprites show on both halves, behind ones only over the
        // backdrop (everywhere while the background is off).
        const int sprites_seen = c.sprites_shown ? (c.background_shown ? 3 : 4) : 0;
        EXPECT_EQ(sprite_pixels, sprites_seen * 64);
    }
}

// With the layer off the PPU leaves it alone.
TEST_F(PpuBackgroundLayer, OffRecordsNothing) {
    cyc_background.enabled = 0;
    render_frame(0x1E);
    EXPECT_EQ(cyc_background.complete, 0);
    for (uint16_t pixel : cyc_background.pixels) ASSERT_EQ(pixel, 0);
}

}  // namespace
