#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "records/cart.h"
#include "runtime/present.h"
#include "video_audio/palette.h"
#include "video_audio/ppu.h"

namespace {

constexpr uint32_t backdrop = 0xFF000000u;

// 8 KB of CHR with a few tiles, straight mapped; palette RAM entry i holds
// colour i and colour c shows as 0xFF0000cc, so a drawn pixel names the
// palette entry it came from.
class PresentDraw : public ::testing::Test {
protected:
    void SetUp() override {
        saved_cart = cart;
        saved_ppu = ppu;
        std::memcpy(saved_lines, ppu_lines, sizeof saved_lines);
        saved_table = palette_rgb_table;

        chr.assign(8192, 0);
        // Tile 1: row 0 reads 3 1 2 0 0 0 0 0; row 7 ends in a 1.
        chr[0x10] = 0xC0;
        chr[0x18] = 0xA0;
        chr[0x17] = 0x01;
        // Tile 4: every pixel 1.
        for (int row = 0; row < 8; ++row) chr[0x40 + row] = 0xFF;
        // Tiles 2 and 3 of the upper table, an 8x16 pair: first row all 2,
        // last row all 1.
        chr[0x1028] = 0xFF;
        chr[0x1037] = 0xFF;
        cart.chr = chr.data();
        cart.chr_size = 8192;
        cart.chr_pages_1k = 8;
        cart.chr_is_ram = 0;
        cart.chr_ram_offset = 0;
        cart.chr_ram_size = 0;
        cart.board = 0;
        for (uint32_t slot = 0; slot < 8; ++slot) cart.chr_map[slot] = slot << 10;

        for (int i = 0; i < 512; ++i) palette_rgb_table.rgb[i] = 0xFF000000u | uint32_t(i);
        for (int i = 0; i < 32; ++i) ppu.palette[i] = uint8_t(i);
        std::memset(ppu.oam, 0xFF, sizeof ppu.oam);
        std::memset(ppu_lines, 0, sizeof saved_lines);
    }
    void TearDown() override {
        cart = saved_cart;
        ppu = saved_ppu;
        std::memcpy(ppu_lines, saved_lines, sizeof saved_lines);
        palette_rgb_table = saved_table;
    }
    static void set_sprite(int entry, int y, int tile, int attributes, int x) {
        ppu.oam[entry * 4] = uint8_t(y);
        ppu.oam[entry * 4 + 1] = uint8_t(tile);
        ppu.oam[entry * 4 + 2] = uint8_t(attributes);
        ppu.oam[entry * 4 + 3] = uint8_t(x);
    }
    static void set_lines(int first, int last, uint8_t mask, uint8_t tables = 0) {
        for (int line = first; line <= last; ++line) {
            ppu_lines[line].mask = mask;
            ppu_lines[line].tables = tables;
        }
    }

    std::vector<uint8_t> chr;
    CartDescriptor saved_cart{};
    PpuState saved_ppu{};
    PpuLineRecord saved_lines[240] = {};
    PaletteRgbTable saved_table{};
};

struct Canvas {
    int width, height;
    std::vector<uint32_t> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), backdrop) {}
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    int drawn() const {
        int count = 0;
        for (uint32_t pixel : pixels) count += pixel != backdrop;
        return count;
    }
};

uint32_t entry(int palette_entry) { return 0xFF000000u | uint32_t(palette_entry); }

TEST_F(PresentDraw, TileFlipsTransparencyMasksAndClipping) {
    Canvas plain(10, 10);
    std::vector<uint8_t> drawn_mask(100, 0);
    present_draw_tile(plain.pixels.data(), 10, 10, 1, 1, 0x0010, 2, 0, nullptr, drawn_mask.data());
    EXPECT_EQ(plain.at(1, 1), entry(11));
    EXPECT_EQ(plain.at(2, 1), entry(9));
    EXPECT_EQ(plain.at(3, 1), entry(10));
    EXPECT_EQ(plain.at(8, 8), entry(9));
    EXPECT_EQ(plain.drawn(), 4);  // colour 0 is transparent
    EXPECT_EQ(drawn_mask[11] + drawn_mask[12] + drawn_mask[13] + drawn_mask[88], 4);
    int mask_total = 0;
    for (uint8_t byte : drawn_mask) mask_total += byte;
    EXPECT_EQ(mask_total, 4);

    Canvas flipped(10, 10);
    present_draw_tile(flipped.pixels.data(), 10, 10, 1, 1, 0x0010, 2, present_tile_flip_x | present_tile_flip_y,
                      nullptr, nullptr);
    EXPECT_EQ(flipped.at(8, 8), entry(11));
    EXPECT_EQ(flipped.at(7, 8), entry(9));
    EXPECT_EQ(flipped.at(6, 8), entry(10));
    EXPECT_EQ(flipped.at(1, 1), entry(9));

    // A masked spot stays; without the flag the mask is not consulted.
    std::vector<uint8_t> source_mask(100, 0);
    source_mask[1 * 10 + 2] = 1;
    Canvas masked(10, 10);
    present_draw_tile(masked.pixels.data(), 10, 10, 1, 1, 0x0010, 2, present_tile_masked, source_mask.data(), nullptr);
    EXPECT_EQ(masked.at(2, 1), backdrop);
    EXPECT_EQ(masked.drawn(), 3);

    // Clipped at every edge; palette 7 and line 239's emphasis (bits 5-7).
    ppu_lines[239].mask = 5 << 5;
    Canvas clipped(4, 4);
    present_draw_tile(clipped.pixels.data(), 4, 4, -1, 0, 0x0010, 7, 0, nullptr, nullptr);
    EXPECT_EQ(clipped.at(0, 0), entry(5 << 6 | 29));
    EXPECT_EQ(clipped.at(1, 0), entry(5 << 6 | 30));
    EXPECT_EQ(clipped.drawn(), 2);
    present_draw_tile(clipped.pixels.data(), 4, 4, 3, 3, 0x0010, 7, 0, nullptr, nullptr);
    EXPECT_EQ(clipped.at(3, 3), entry(5 << 6 | 31));
}

int move_entry_four(int entry, int, int, int* screen_x, void*) {
    if (entry == 4) *screen_x += 1;
    return entry != 9;  // entry 9 is filtered out
}

TEST_F(PresentDraw, SpritesAsTheConsoleShowedThem) {
    set_lines(0, 239, 0x14);          // sprites on, left column shown
    set_sprite(0, 9, 1, 0x01, 20);    // on top of entry 1 at the same spot
    set_sprite(1, 9, 1, 0x02, 21);
    set_sprite(2, 239, 1, 0x00, 40);  // Y 239: never shown
    set_sprite(3, 49, 1, 0x00, 40);   // its line has sprites off
    ppu_lines[50].mask = 0x04;
    set_sprite(4, 99, 1, 0x00, 0);    // left 8 columns hidden on its lines...
    set_lines(100, 107, 0x10);
    set_sprite(5, 149, 3, 0x80, 60);  // 8x16, vertically flipped
    set_lines(150, 150, 0x14, ppu_line_sprite16_bit);
    set_sprite(6, 9, 1, 0x23, 80);    // behind the background
    set_sprite(7, 235, 4, 0x00, 100); // cut at line 239
    set_sprite(9, 9, 1, 0x00, 120);   // the filter drops it

    constexpr int width = 300, offset = 22;
    Canvas canvas(width, 240);
    std::vector<uint8_t> background(size_t(width) * 240, 0);
    background[10 * width + offset + 81] = 1;
    present_draw_sprites(canvas.pixels.data(), width, 240, offset, background.data(), nullptr, nullptr);

    EXPECT_EQ(canvas.at(offset + 20, 10), entry(16 + 4 + 3));  // entry 0 wins
    EXPECT_EQ(canvas.at(offset + 21, 10), entry(16 + 4 + 1));
    EXPECT_EQ(canvas.at(offset + 22, 10), entry(16 + 4 + 2));
    EXPECT_EQ(canvas.at(offset + 23, 10), entry(16 + 8 + 2));  // entry 1 where entry 0 is clear
    EXPECT_EQ(canvas.at(offset + 40, 50), backdrop);
    EXPECT_EQ(canvas.at(offset + 7, 107), backdrop);          // entry 4 hidden by the left-column rule
    EXPECT_EQ(canvas.at(offset + 60, 150), entry(16 + 1));    // flipped: last row (all 1) first
    EXPECT_EQ(canvas.at(offset + 67, 150), entry(16 + 1));
    EXPECT_EQ(canvas.at(offset + 60, 165), entry(16 + 2));
    EXPECT_EQ(canvas.at(offset + 80, 10), entry(16 + 12 + 3));
    EXPECT_EQ(canvas.at(offset + 81, 10), backdrop);          // behind an opaque background pixel
    EXPECT_EQ(canvas.at(offset + 107, 239), entry(16 + 1));
    EXPECT_EQ(canvas.at(offset + 120, 10), entry(16 + 3));
    // Entry 7's rows 4-7 would be lines 240-243.
    int lowest = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas.at(x, y) != backdrop) lowest = y;
    EXPECT_EQ(lowest, 239);

    // A filter that moves entry 4 lifts the left-column rule; a 0 answer
    // drops an entry.
    Canvas filtered(width, 240);
    present_draw_sprites(filtered.pixels.data(), width, 240, offset, nullptr, move_entry_four, nullptr);
    EXPECT_EQ(filtered.at(offset + 1, 100), entry(16 + 3));
    EXPECT_EQ(filtered.at(offset + 120, 10), backdrop);
    EXPECT_EQ(filtered.at(offset + 81, 10), entry(16 + 12 + 1));  // no background mask given

    // A short destination cuts every sprite at its last row.
    Canvas short_canvas(width, 12);
    present_draw_sprites(short_canvas.pixels.data(), width, 12, offset, nullptr, nullptr, nullptr);
    EXPECT_EQ(short_canvas.at(offset + 20, 10), entry(16 + 4 + 3));
}

}  // namespace
