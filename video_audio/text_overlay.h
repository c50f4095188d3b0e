// A built-in 3 x 5 pixel font for status text drawn straight into a picture
// (0xAARRGGBB pixels, row after row, row length = width), and the disk
// drive panel drawn with it.
#pragma once

#include <cstdint>

constexpr uint32_t font_panel_accent = 0xFFFFD25Au;  // panel border and title
constexpr uint32_t font_panel_detail = 0xFFE6E6E6u;  // panel detail lines

// The five rows of the character's glyph, top first; bit 2 is the left
// column, bit 0 the right. Lower case uses the capitals. Null for NUL,
// space and characters the font lacks (those still take a cell).
const uint8_t* font_glyph(char character);

// Draws text with its top-left corner at (x, y), each glyph pixel a
// scale x scale block of colour (alpha forced opaque), clipped to the
// picture; every character advances 4 x scale. Returns the x after the text.
int font_draw_text(uint32_t* pixels, int width, int height, int x, int y, int scale, uint32_t colour,
                   const char* text);

// The disk drive panel: a darkened box at the top of the picture with an
// accent line above and below, the title (when given) in the accent colour
// and the detail text's lines (cut at line feeds) below it; eight lines at
// most. Draws nothing when both texts are missing or empty.
void font_draw_disk_panel(uint32_t* pixels, int width, int height, const char* title, const char* detail);
