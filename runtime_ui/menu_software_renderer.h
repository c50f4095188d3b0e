// The runtime menu drawn straight into 32-bit pixels (0xAARRGGBB, every
// write opaque) with the built-in 5 x 7 font: for runtimes without an ImGui
// overlay. A dimmed picture, a centred panel in the console's colours, the
// title line, the rows with the cursor, a hint line, the toast and the
// notice box. No allocation while drawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime_ui/runtime_menu.h"

struct SoftwareMenuPalette {
    uint32_t accent, rule, highlight, panel, dim_text, text;  // 0xRRGGBB
};

// Matched on the code's first letters ignoring ASCII case, as the overlay
// matches its theme.
SoftwareMenuPalette software_menu_palette(const char* console_code);

void runtime_menu_render_software(RuntimeMenu* menu, uint32_t* pixels, int width, int height, int pitch);
void runtime_menu_fill_rect(uint32_t* pixels, int width, int height, int pitch, int x, int y, int w, int h,
                            uint32_t colour, int alpha);
void runtime_menu_frame_rect(uint32_t* pixels, int width, int height, int pitch, int x, int y, int w, int h,
                             int thickness, uint32_t colour);
// Stops at the first character whose glyph would pass right_limit; returns
// the pen position after the last drawn character.
int runtime_menu_draw_text(uint32_t* pixels, int width, int height, int pitch, int x, int y, int scale,
                           uint32_t colour, const char* text, int right_limit);
void runtime_menu_draw_notice(const RuntimeMenu* menu, uint32_t* pixels, int width, int height, int pitch, int scale);
// Width of a text: 6 x scale for every byte below 128.
int runtime_menu_text_width(const char* text, int scale);
