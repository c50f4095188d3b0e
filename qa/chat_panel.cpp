/*
 * Draws chat lines by software into a 32-bit canvas that the caller supplies. chat_draw_panel
 * walks the ring from the newest line back, works out each line's fade, cuts its text into rows
 * and stacks them from the chosen edge. Each row is painted as a translucent box, then a shadow,
 * then the letters, and every pixel passes through one clipping blend. Nothing is kept between
 * calls: content, settings and time all come in as arguments.
 */
#include "qa/chat_panel.h"

#include <cstdio>
#include <cstring>

#include "runtime_ui/menu_font5x7.h"

namespace {

constexpr int cell = 8;             // pixels a character takes across and down
constexpr int row_pitch = 10;       // pixels from one row of text to the next
constexpr int left_margin = 6;
constexpr int right_margin = 10;
constexpr uint32_t box_colour = 0x0C0C14;
constexpr int box_alpha = 150;
constexpr uint32_t user_colour = 0xF0F0F0;
constexpr uint32_t shadow_colour = 0x000000;
constexpr int fade_ms = 1000;       // a line fades out over its last second

// Pixels outside the canvas are dropped here, so callers may draw across its edges. Alpha must not
// exceed 255, or the weight of the old pixel turns negative. The result is written fully opaque.
void blend(const ChatCanvas& canvas, int x, int y, uint32_t colour, int alpha) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || alpha <= 0) return;
    uint32_t& pixel = canvas.pixels[size_t(y) * size_t(canvas.width) + size_t(x)];
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int src = int(colour >> shift) & 0xFF, dst = int(pixel >> shift) & 0xFF;
        // Adding 127 rounds the division by 255: source 240 at alpha 128 over 0 gives (30720 +
        // 127) / 255 = 120.
        out |= uint32_t((src * alpha + dst * (255 - alpha) + 127) / 255) << shift;
    }
    pixel = out;
}

// How many characters a row holds on a canvas this wide.
int row_columns(int width) {
    // Below 320 pixels the count stays at 16; 640 gives 32, and from 960 on it stays at 48.
    if (width < 320) return 16;
    const int columns = width / 20;
    return columns < 48 ? columns : 48;
}

// A slice of the caller's text, which must outlive it.
struct TextRow {
    int start;
    int length;
};

// Cuts text into rows of at most columns characters at blanks; a word longer
// than a row is cut where the row ends. Answers the number of rows.
int wrap(const char* text, int columns, TextRow* rows, int capacity) {
    // With 8 columns, "hello big world" becomes the rows {0, 5}, {6, 3} and {10, 5}. Blanks are
    // skipped before each row, so none starts with one. Columns must be at least 1 for the loop to
    // advance.
    const int length = int(std::strlen(text));
    int count = 0, at = 0;
    while (count < capacity) {
        while (at < length && text[at] == ' ') ++at;
        if (at >= length) break;
        int end = at + columns;
        if (end >= length) {
            end = length;
        } else {
            int blank = end;
            while (blank > at && text[blank] != ' ') --blank;
            // The search reaching the row's start means it found no blank, so the hard cut stays.
            if (blank > at) end = blank;
        }
        rows[count++] = {at, end - at};
        at = end;
    }
    return count;
}

int line_alpha(const ChatLine& line, uint64_t now_ms) {
    const uint64_t end = line.start_ms + line.duration_ms;
    // Tested before the subtraction, which would wrap around for an expired line. With 500 ms left
    // the result is 127.
    if (end <= now_ms) return 0;
    const uint64_t remaining = end - now_ms;
    return remaining < uint64_t(fade_ms) ? int(remaining * 255 / fade_ms) : 255;
}

void draw_row(const ChatCanvas& canvas, int x, int y, const char* text, const TextRow& row, int user_length,
              uint32_t colour, int alpha) {
    // The box covers 10 pixel rows, from -1 to 8, equal to row_pitch, so boxes of neighbouring
    // rows meet without overlapping and darkening twice. Its alpha shrinks with the line's fade.
    for (int dy = -1; dy < row_pitch - 1; ++dy)
        for (int dx = -2; dx < row.length * cell + 3; ++dx) blend(canvas, x + dx, y + dy, box_colour, box_alpha * alpha / 255);
    for (int i = 0; i < row.length; ++i) {
        const int at = row.start + i;
        const int cx = x + i * cell;
        // The shadow goes first, one pixel to the right, so the letter covers it where they meet.
        chat_draw_glyph(canvas, cx + 1, y, text[at], shadow_colour, uint8_t(alpha));
        // The position counts from the start of the whole text, so a name that wraps keeps its
        // colour on the next row.
        chat_draw_glyph(canvas, cx, y, text[at], at < user_length ? user_colour : colour, uint8_t(alpha));
    }
}

}  // namespace

void chat_draw_glyph(const ChatCanvas& canvas, int x, int y, char c, uint32_t colour, uint8_t alpha) {
    // Plain char may be signed; without the cast, bytes from 128 up could become negative.
    const unsigned char code = static_cast<unsigned char>(c);
    uint64_t glyph = 0;
    menu_font_glyph(code >= 32 && code <= 126 ? code : '~', &glyph);
    // The 5 x 7 glyph sits one column in from the cell's left edge.
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
            if ((glyph >> (row * 5 + 4 - column)) & 1) blend(canvas, x + 1 + column, y + row, colour, alpha);
}

void chat_draw_panel(const ChatPanel& panel, const ChatPanelSettings& settings, uint64_t now_ms) {
    const ChatCanvas& canvas = panel.canvas;
    if (!settings.show || !canvas.pixels || canvas.width <= 0 || canvas.height <= 0) return;
    const int columns = row_columns(canvas.width);
    // At width 640 there are 32 columns, so a right-hand panel starts at 640 - (256 + 10) = 374.
    const int x = settings.right ? canvas.width - (columns * cell + right_margin) : left_margin;
    const int margin = canvas.height * settings.offset / 100 + 2;
    int y = settings.top ? margin : canvas.height - margin;
    const int count = panel.line_count < settings.lines ? panel.line_count : settings.lines;
    for (int k = 0; k < count && k < chat_line_capacity; ++k) {
        // Adding the capacity keeps the index from going negative: newest 0 and k 1 give slot 47.
        const ChatLine& line = panel.lines[(panel.newest - k + chat_line_capacity) % chat_line_capacity];
        const int alpha = line_alpha(line, now_ms);
        // A faded line takes no height but still uses up one of the configured lines.
        if (alpha == 0) continue;
        char text[sizeof line.user + sizeof line.text + 2];
        const bool named = line.user[0] != '\0';
        std::snprintf(text, sizeof text, named ? "%s: %s" : "%s%s", line.user, line.text);
        const int user_length = named ? int(std::strlen(line.user)) + 1 : 0;
        TextRow rows[sizeof text];
        const int row_count = wrap(text, columns, rows, int(sizeof text));
        // From the bottom, y first moves up by the line's height, so its rows still read
        // downwards; from the top it moves after drawing.
        if (!settings.top) y -= row_count * row_pitch;
        for (int r = 0; r < row_count; ++r)
            draw_row(canvas, x, y + r * row_pitch, text, rows[r], user_length, line.colour, alpha);
        if (settings.top) y += row_count * row_pitch;
    }
}

void chat_draw_overlay(SDL_Renderer*) {}
