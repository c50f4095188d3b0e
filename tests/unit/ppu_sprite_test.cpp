// The sprite unit: overflow search with its defect, sprite 0 hit edges, and
// the corruption effects of switching rendering off mid-line.
#include <cstring>
#include <random>

#include "ppu_fixture.h"

namespace {

class PpuSprites : public PpuMachine {
protected:
    // Opaque background everywhere (tile 0 of table 0 solid) and an opaque
    // 8x8 sprite pattern (tile 1).
    void solid_scene() {
        for (int row = 0; row < 16; ++row) chr_ram[row] = 0xFF;         // tile 0: pixel 3
        for (int row = 16; row < 32; ++row) chr_ram[row] = 0xFF;        // tile 1: pixel 3
        std::memset(ppu.ciram, 0, 2048);
        std::memset(ppu.oam, 0xFF, sizeof ppu.oam);
    }
    void place(int entry, uint8_t y, uint8_t tile, uint8_t attr, uint8_t x) {
        ppu.oam[4 * entry] = y;
        ppu.oam[4 * entry + 1] = tile;
        ppu.oam[4 * entry + 2] = attr;
        ppu.oam[4 * entry + 3] = x;
    }
    // Renders until line 240 starts and reports the flags of that frame.
    void render_frame(uint8_t mask) {
        ppu_write_register(0x2001, mask);
        while (!(ppu.scanline == ppu_ntsc_prerender_line && ppu.dot == 10)) step_dot();
        while (!(ppu.scanline == 240 && ppu.dot == 10)) step_dot();
    }
};

TEST_F(PpuSprites, NineSpritesOnALineSetOverflowEightDoNot) {
    solid_scene();
    for (int i = 0; i < 8; ++i) place(i, 50, 1, 0, uint8_t(20 * i));
    render_frame(0x1E);
    EXPECT_EQ(ppu.overflow, 0);
    place(8, 50, 1, 0, 200);
    render_frame(0x1E);
    EXPECT_EQ(ppu.overflow, 1);
}

// After eight sprites a miss steps entry and byte together, so the next
// range test reads a tile byte as Y.
TEST_F(PpuSprites, OverflowSearchDefectReadsOtherBytesAsY) {
    solid_scene();
    for (int i = 0; i < 8; ++i) place(i, 50, 1, 0, uint8_t(20 * i));
    place(9, 0xFF, 52, 0xFF, 0xFF);  // entry 9's tile byte is "in range"
    render_frame(0x1E);
    EXPECT_EQ(ppu.overflow, 1) << "false positive expected";

    solid_scene();
    for (int i = 0; i < 8; ++i) place(i, 50, 1, 0, uint8_t(20 * i));
    place(9, 50, 0xFF, 0xFF, 0xFF);  // a real ninth sprite, never tested
    render_frame(0x1E);
    EXPECT_EQ(ppu.overflow, 0) << "the real ninth sprite is missed";
}

struct HitCase {
    const char* name;
    uint8_t x;
    uint8_t attr;
    uint8_t mask;
    bool hit;
};

TEST_F(PpuSprites, SpriteZeroHitEdges) {
    const HitCase cases[] = {
        {"middle", 100, 0x00, 0x1E, true},
        {"x 254", 254, 0x00, 0x1E, true},
        {"x 255 never", 255, 0x00, 0x1E, false},
        {"behind the background still hits", 100, 0x20, 0x1E, true},
        {"left columns clipped", 0, 0x00, 0x18, false},
        {"left columns shown", 0, 0x00, 0x1E, true},
        {"background off", 100, 0x00, 0x10, false},
    };
    for (const HitCase& c : cases) {
        power_on(0, region_ntsc);
        solid_scene();
        place(0, 50, 1, c.attr, c.x);
        render_frame(c.mask);
        EXPECT_EQ(ppu.s0hit, c.hit ? 1 : 0) << c.name;
    }
}

// A sprite behind the background still hides a lower-priority sprite under
// it: only the lowest opaque slot counts.
TEST_F(PpuSprites, BehindSpriteHidesLowerPrioritySprites) {
    solid_scene();
    ppu.palette[3] = 0x11;       // background colour
    ppu.palette[16 + 3] = 0x22;  // sprite palette 0
    ppu.palette[20 + 3] = 0x33;  // sprite palette 1
    place(0, 50, 1, 0x20, 100);  // behind
    place(1, 50, 1, 0x01, 100);  // in front, lower priority
    render_frame(0x1E);
    EXPECT_EQ(ppu_picture.pixels[53 * 256 + 103], 0x11);
    place(0, 0xFF, 1, 0x20, 100);
    render_frame(0x1E);
    EXPECT_EQ(ppu_picture.pixels[53 * 256 + 103], 0x33);
}

// Rendering switched off mid-evaluation and on again: OAM bytes 0-7 land
// on the 8-byte row the secondary address picked; nothing else changes.
TEST_F(PpuSprites, OamCorruptionCopiesTheFirstRowWhenRenderingRestarts) {
    std::mt19937 rng(5);
    for (uint8_t& byte : ppu.oam) byte = uint8_t(rng());
    ppu_write_register(0x2001, 0x18);
    while (!(ppu.scanline == 100 && ppu.dot == 150)) step_dot();
    const std::vector<uint8_t> before(ppu.oam, ppu.oam + 256);
    ppu_write_register(0x2001, 0x00);
    while (!(ppu.scanline == 102 && ppu.dot == 10)) step_dot();
    EXPECT_EQ(ppu.oamc_pending, 1);
    ppu_write_register(0x2001, 0x18);
    for (int i = 0; i < 20; ++i) step_dot();
    EXPECT_EQ(ppu.oamc_pending, 0);
    int changed_rows = 0;
    for (int row = 1; row < 32; ++row) {
        if (std::memcmp(&ppu.oam[8 * row], &before[8 * row], 8) == 0) continue;
        ++changed_rows;
        EXPECT_EQ(std::memcmp(&ppu.oam[8 * row], &before[0], 8), 0) << "row " << row;
    }
    EXPECT_EQ(changed_rows, 1);
}

// Palette corruption needs clock alignment 2 and leaves sprite entries alone.
TEST_F(PpuSprites, PaletteCorruptionOnlyAtAlignmentTwoAndOnlyBackgroundEntries) {
    for (unsigned alignment = 0; alignment < 4; ++alignment) {
        power_on(alignment, region_ntsc);
        for (int i = 0; i < 32; ++i) ppu.palette[i] = uint8_t((i * 7 + 3) & 0x3F);
        const std::vector<uint8_t> before(ppu.palette, ppu.palette + 32);
        ppu_write_register(0x2000, 0x03);  // name table 3: v & $0C00 set
        ppu_write_register(0x2001, 0x08);
        for (int frame = 0; frame < 2; ++frame)
            while (!(ppu.scanline == 0 && ppu.dot == 5)) step_dot();
        // Find a line whose v sits at $3C00 or above (fine Y 3 or 7), then
        // switch off on a dot with bits 1-2 clear.
        while (!((ppu.v & 0x3FFF) >= 0x3C00 && ppu.dot == 64 && ppu.scanline < 200)) step_dot();
        ppu_write_register(0x2001, 0x00);
        EXPECT_EQ(ppu.palc_disabled, 1);
        for (int i = 0; i < 10; ++i) step_dot();
        EXPECT_EQ(ppu.palc_disabled, 0);
        EXPECT_TRUE(std::equal(before.begin() + 16, before.end(), ppu.palette + 16)) << alignment;
        const bool unchanged = std::equal(before.begin(), before.begin() + 16, ppu.palette);
        EXPECT_EQ(unchanged, alignment != 2) << alignment;
    }
}

// A sprite at the right edge keeps the pixels it never shifted out. On the
// next line's end the slots find no sprite, and each must clear its planes,
// whether the line end's slots step dot by dot or go at once on the fast
// paths (slot 0 alone, then the empty ones after it together).
TEST_F(PpuSprites, EmptySlotsClearThePlanesASpriteAtTheRightEdgeLeft) {
    solid_scene();
    place(0, 50, 1, 0, 20);
    for (int entry = 1; entry < 4; ++entry) place(entry, 50, 1, 0, uint8_t(249 + entry));
    ppu_write_register(0x2001, 0x1E);
    // Line 58 shows the sprites' last row; its line end fetches for line 59.
    while (!(ppu.scanline == 58 && ppu.dot == 200)) step_dot();
    for (int slot = 1; slot < 4; ++slot) ASSERT_NE(ppu.spr_hi[slot], 0) << slot;
    const PpuState start = ppu;
    const uint8_t start_class = ppu_fast_class;
    for (int dot = 0; dot < 200; ++dot) step_dot();
    const PpuState stepped = ppu;
    ppu = start;
    ppu_fast_class = start_class;
    ppu_run_half_dots(400, true);
    ASSERT_EQ(ppu.scanline, 59);
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(ppu.spr_lo[slot] | ppu.spr_hi[slot], 0) << slot;
    EXPECT_EQ(std::memcmp(&ppu, &stepped, sizeof ppu), 0);
}

}  // namespace
