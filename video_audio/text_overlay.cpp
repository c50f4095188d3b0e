/*
 * Draws small text and a darkened message panel straight into a 32-bit pixel buffer that the
 * caller owns. Both drawing entry points look characters up through font_glyph and paint lit dots
 * as clipped blocks, so text may run off the picture without writing outside it. The panel splits
 * its strings into lines first, sizes a box from them, darkens the picture under it and then draws
 * borders and text on top. Nothing is kept between calls.
 */
#include "video_audio/text_overlay.h"

#include <algorithm>
#include <cstring>

namespace {

// A character's position here is its row in glyphs, so both must change together. The count leaves
// out the terminating zero.
constexpr char glyph_set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.:/()=+!?,'";
constexpr int glyph_count = sizeof glyph_set - 1;
constexpr int glyph_rows = 5;
constexpr int glyph_columns = 3;
// Three glyph columns plus one blank column between characters.
constexpr int cell_width = 4;

// One row per glyph, in glyph_set order.
constexpr uint8_t glyphs[glyph_count][glyph_rows] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},  // 0 1 2 3
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},  // 4 5 6 7
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},                                    // 8 9
    {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6},  // A B C D
    {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5},  // E F G H
    {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7},  // I J K L
    {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2}, {6, 5, 6, 4, 4},  // M N O P
    {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2},  // Q R S T
    {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5},  // U V W X
    {5, 5, 2, 2, 2}, {7, 1, 2, 4, 7},                                    // Y Z
    {0, 0, 7, 0, 0}, {0, 0, 0, 0, 2}, {0, 2, 0, 2, 0}, {1, 1, 2, 4, 4},  // - . : /
    {1, 2, 2, 2, 1}, {4, 2, 2, 2, 4}, {0, 7, 0, 7, 0}, {0, 2, 7, 2, 0},  // ( ) = +
    {2, 2, 2, 0, 2}, {7, 1, 3, 0, 2}, {0, 0, 0, 2, 4}, {2, 2, 0, 0, 0},  // ! ? , '
};

// The panel: at most 8 lines, each drawn up to 95 characters, 8 rows
// apart, the first text row 4 rows below the top border.
constexpr int panel_max_lines = 8;
constexpr int panel_max_columns = 95;
constexpr int panel_top = 6;
constexpr int panel_text_top = 10;
constexpr int panel_line_pitch = 8;

// A slice of the caller's string: not zero-terminated at length, and valid only while that string
// is.
struct TextLine {
    const char* text;
    size_t length;
};

// Paints a block clipped to the picture; the rectangle may lie partly or
// wholly outside it.
void fill_clipped(uint32_t* pixels, int width, int height, int64_t x, int64_t y, int64_t w, int64_t h,
                  uint32_t colour) {
    // The 64-bit sums keep far-off positions from overflowing. A block wholly outside gives an end
    // at or before its start, so the loops don't run.
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + w, width);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + h, height);
    for (int64_t row = y0; row < y1; ++row)
        for (int64_t column = x0; column < x1; ++column) pixels[row * width + column] = colour;
}

// Bit value 4 is the left column and 1 the right: a row of 6 lights the left and middle dots.
void draw_glyph(uint32_t* pixels, int width, int height, int64_t x, int64_t y, int scale, uint32_t colour,
                const uint8_t* glyph) {
    for (int row = 0; row < glyph_rows; ++row)
        for (int column = 0; column < glyph_columns; ++column)
            if (glyph[row] & (4 >> column))
                fill_clipped(pixels, width, height, x + int64_t(column) * scale, y + int64_t(row) * scale, scale,
                             scale, colour);
}

// The picture at 27/255 over the panel colour (24, 24, 32).
uint32_t darken(uint32_t pixel) {
    // 5472 is 24 * 228 and 7296 is 32 * 228, where 228 = 255 - 27. White red gives (6885 + 5472) /
    // 255 = 48 and black gives 21, so no channel spills into its neighbour.
    const uint32_t red = (27 * ((pixel >> 16) & 0xFF) + 5472) / 255;
    const uint32_t green = (27 * ((pixel >> 8) & 0xFF) + 5472) / 255;
    const uint32_t blue = (27 * (pixel & 0xFF) + 7296) / 255;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

}  // namespace

// Returns null for a space or unknown character. Zero must be caught before strchr, which would
// match the terminator and index one row past the table.
const uint8_t* font_glyph(char character) {
    if (character >= 'a' && character <= 'z') character = char(character - 'a' + 'A');
    if (character == '\0' || character == ' ') return nullptr;
    const char* found = std::strchr(glyph_set, character);
    return found ? glyphs[found - glyph_set] : nullptr;
}

int font_draw_text(uint32_t* pixels, int width, int height, int x, int y, int scale, uint32_t colour,
                   const char* text) {
    if (!text) return x;
    // An unusable buffer only stops the drawing; the pen still advances, so a null buffer measures
    // text. From x = 10 at scale 2, "AB" returns 26.
    const bool drawable = pixels && width > 0 && height > 0 && scale > 0;
    colour |= 0xFF000000u;
    int64_t pen = x;
    for (; *text; ++text) {
        const uint8_t* glyph = font_glyph(*text);
        if (glyph && drawable) draw_glyph(pixels, width, height, pen, y, scale, colour, glyph);
        pen += int64_t(cell_width) * scale;
    }
    return int(std::clamp<int64_t>(pen, INT32_MIN, INT32_MAX));
}

void font_draw_disk_panel(uint32_t* pixels, int width, int height, const char* title, const char* detail) {
    if (!pixels || width <= 0 || height <= 0) return;

    TextLine lines[panel_max_lines];
    int count = 0;
    const bool has_title = title && *title;
    if (has_title) lines[count++] = {title, std::strlen(title)};
    // An empty line between two newlines keeps its place, but a final newline adds none. Lines
    // beyond the eighth, title included, are dropped.
    for (const char* rest = detail; rest && *rest && count < panel_max_lines;) {
        const char* end = std::strchr(rest, '\n');
        const size_t length = end ? size_t(end - rest) : std::strlen(rest);
        lines[count++] = {rest, length};
        rest = end ? end + 1 : rest + length;
    }
    if (count == 0) return;
    size_t longest = 0;
    for (int i = 0; i < count; ++i) longest = std::max(longest, lines[i].length);

    // A box that would not fit centred takes the whole width but two
    // columns at each side.
    int64_t box_width = 4 * int64_t(longest) + 7;
    int64_t box_left = 2;
    // With 20 characters the box is 87 wide; in a 256-wide picture it starts at 84 and text at 88,
    // leaving 4 columns clear on both sides.
    if (box_width < int64_t(width) - 3) box_left = (width - box_width) / 2;
    else box_width = int64_t(width) - 4;
    const int64_t box_right = std::min<int64_t>(box_left + box_width, width);
    const int64_t text_left = box_left + 4;
    const int box_bottom = panel_line_pitch * count + panel_text_top;

    if (height > panel_top && box_width > 0) {
        const int last_row = std::min(box_bottom, height - 1);
        // Darkening reads the existing pixels, so it must come before borders and text, and a
        // second call on the same picture darkens it again.
        for (int row = panel_top; row <= last_row; ++row)
            for (int64_t column = box_left; column < box_right; ++column) {
                uint32_t& pixel = pixels[int64_t(row) * width + column];
                pixel = darken(pixel);
            }
        for (int row : {panel_top, box_bottom})
            if (row < height) fill_clipped(pixels, width, height, box_left, row, box_right - box_left, 1,
                                           font_panel_accent);
    }

    // Text is clipped to the picture, not to the box, so an overlong line can cross the box's
    // right edge.
    for (int i = 0; i < count; ++i) {
        const uint32_t colour = i == 0 && has_title ? font_panel_accent : font_panel_detail;
        const size_t shown = std::min<size_t>(lines[i].length, panel_max_columns);
        for (size_t c = 0; c < shown; ++c)
            if (const uint8_t* glyph = font_glyph(lines[i].text[c]))
                draw_glyph(pixels, width, height, text_left + int64_t(cell_width) * int64_t(c),
                           panel_text_top + panel_line_pitch * i, 1, colour, glyph);
    }
}
