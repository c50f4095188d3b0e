/*
 * Draws the settings menu, its notices and its toast straight into a 32-bit pixel buffer.
 * Everything ends in runtime_menu_fill_rect, which clips to the buffer: frames are four
 * rectangles, and text is one small rectangle per set font bit. The render function lays out the
 * open menu from back to front, or draws just the notice when the menu is closed. Sizes are
 * multiples of one whole-number scale, taken from the buffer's height. Rendering also counts down
 * the toast, so it changes the menu's state.
 */
#include "runtime_ui/menu_software_renderer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "runtime_ui/menu_font5x7.h"

namespace {

// The code must be in lower case, since only the console code is folded before the comparison.
struct PaletteRow {
    const char* code;  // letters that must begin the console code
    SoftwareMenuPalette palette;
};

// In matching order: GBA and GBC before GB.
const PaletteRow palette_rows[] = {
    {"ps", {0x2D7CFF, 0x283147, 0x202C45, 0x121725, 0x7D89A2, 0xE8EBF5}},
    {"gba", {0x766CF0, 0x342F52, 0x292545, 0x17152A, 0x8582A4, 0xEBEAF4}},
    {"gbc", {0x9A5CFF, 0x3B2943, 0x2D1F34, 0x1A121D, 0x97899E, 0xEEEAF0}},
    {"gb", {0x9A5CFF, 0x2D381F, 0x232C18, 0x141A0F, 0x8A9279, 0xE9ECDF}},
    {"ge", {0x16A1E6, 0x25344B, 0x1F2C43, 0x111725, 0x7E8AA3, 0xE9ECF5}},
    {"nds", {0x5392EC, 0x343B44, 0x212A30, 0x13151A, 0x8E97A2, 0xEBEFF4}},
    {"n64", {0x3473DF, 0x34363B, 0x2C2E34, 0x181A1D, 0x898E97, 0xECEDF0}},
    {"nes", {0xE43127, 0x33373C, 0x2C2F36, 0x181B1E, 0x898E95, 0xEBEBED}},
};
const SoftwareMenuPalette default_palette = {0x9A5CFF, 0x2B3550, 0x242F46, 0x131A28, 0x8690A8, 0xEBEDF6};

// A text shorter than the prefix fails at its terminator, so nothing past its end is read.
bool begins_with(const char* text, const char* prefix) {
    for (; *prefix; ++prefix, ++text)
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
    return true;
}

// The pitch counts bytes and may exceed four times the width, so the step from row to row is made
// on a byte pointer.
uint32_t* row_at(uint32_t* pixels, int pitch, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
}

// Opaque spans go out four pixels at a time.
void fill_span(uint32_t* row, int x0, int x1, uint32_t value) {
    int x = x0;
    for (; x + 4 <= x1; x += 4) {
        row[x] = value;
        row[x + 1] = value;
        row[x + 2] = value;
        row[x + 3] = value;
    }
    for (; x < x1; ++x) row[x] = value;
}

// Mixes each colour channel by alpha / 255 and sets the top byte to opaque. With alpha 128, 200
// over 100 gives (200 * 128 + 100 * 127) / 255 = 150. Alpha must lie in 0..255, or the unsigned
// 255 - alpha would wrap; the fill handles values outside that range before it gets here.
uint32_t blend(uint32_t colour, uint32_t old, int alpha) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (colour >> shift) & 0xFF, o = (old >> shift) & 0xFF;
        out |= ((c * uint32_t(alpha) + o * uint32_t(255 - alpha)) / 255) << shift;
    }
    return out;
}

// The buffer every drawing step writes to, so the steps name only what
// they draw.
struct Canvas {
    uint32_t* pixels;
    int width, height, pitch;
    void fill(int x, int y, int w, int h, uint32_t colour, int alpha = 255) const {
        runtime_menu_fill_rect(pixels, width, height, pitch, x, y, w, h, colour, alpha);
    }
    void frame(int x, int y, int w, int h, int thickness, uint32_t colour) const {
        runtime_menu_frame_rect(pixels, width, height, pitch, x, y, w, h, thickness, colour);
    }
    void text(int x, int y, int scale, uint32_t colour, const char* s, int right) const {
        runtime_menu_draw_text(pixels, width, height, pitch, x, y, scale, colour, s, right);
    }
};

const char* row_hint(RuntimeMenu* menu, uint64_t cursor) {
    // On the top level the hint is the same for every row.
    if (!menu->in_section) return "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
    // The row lookup wants a buffer for the name, but only the item matters here, so a tiny one
    // will do.
    char name[2];
    const RuntimeMenuItem* item = runtime_menu_row(menu, cursor, name, sizeof name);
    // A row inside the section's count but without an item leads to a deeper level.
    if (!item && runtime_menu_section_row_count(menu) > cursor) return "ENTER OPEN  ESC BACK";
    if (item && item->help && item->help[0]) return item->help;
    return "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
}

void draw_rows(RuntimeMenu* menu, const Canvas& canvas, const SoftwareMenuPalette& p, int X, int x0, int pw, int L,
               int R, int top) {
    const uint64_t count = runtime_menu_row_count(menu);
    const uint64_t cursor = runtime_menu_selected_index(menu);
    // Rows are 15 units apart, between the header and the space kept for the footer. At height 224
    // with top 38 this is (224 - 34 - 38) / 15 = 10 rows; a very low buffer still gets one.
    const int fit = std::max(1, (canvas.height - 34 * X - top) / (15 * X));
    // Scrolls just far enough to keep the cursor on the last visible row: with 10 rows and the
    // cursor at 12, rows 3 to 12 are shown.
    const uint64_t first = cursor < uint64_t(fit) ? 0 : cursor - uint64_t(fit) + 1;
    for (uint64_t i = first; i < count && i < first + uint64_t(fit); ++i) {
        const int y = top + int(i - first) * 15 * X;
        const bool at_cursor = i == cursor;
        // Drawn before the text, which would otherwise be covered.
        if (at_cursor) canvas.fill(x0 + 4 * X, y - 3 * X, pw - 8 * X, 15 * X, p.highlight);
        RuntimeMenuRowView view;
        if (!runtime_menu_row_view(menu, i, &view)) continue;
        if (view.item) {
            // A disabled row stays dim even under the cursor, where only the highlight marks it.
            const bool bright = at_cursor && view.enabled;
            // The value is set flush right, and the label is cut eight units before it so that the
            // two never touch.
            const int value_x = R - runtime_menu_text_width(view.value, X);
            canvas.text(L, y, X, bright ? p.text : p.dim_text, view.label, value_x - 8 * X);
            canvas.text(value_x, y, X, bright ? p.accent : p.dim_text, view.value, R);
        } else {
            canvas.text(L, y, X, at_cursor ? p.text : p.dim_text, view.label, R - 12 * X);
            canvas.text(R - 5 * X, y, X, at_cursor ? p.accent : p.dim_text, ">", R + X);
        }
    }
}

}  // namespace

SoftwareMenuPalette software_menu_palette(const char* console_code) {
    if (!console_code) return default_palette;
    for (const PaletteRow& row : palette_rows)
        if (begins_with(console_code, row.code)) return row.palette;
    return default_palette;
}

// Counts six columns per character, five of glyph and one of gap, with the gap after the last one
// included: "AB" at scale 2 is 24 wide. Bytes of 128 and above add nothing, in step with the
// drawing, or right-aligned text would be misplaced.
int runtime_menu_text_width(const char* text, int scale) {
    int width = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
        if (*p < 128) width += 6 * scale;
    return width;
}

void runtime_menu_fill_rect(uint32_t* pixels, int width, int height, int pitch, int x, int y, int w, int h,
                            uint32_t colour, int alpha) {
    // Clips to the buffer first, so callers may pass rectangles partly or wholly outside: x = -2
    // with w = 5 fills columns 0 to 2. An empty result draws nothing.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    if (!pixels || x0 >= x1 || y0 >= y1 || alpha <= 0) return;
    const uint32_t opaque = 0xFF000000u | (colour & 0xFFFFFFu);
    for (int row = y0; row < y1; ++row) {
        uint32_t* line = row_at(pixels, pitch, row);
        if (alpha >= 255) {
            fill_span(line, x0, x1, opaque);
            continue;
        }
        for (int col = x0; col < x1; ++col) line[col] = blend(colour, line[col], alpha);
    }
}

// The frame lies inside the rectangle. Its strips overlap at the corners, which does not show
// because they are opaque.
void runtime_menu_frame_rect(uint32_t* pixels, int width, int height, int pitch, int x, int y, int w, int h,
                             int thickness, uint32_t colour) {
    runtime_menu_fill_rect(pixels, width, height, pitch, x, y, w, thickness, colour, 255);
    runtime_menu_fill_rect(pixels, width, height, pitch, x, y + h - thickness, w, thickness, colour, 255);
    runtime_menu_fill_rect(pixels, width, height, pitch, x, y, thickness, h, colour, 255);
    runtime_menu_fill_rect(pixels, width, height, pitch, x + w - thickness, y, thickness, h, colour, 255);
}

int runtime_menu_draw_text(uint32_t* pixels, int width, int height, int pitch, int x, int y, int scale,
                           uint32_t colour, const char* text, int right_limit) {
    if (!text) return x;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        uint64_t glyph = 0;
        if (!menu_font_glyph(*p, &glyph)) continue;
        // A glyph that would cross the limit is left out whole and ends the text. Its trailing gap
        // is not counted, so the last glyph may end exactly at the limit.
        if (x + 5 * scale > right_limit) break;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (glyph >> (5 * r + 4 - c) & 1)
                    runtime_menu_fill_rect(pixels, width, height, pitch, x + c * scale, y + r * scale, scale, scale,
                                           colour, 255);
        x += 6 * scale;
    }
    // The position after the last glyph and its gap, where further text could follow.
    return x;
}

void runtime_menu_draw_notice(const RuntimeMenu* menu, uint32_t* pixels, int width, int height, int pitch, int X) {
    if (!runtime_menu_has_notice(menu)) return;
    const SoftwareMenuPalette p = software_menu_palette(menu->config.console_code);
    // The title, then the body's lines, at most eight in all; no copies.
    const char* starts[8];
    int lengths[8];
    int count = 0;
    if (menu->notice_title[0]) {
        starts[count] = menu->notice_title;
        lengths[count++] = int(std::strlen(menu->notice_title));
    }
    // Empty lines in the middle keep their place with length 0, but a line break at the very end
    // adds no line.
    for (const char* line = menu->notice_body; *line && count < 8;) {
        const char* end = std::strchr(line, '\n');
        const int length = end ? int(end - line) : int(std::strlen(line));
        starts[count] = line;
        lengths[count++] = length;
        if (!end) break;
        line = end + 1;
    }
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        int w = 0;
        // Measured here by length, because these pieces end at a line break and not at a
        // terminator.
        for (int k = 0; k < lengths[i]; ++k)
            if (static_cast<unsigned char>(starts[i][k]) < 128) w += 6 * X;
        widest = std::max(widest, w);
    }
    const int box_w = std::min(widest + 8 * X, width - 2 * X);
    // Nine units per line and three of margin above and below on average: two lines at scale 1
    // make a box 24 high.
    const int box_h = count * 9 * X + 6 * X;
    const int left = (width - box_w) / 2;
    const int top = 4 * X;
    const Canvas canvas{pixels, width, height, pitch};
    canvas.fill(left, top, box_w, box_h, p.panel, int(230 * menu->opacity));
    // Half the scale, but 1 at scale 1, where the division would give 0 and no frame.
    canvas.frame(left, top, box_w, box_h, X == 1 ? 1 : X / 2, p.accent);
    for (int i = 0; i < count; ++i) {
        char line[320];
        std::snprintf(line, sizeof line, "%.*s", lengths[i], starts[i]);
        const bool title = i == 0 && menu->notice_title[0];
        canvas.text(left + 4 * X, 8 * X + i * 9 * X, X, title ? p.accent : p.text, line, left + box_w - 4 * X);
    }
}

void runtime_menu_render_software(RuntimeMenu* menu, uint32_t* pixels, int width, int height, int pitch) {
    if (!menu || !pixels || width <= 0 || height <= 0 || pitch < 4 * width) return;
    const Canvas canvas{pixels, width, height, pitch};
    // One step for each full 224 lines: 720 gives 3, and anything lower than 448 gives 1.
    const int X = std::max(1, height / 224);
    if (!menu->open) {
        runtime_menu_draw_notice(menu, pixels, width, height, pitch, X);
        return;
    }
    const SoftwareMenuPalette p = software_menu_palette(menu->config.console_code);
    canvas.fill(0, 0, width, height, 0x000000, std::min(255, int(130 * menu->dim / 0.5882353f)));
    // At 256 x 224 the scale is 1, the panel is 244 wide and starts at column 6, and the text runs
    // from 14 to 242.
    const int pw = std::min(244 * X, width - 12 * X);
    const int x0 = (width - pw) / 2;
    canvas.fill(x0, 6 * X, pw, height - 12 * X, p.panel, int(238 * menu->opacity));
    canvas.frame(x0, 6 * X, pw, height - 12 * X, X, p.accent);
    const int L = x0 + 8 * X, R = x0 + pw - 8 * X;
    const char* title = menu->config.title ? menu->config.title : "Settings";
    canvas.text(L, 14 * X, X, p.accent, title, R);
    char breadcrumb[256];
    const char* right_text = menu->config.subtitle;
    // Inside a section the path takes the place of the subtitle.
    if (menu->in_section && menu->path[0]) {
        runtime_menu_path_text(menu, breadcrumb, sizeof breadcrumb);
        right_text = breadcrumb;
    }
    int shift = 0;
    if (right_text && right_text[0]) {
        const int right_width = runtime_menu_text_width(right_text, X);
        // If title and right-hand text do not fit side by side with four units between them, the
        // latter moves to a second line, and the rule and rows below move down with it. Beside
        // "Settings", 48 wide at scale 1, a 244-wide panel has room for 228 - 48 - 4 = 176
        // columns, or 29 characters.
        const bool same_line = runtime_menu_text_width(title, X) + right_width + 4 * X <= pw - 16 * X;
        if (!same_line) shift = 10 * X;
        // Text wider than the panel starts at the left edge and is cut on the right.
        canvas.text(std::max(L, R - right_width), 14 * X + shift, X, p.dim_text, right_text, R);
    }
    canvas.fill(L, 30 * X + shift, R - L, X, p.rule);
    draw_rows(menu, canvas, p, X, x0, pw, L, R, 38 * X + shift);
    canvas.fill(L, height - 38 * X, R - L, X, p.rule);
    canvas.text(L, height - 31 * X, X, p.dim_text, row_hint(menu, runtime_menu_selected_index(menu)), R);
    if (menu->toast_ticks > 0) {
        canvas.text(R - runtime_menu_text_width(menu->toast_text, X), height - 18 * X, X, p.accent, menu->toast_text, R);
        // The toast's time is counted in renders of the open menu, so it stands still while the
        // menu is closed.
        menu->toast_ticks -= 1;
    }
    // Last, so that the notice lies over the panel.
    if (runtime_menu_has_notice(menu)) runtime_menu_draw_notice(menu, pixels, width, height, pitch, X);
}
