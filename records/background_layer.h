// The background-only picture the presentation module asks for: while it
// records, the PPU runs a second colour pipeline beside its own, fed with the
// background's colour alone (sprites left out), and puts every pixel it
// outputs here. It lives with the records so the PPU can feed it directly;
// switching it on, its save-state blob and its colours belong to the runtime
// (runtime/mod_api.h).
#pragma once

#include <cstdint>

#include "records/picture_fill.h"

constexpr int background_layer_pixels = 256 * 240;

struct BackgroundLayer {
    uint8_t enabled;
    uint8_t complete;    // a whole frame has been recorded
    uint8_t colour[4];   // the pipeline, index 0 newest; colour[3] is the stage put out
    uint16_t pixels[background_layer_pixels];  // emphasis << 6 | palette value
};
extern BackgroundLayer cyc_background;

// One output pixel of the PPU: the pipeline's last stage with the pixel's
// greyscale and emphasis. Writing the last pixel completes the layer.
inline void cyc_background_put(uint32_t pixel_index, uint8_t emphasis, bool greyscale) {
    if (pixel_index >= uint32_t(background_layer_pixels)) return;
    const uint8_t c = cyc_background.colour[3];
    cyc_background.pixels[pixel_index] = uint16_t((greyscale ? c & 0x30 : c) | emphasis << 6);
    if (pixel_index == uint32_t(background_layer_pixels) - 1) cyc_background.complete = 1;
}

// `count` output pixels from `first_index` on that all put out the same
// stage: what that many puts leave.
inline void cyc_background_fill(uint32_t first_index, uint32_t count, uint8_t emphasis, bool greyscale) {
    constexpr uint32_t end = uint32_t(background_layer_pixels);
    if (count == 0 || first_index >= end) return;
    if (count > end - first_index) count = end - first_index;
    const uint8_t c = cyc_background.colour[3];
    const uint16_t pixel = uint16_t((greyscale ? c & 0x30 : c) | emphasis << 6);
    fill_picture_values(cyc_background.pixels + first_index, count, pixel);
    if (first_index + count == end) cyc_background.complete = 1;
}
