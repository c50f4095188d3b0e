// Per-line accessors for the game presentation module.
#include "ppu_fixture.h"
#include "video_audio/ppu_lines.h"

namespace {

using PpuLines = PpuMachine;

// Splits v into the two byte fields the record keeps, so the scroll tests can set up a line
// without rendering: 0x2BA0 becomes v_lo 0xA0 and v_hi 0x2B.
void set_line_v(int line, uint16_t v, uint8_t fine_x) {
    ppu_lines[line].v_lo = uint8_t(v);
    ppu_lines[line].v_hi = uint8_t(v >> 8);
    ppu_lines[line].fine_x = fine_x;
}

// Both scrolls are decoded from v's bit fields. For 0x2BA0, coarse Y is 29, fine Y is 2 and the
// vertical name table bit adds 240, giving 474. Coarse X is 0, and taking off the 16 prefetched
// pixels wraps to 496 modulo 512.
TEST_F(PpuLines, ScrollFromTheRecordedAddress) {
    const struct {
        uint16_t v;
        uint8_t fine_x;
        unsigned x, y;
    } cases[] = {
        {0x0000, 0, 496, 0},              // the two prefetched tiles wrap below 0
        {0x0402, 0, 256, 0},              // 256 + 16 - 16
        {0x2BA0, 0, 496, 29 * 8 + 2 + 240},
        {0x0005, 3, 24 | 3, 0},
        {0x7FFF, 7, ((63 * 8 - 16) & 0x1FF) | 7, 31 * 8 + 7 + 240},
    };
    for (const auto& c : cases) {
        set_line_v(17, c.v, c.fine_x);
        EXPECT_EQ(ppu_line_scroll_x(17), c.x) << std::hex << c.v;
        EXPECT_EQ(ppu_line_scroll_y(17), c.y) << std::hex << c.v;
    }
}

TEST_F(PpuLines, LinesAreClampedAndSpritesUseTheLineAbove) {
    ppu_lines[0].tables = ppu_line_bg_table_bit;
    ppu_lines[239].tables = ppu_line_sprite_table_bit | ppu_line_sprite16_bit;
    ppu_lines[239].mask = 0xE8;
    EXPECT_EQ(ppu_line_bg_table(-5), 0x1000);
    EXPECT_EQ(ppu_line_sprite_table(400), 0x1000);
    EXPECT_EQ(ppu_line_sprite16(239), 1);
    EXPECT_EQ(ppu_line_mask(1000), 0xE8);

    chr_ram[0x0010] = 0x11;  // slot 0
    chr_ram[0x1010] = 0x22;  // slot 4
    for (int s = 0; s < 8; ++s) ppu_line_chr_maps.offsets[0][s] = uint32_t(s) << 10;
    for (int s = 0; s < 8; ++s) ppu_line_chr_maps.offsets[1][s] = uint32_t((s + 4) & 7) << 10;
    ppu_line_chr_maps.valid[0] = ppu_line_chr_maps.valid[1] = 1;
    EXPECT_EQ(ppu_line_chr_peek(0, 0x0010), 0x11);
    EXPECT_EQ(ppu_line_chr_peek(1, 0x0010), 0x22);
    EXPECT_EQ(ppu_sprite_chr_peek(1, 0x0010), 0x11);   // fetched on line 0
    EXPECT_EQ(ppu_sprite_chr_peek(0, 0x0010), 0x11);
    EXPECT_EQ(ppu_lines_same_chr(0, 1), 0);
    ppu_line_chr_maps.valid[1] = 0;
    EXPECT_EQ(ppu_lines_same_chr(0, 1), 1);
    EXPECT_EQ(ppu_line_chr_peek(1, 0x0010), ppu_chr_peek(0x0010));  // falls back to the live map
}

TEST_F(PpuLines, RenderedFrameRecordsEveryVisibleLine) {
    write_reg(0x2000, 0x18);
    write_reg(0x2001, 0x1E);
    run_frames(2);
    for (int line = 0; line < 240; ++line) {
        EXPECT_EQ(ppu_lines[line].mask, 0x1E) << line;
        // An exact match, so the 8x16 sprite bit must be clear too: 0x18 sets just the two table
        // bits.
        EXPECT_EQ(ppu_lines[line].tables, ppu_line_bg_table_bit | ppu_line_sprite_table_bit) << line;
        EXPECT_EQ(ppu_line_chr_maps.valid[line], 1) << line;
    }
}

TEST_F(PpuLines, NametablePeekFollowsTheMirroring) {
    // Each byte holds its own 256-byte page number, so the first byte of each 1 KB table reads
    // 0x00, 0x04, 0x08 or 0x0C and names the table reached.
    for (int i = 0; i < 4096; ++i) ppu.ciram[i] = uint8_t(i >> 8);
    cart.mirroring = mirroring_vertical;
    EXPECT_EQ(ppu_nametable_peek(0x2400), ppu_nametable_peek(0x2C00));
    EXPECT_NE(ppu_nametable_peek(0x2000), ppu_nametable_peek(0x2400));
    cart.mirroring = mirroring_horizontal;
    EXPECT_EQ(ppu_nametable_peek(0x2000), ppu_nametable_peek(0x2400));
    EXPECT_NE(ppu_nametable_peek(0x2000), ppu_nametable_peek(0x2800));
    cart.mirroring = mirroring_one_screen_1;
    EXPECT_EQ(ppu_nametable_peek(0x2000), 0x04);
    // Four-screen wins over the one-screen setting still in force, so 0x2C00 reaches the fourth
    // table.
    cart.header.four_screen = 1;
    EXPECT_EQ(ppu_nametable_peek(0x2C00), 0x0C);
}

TEST_F(PpuLines, ChrPeekWrapsRamAndReadsZeroWithoutChr) {
    chr_ram[5] = 0x99;
    cart.chr_map[0] = 8192;  // past 8 KB of CHR-RAM: wraps
    EXPECT_EQ(ppu_chr_peek(0x0005), 0x99);
    // The map still points at 8192, but without the RAM flag the offset no longer wraps and the
    // read gives zero.
    cart.chr_is_ram = 0;
    EXPECT_EQ(ppu_chr_peek(0x0005), 0x00);
    cart.chr = nullptr;
    EXPECT_EQ(ppu_chr_peek(0x1000), 0x00);
}

TEST_F(PpuLines, PaletteColoursUseLine239sEmphasis) {
    ppu.palette[3] = 0x16;
    ppu_lines[239].mask = 0x40;  // green emphasis
    EXPECT_EQ(ppu_palette_peek(0x23), 0x16);
    // Mask bits 5-7 become index bits 6-8: 0x40 >> 5 is 2, so the index is 0x16 | 0x80 = 0x96.
    EXPECT_EQ(ppu_palette_rgb(3), palette_rgb(0x16 | 2 << 6));
    // Bits above the six colour bits are dropped, so 0x56 looks up the same entry as 0x16.
    EXPECT_EQ(ppu_color_rgb(0x56), palette_rgb(0x16 | 2 << 6));
}

}  // namespace
