/*
 * Builds the output picture from the frame capture, cropped and scaled by a whole number.
 * vek_get_picture makes sure the capture is current, then vek_compose_picture takes the cheapest
 * path that fits: the native pixels, the sprite layer over a still background, or a shifted
 * background with the sprites drawn separately on top. In that last path the background must come
 * first, because the sprites test its opacity. Results live in buffers shared by all calls or in
 * the capture itself, so a returned pointer holds only until the next picture or capture.
 */
#include "game/vek_compose.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/vek_capture.h"
#include "game/vek_frame_end.h"
#include "game/vek_glide.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

namespace {

std::vector<uint32_t> picture;
std::vector<uint8_t> picture_opaque;
std::vector<uint8_t> owned;

// Rounds down where plain division rounds towards zero: -1 / 3 is 0, but here -1. Otherwise the
// pixels just left of column 0 would repeat that column.
int floor_div(int a, int d) { return a >= 0 ? a / d : -((-a + d - 1) / d); }

// Output rows that come from the same native row are equal: each is built
// once and copied.
template <typename BuildRow>
void scaled_rows(const Crops& k, int scale, int width, int height, BuildRow build_row) {
    for (int y = 0; y < height; ++y) {
        uint32_t* out = &picture[size_t(y) * width];
        const int line = (scale * k.top + y) / scale;
        if (y > 0 && (scale * k.top + y - 1) / scale == line) {
            std::copy(out - width, out, out);
            continue;
        }
        build_row(line, out);
    }
}

void compose_plain(const FrameCapture& c, const Crops& k, int scale, int width, int height) {
    scaled_rows(k, scale, width, height, [&](int line, uint32_t* out) {
        const uint32_t* row = c.native + line * vek_width;
        for (int x = 0; x < width; ++x) out[x] = row[(scale * k.left + x) / scale];
    });
}

void compose_layer(const FrameCapture& c, const Crops& k, int scale, int width, int height) {
    scaled_rows(k, scale, width, height, [&](int line, uint32_t* out) {
        for (int x = 0; x < width; ++x) {
            const int at = line * vek_width + (scale * k.left + x) / scale;
            const uint8_t marker = c.sprite_marker[at];
            // A behind sprite shows only where the background pixel is transparent.
            const bool sprite = marker == marker_front || (marker == marker_behind && !c.opaque[at]);
            out[x] = sprite ? c.sprite_colour[at] : c.background[at];
        }
    });
}

// The background moved by the camera; columns beyond the console's picture
// come from the line's re-rendered nametables.
void compose_moved_background(const FrameCapture& c, const Crops& k, int scale, int width, int height, int shift_x,
                              int shift_y) {
    const VekFrameState& s = vek_state;
    for (int y = 0; y < height; ++y) {
        const int plain_row = (scale * k.top + y) / scale;
        // Rows outside the playfield stay still; a negative top means there is no playfield at
        // all.
        const bool in_playfield = s.top >= 0 && plain_row >= s.top && plain_row < s.bottom;
        // Positive shifts move the picture down: at scale 3 without a crop, shift 4 makes output
        // row 30 read row 26 / 3 = 8. The clamp repeats the playfield's edge row instead of
        // pulling in rows from outside it.
        const int row = in_playfield ? std::clamp(floor_div(scale * k.top - shift_y + y, scale), s.top, s.bottom - 1)
                                     : plain_row;
        uint32_t* out = &picture[size_t(y) * width];
        uint8_t* opaque = &picture_opaque[size_t(y) * width];
        for (int x = 0; x < width; ++x) {
            const int column = in_playfield ? floor_div(scale * k.left - shift_x + x, scale) : (scale * k.left + x) / scale;
            if (column >= 0 && column < vek_width) {
                out[x] = c.background[row * vek_width + column];
                opaque[x] = c.opaque[row * vek_width + column];
            } else if (c.lines_rendered) {
                // Columns wrap around the 512-pixel line: column -5 at scroll 2 reads position
                // 509.
                const int at = (column + c.scroll_x[row]) & 511;
                out[x] = c.line_bg[row][at];
                opaque[x] = c.line_bg_opaque[row][at];
            } else {
                const int edge = std::clamp(column, 0, vek_width - 1);
                out[x] = c.background[row * vek_width + edge];
                opaque[x] = c.opaque[row * vek_width + edge];
            }
        }
    }
}

// Every listed sprite over the background, each native pixel a scale x
// scale block clipped to the picture; the first sprite to reach a pixel
// owns it.
void compose_sprites(const FrameCapture& c, const Crops& k, int scale, int width, int height, double hx, double vy,
                     bool glide, double phase) {
    owned.assign(size_t(width) * height, 0);
    for (int n = 0; n < c.sprite_count; ++n) {
        const int e = c.sprite_list[n];
        const uint8_t* s = c.oam + 4 * e;
        // The line where the sprite starts decides visibility, height and pattern table for all
        // its rows, unlike the sprite layer, which looks these up line by line.
        const int first_line = std::min(s[0] + 1, vek_height - 1);
        if (!(c.mask[first_line] & 0x10)) continue;
        double gx = 0, gy = 0;
        if (glide && vek_sprite_glide.gliding[e]) {
            const GlideOffsets& g = vek_sprite_glide.offsets[e];
            gx = g.start_x + (g.end_x - g.start_x) * phase;
            gy = g.start_y + (g.end_y - g.start_y) * phase;
        }
        // Rounding after scaling allows moves finer than a native pixel: 0.4 at scale 3 becomes
        // one output pixel.
        const int left = int(std::lround((s[3] - k.left + hx + gx) * scale));
        const int top = int(std::lround((s[0] + 1 - k.top + vy + gy) * scale));
        const int h = vek_sprite_height(c, first_line);
        const bool behind = s[2] & 0x20;
        for (int r = 0; r < h; ++r) {
            uint8_t pixels[8];
            vek_sprite_row(c, first_line, s[1], s[2], r, pixels);
            for (int i = 0; i < 8; ++i) {
                if (!pixels[i]) continue;
                const uint32_t colour = vek_sprite_colour(e, s[2], pixels[i]);
                const int x0 = std::max(left + i * scale, 0), x1 = std::min(left + (i + 1) * scale, width);
                const int y0 = std::max(top + r * scale, 0), y1 = std::min(top + (r + 1) * scale, height);
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) {
                        const size_t at = size_t(y) * width + x;
                        // Ownership is taken even when the background hides the pixel, so a later
                        // sprite cannot show through there.
                        if (owned[at]) continue;
                        owned[at] = 1;
                        if (!(behind && picture_opaque[at])) picture[at] = colour;
                    }
            }
        }
    }
}

}  // namespace

Crops vek_picture_crops() {
    const ActiveSettings& a = vek_active;
    Crops k = {a.overscan[0], a.overscan[1], a.overscan[2], a.overscan[3]};
    if (a.smooth) {
        k.top += a.smooth_margin;
        k.bottom += a.smooth_margin;
    }
    return k;
}

// Needs a current capture, which it reads without checking. Returns null, with the sizes left
// unset, when the crops leave no picture.
const uint32_t* vek_compose_picture(int32_t* width_out, int32_t* height_out) {
    const FrameCapture& c = vek_capture;
    const int scale = std::clamp(vek_active.present_scale, 1, 6);
    const Crops k = vek_picture_crops();
    const int width = (vek_width - k.left - k.right) * scale;
    const int height = (vek_height - k.top - k.bottom) * scale;
    if (width <= 0 || height <= 0) return nullptr;
    *width_out = width;
    *height_out = height;

    const double phase = vek_state.phase;
    double hx = 0, vy = 0, hx_start = 0, vy_start = 0;
    vek_picture_offsets(phase, &hx, &vy);
    vek_picture_offsets(0.0, &hx_start, &vy_start);
    const int m = vek_active.smooth_margin;
    vy = std::clamp(vy, double(-m), double(m));
    const int shift_x = int(std::lround(scale * hx)), shift_y = int(std::lround(scale * vy));
    const bool glide = vek_active.char_glide && vek_active.present_rate > 60;
    const bool moved = shift_x != 0 || shift_y != 0;
    // With the sprite limit on, the separate path still draws the whole list. If the frame began
    // shifted, it is kept even when the shift now rounds to zero, so extra sprites do not vanish
    // partway through the interval.
    const bool moved_at_start = std::lround(scale * hx_start) != 0;
    const bool unlimited = vek_active.no_sprite_limit;

    const bool separate_sprites = glide || moved || (!unlimited && moved_at_start);
    // The other paths read the background, so without one the presented picture is all that can be
    // shown, shifted or not.
    if (!c.background_available || (!separate_sprites && !unlimited)) {
        if (width == vek_width && height == vek_height) return c.native;
        picture.resize(size_t(width) * height);
        compose_plain(c, k, scale, width, height);
        return picture.data();
    }
    picture.resize(size_t(width) * height);
    if (!separate_sprites) {
        compose_layer(c, k, scale, width, height);
        return picture.data();
    }
    picture_opaque.resize(size_t(width) * height);
    compose_moved_background(c, k, scale, width, height, shift_x, shift_y);
    // Without gliding the sprites hold their phase 0 horizontal offset for the whole interval,
    // while the background moves on with hx.
    compose_sprites(c, k, scale, width, height, glide ? hx : hx_start, vy, glide, phase);
    return picture.data();
}

const uint32_t* vek_get_picture(uint64_t, int32_t* width, int32_t* height) {
    if (!vek_current_capture()) return nullptr;
    return vek_compose_picture(width, height);
}
