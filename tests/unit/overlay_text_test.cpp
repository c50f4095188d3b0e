#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "video_audio/text_overlay.h"

namespace {

constexpr uint32_t backdrop = 0xFF808080u;  // darkens to (35, 35, 42)
constexpr uint32_t darkened_backdrop = 0xFF23232Au;

struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;
    Picture(int w, int h, uint32_t fill = backdrop) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The rectangle as text: '#' where the pixel is lit, '.' elsewhere.
    std::string art(int x0, int y0, int w, int h, uint32_t lit) const {
        std::string text;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) text += at(x, y) == lit ? '#' : '.';
            text += '\n';
        }
        return text;
    }
};

std::string rows(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) (text += line) += '\n';
    return text;
}

TEST(FontGlyph, TableAndLookups) {
    struct Row {
        char character;
        uint8_t rows[5];
    };
    const Row expected[] = {
        {'0', {7, 5, 5, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'q', {2, 5, 5, 6, 3}},
        {'Z', {7, 1, 2, 4, 7}}, {'-', {0, 0, 7, 0, 0}}, {'/', {1, 1, 2, 4, 4}}, {'?', {7, 1, 3, 0, 2}},
        {',', {0, 0, 0, 2, 4}}, {'\'', {2, 2, 0, 0, 0}},
    };
    for (const Row& row : expected) {
        const uint8_t* glyph = font_glyph(row.character);
        ASSERT_NE(glyph, nullptr) << row.character;
        EXPECT_EQ(std::vector<uint8_t>(glyph, glyph + 5), std::vector<uint8_t>(row.rows, row.rows + 5))
            << row.character;
    }
    for (char missing : {'\0', ' ', '#', '[', '\n', '@', char(0xC3)}) EXPECT_EQ(font_glyph(missing), nullptr);
    for (char c = 'a'; c <= 'z'; ++c) EXPECT_EQ(font_glyph(c), font_glyph(char(c - 'a' + 'A')));
}

TEST(FontDrawText, GlyphPixelsScaleAndClipping) {
    Picture plain(12, 5);
    // 'a' draws the capital; '#' leaves its cell blank but still advances.
    EXPECT_EQ(font_draw_text(plain.pixels.data(), 12, 5, 0, 0, 1, 0x00112233u, "a#?"), 12);
    EXPECT_EQ(plain.art(0, 0, 12, 5, 0xFF112233u),  // alpha forced opaque
              rows({".#......###.", "#.#.......#.", "###......##.", "#.#.........", "#.#......#.."}));

    Picture scaled(9, 12);
    EXPECT_EQ(font_draw_text(scaled.pixels.data(), 9, 12, 1, 1, 2, 0xFFFFFFFFu, "1"), 9);
    EXPECT_EQ(scaled.art(0, 0, 9, 12, 0xFFFFFFFFu),
              rows({".........", "...##....", "...##....", ".####....", ".####....", "...##....", "...##....",
                    "...##....", "...##....", ".######..", ".######..", "........."}));

    // Partly off every edge: only the inside pixels change, nothing else.
    Picture clipped(3, 3);
    EXPECT_EQ(font_draw_text(clipped.pixels.data(), 3, 3, -1, -2, 1, 0xFF0000FFu, "W"), 3);
    EXPECT_EQ(clipped.art(0, 0, 3, 3, 0xFF0000FFu), rows({"##.", "##.", ".#."}));
    EXPECT_EQ(font_draw_text(clipped.pixels.data(), 3, 3, 100, 100, 4, 0xFF0000FFu, "88"), 132);
    EXPECT_EQ(font_draw_text(clipped.pixels.data(), 3, 3, 0, 0, 0, 0xFF0000FFu, "8"), 0);
    EXPECT_EQ(clipped.art(0, 0, 3, 3, 0xFF0000FFu), rows({"##.", "##.", ".#."}));
}

// "DISK 1 SIDE A" alone on the console picture: a box 59 pixels wide from
// x 98 to 156 and rows 6 to 18, accent lines on rows 6 and 18, the title
// from x 102 on rows 10-14.
TEST(FontDiskPanel, TitleBoxLayout) {
    Picture picture(256, 240);
    font_draw_disk_panel(picture.pixels.data(), 256, 240, "DISK 1 SIDE A", nullptr);
    for (int x = 98; x <= 156; ++x) {
        EXPECT_EQ(picture.at(x, 6), font_panel_accent) << x;
        EXPECT_EQ(picture.at(x, 18), font_panel_accent) << x;
        EXPECT_EQ(picture.at(x, 7), darkened_backdrop) << x;
        EXPECT_EQ(picture.at(x, 17), darkened_backdrop) << x;
    }
    for (int y = 0; y < 240; ++y) {  // no side borders; nothing outside the box
        EXPECT_EQ(picture.at(97, y), backdrop) << y;
        EXPECT_EQ(picture.at(157, y), backdrop) << y;
    }
    for (int y : {5, 19}) EXPECT_EQ(picture.at(120, y), backdrop);
    EXPECT_EQ(picture.art(101, 9, 10, 7, font_panel_accent),
              rows({"..........", ".##..###..", ".#.#..#..#", ".#.#..#...", ".#.#..#...", ".##..###.#",
                    ".........."}));  // D, I and the left column of S
    // Every other pixel of the box is the darkened picture.
    int text_pixels = 0;
    for (int y = 7; y <= 17; ++y)
        for (int x = 98; x <= 156; ++x) {
            const uint32_t pixel = picture.at(x, y);
            EXPECT_TRUE(pixel == darkened_backdrop || pixel == font_panel_accent) << x << "," << y;
            text_pixels += pixel == font_panel_accent;
        }
    EXPECT_GT(text_pixels, 50);
}

TEST(FontDiskPanel, DarkensTowardsThePanelColour) {
    struct Case {
        uint32_t before, after;
    };
    const Case cases[] = {
        {0xFF000000u, 0xFF15151Cu},  // black: 5472 / 255 = 21, 7296 / 255 = 28
        {0x00FFFFFFu, 0xFF303037u},  // white, alpha ignored and made opaque
        {0xFFFF0000u, 0xFF30151Cu},
        {backdrop, darkened_backdrop},
    };
    for (const Case& c : cases) {
        Picture picture(64, 32, c.before);
        font_draw_disk_panel(picture.pixels.data(), 64, 32, "X", nullptr);
        EXPECT_EQ(picture.at(29, 12), c.after) << std::hex << c.before;
    }
}

TEST(FontDiskPanel, DetailLinesAndLimits) {
    // Nine detail lines without a title: eight drawn, in the detail colour,
    // the box down to row 74.
    Picture nine(256, 240);
    font_draw_disk_panel(nine.pixels.data(), 256, 240, "", "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    const int left = (256 - 11) / 2 + 4;  // one-character lines: box 11 wide
    EXPECT_EQ(nine.art(left, 10, 3, 5, font_panel_detail), rows({".#.", "##.", ".#.", ".#.", "###"}));
    EXPECT_EQ(nine.art(left, 66, 3, 5, font_panel_detail), rows({"###", "#.#", "###", "#.#", "###"}));
    EXPECT_EQ(nine.at(left, 74), font_panel_accent);
    EXPECT_EQ(nine.at(left, 75), backdrop);
    EXPECT_EQ(nine.at(left, 78), backdrop);  // where a ninth line would be

    // A title and two detail lines; the title alone is in the accent colour.
    Picture mixed(256, 240);
    font_draw_disk_panel(mixed.pixels.data(), 256, 240, "T", "L\nL");
    const int x = (256 - 11) / 2 + 4;
    EXPECT_EQ(mixed.at(x, 10), font_panel_accent);
    EXPECT_EQ(mixed.at(x, 18), font_panel_detail);
    EXPECT_EQ(mixed.at(x, 26), font_panel_detail);
    EXPECT_EQ(mixed.at(x, 34), font_panel_accent);  // bottom border: 8 x 3 + 10

    // A line longer than the picture: the box spans x 2 to width - 3 and
    // the text is clipped at the right edge.
    const std::string long_line(100, '8');
    Picture clipped(256, 240);
    font_draw_disk_panel(clipped.pixels.data(), 256, 240, long_line.c_str(), nullptr);
    EXPECT_EQ(clipped.at(1, 6), backdrop);
    EXPECT_EQ(clipped.at(2, 6), font_panel_accent);
    EXPECT_EQ(clipped.at(253, 6), font_panel_accent);
    EXPECT_EQ(clipped.at(254, 6), backdrop);
    EXPECT_EQ(clipped.at(6, 10), font_panel_accent);  // text starts at x 6

    // On a wide picture only the first 95 characters of a line are drawn.
    const std::string line_120(120, '8');
    Picture wide(864, 240);
    font_draw_disk_panel(wide.pixels.data(), 864, 240, line_120.c_str(), nullptr);
    const int text_left = (864 - (4 * 120 + 7)) / 2 + 4;
    EXPECT_EQ(wide.at(text_left + 4 * 94, 10), font_panel_accent);
    EXPECT_EQ(wide.at(text_left + 4 * 95, 10), darkened_backdrop);
}

TEST(FontDiskPanel, CaseAndMissingGlyphs) {
    Picture lower(256, 240), upper(256, 240);
    font_draw_disk_panel(lower.pixels.data(), 256, 240, "disk #1", "motor on");
    font_draw_disk_panel(upper.pixels.data(), 256, 240, "DISK  1", "MOTOR ON");
    EXPECT_TRUE(lower.pixels == upper.pixels);
}

TEST(FontDiskPanel, NothingToDrawAndTinyPictures) {
    Picture untouched(256, 240);
    const auto original = untouched.pixels;
    font_draw_disk_panel(untouched.pixels.data(), 256, 240, nullptr, nullptr);
    font_draw_disk_panel(untouched.pixels.data(), 256, 240, "", "");
    EXPECT_TRUE(untouched.pixels == original);

    // Small pictures: only what lies inside is touched (the sanitizer build
    // catches any write outside).
    const int sizes[][2] = {{1, 1}, {3, 240}, {4, 240}, {5, 240}, {256, 6}, {256, 7}, {256, 12}, {12, 240}};
    for (const auto& size : sizes) {
        Picture picture(size[0], size[1]);
        font_draw_disk_panel(picture.pixels.data(), size[0], size[1], "SWAPPING TO DISK 1 SIDE B",
                             "DRIVE EMPTY\nSAVE: UNSAVED");
        if (size[1] <= 6) {
            EXPECT_TRUE(picture.pixels == Picture(size[0], size[1]).pixels);
        }
    }
    Picture seven(256, 7);
    font_draw_disk_panel(seven.pixels.data(), 256, 7, "X", nullptr);
    EXPECT_EQ(seven.at(128, 6), font_panel_accent);  // the top border is the last row
    EXPECT_EQ(seven.at(128, 5), backdrop);
}

}  // namespace
