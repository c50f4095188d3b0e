// The module's private copy of the finished frame: the picture, the PPU's
// per-line values and memories, the sprites redrawn without the 8-per-line
// limit, and each line's background re-rendered across both nametables.
// Every picture the module shows is built from this copy alone, so pictures
// asked for while the next frame is being emulated never touch the PPU.
#pragma once

#include <cstdint>

constexpr int vek_width = 256;
constexpr int vek_height = 240;
constexpr int vek_pixels = vek_width * vek_height;

enum SpriteMarker : uint8_t { marker_none = 0, marker_front = 1, marker_behind = 2, marker_hidden = 3 };

struct FrameCapture {
    uint32_t native[vek_pixels];
    uint8_t opaque[vek_pixels];
    uint32_t background[vek_pixels];
    bool background_available;
    uint8_t oam[256];
    uint8_t chr[8192];
    uint8_t mask[vek_height];
    uint8_t sprite16[vek_height];
    uint16_t sprite_table[vek_height];
    uint16_t bg_table[vek_height];
    uint16_t scroll_x[vek_height];  // 0..511
    uint16_t scroll_y[vek_height];  // 0..479
    uint32_t palette[32];
    uint8_t sprite_list[64];
    int sprite_count;
    uint32_t sprite_colour[vek_pixels];
    uint8_t sprite_marker[vek_pixels];
    bool lines_rendered;  // line_bg holds this frame's lines
    uint32_t line_bg[vek_height][512];
    uint8_t line_bg_opaque[vek_height][512];
    int64_t frame = -1;  // module frame of this capture; -1 = stale
};
extern FrameCapture vek_capture;

// Per-OAM-slot flash state, from the frame-end step.
struct FlashState {
    uint8_t age[64];         // frames since the flash palette, 255 = not recently
    uint8_t remembered[64];  // palette before the flash
    uint8_t active[64];      // the remembered palette when valid, else 255
};
extern FlashState vek_flash;

// Fills the capture from the machine for the current module frame; false
// when the presented picture is not 256 x 240.
bool vek_postprocess_frame();
// The capture, rebuilt when stale; null without a 256 x 240 picture, and
// for an in-between picture (phase above 0) whose frame end prepared none.
const FrameCapture* vek_current_capture();
uint32_t vek_sprite_colour(int slot, uint8_t attribute, int index);
// The sprite pixels (colour index 0..3) of one row of a sprite.
void vek_sprite_row(const FrameCapture& c, int line, uint8_t tile, uint8_t attribute, int row, uint8_t out[8]);
int vek_sprite_height(const FrameCapture& c, int line);
