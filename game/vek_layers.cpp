/*
 * Turns the frame's scene into a list of picture layers for the window, in drawing order from back
 * to front. vek_get_layers is the entry: it has the scene built if needed, asks vek_wide_layers
 * for the list, and falls back to the composed picture as a single layer if that gives none. The
 * scene is kept for the frame, while positions are worked out on each call from the current phase,
 * so in-between pictures need no rebuild.
 */
#include "game/vek_layers.h"

#include <algorithm>
#include <cmath>

#include "game/vek_capture.h"
#include "game/vek_compose.h"
#include "game/vek_flicker_log.h"
#include "game/vek_frame_end.h"
#include "game/vek_game_values.h"
#include "game/vek_layer_diagnostics.h"
#include "game/vek_scene.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

namespace {

constexpr int32_t fallback_slot = 52;
enum Slot : int32_t { slot_back_native = 0, slot_back_canvas = 1, slot_front_native = 2, slot_front_canvas = 3, slot_groups = 4 };

struct LayerFrame {
    int s;        // scale
    Crops k;
    int32_t width, height;  // the picture
    double hx, vy;          // background offsets at the phase
    double group_hx;        // the groups' horizontal offset
    double phase;
};

// The composed picture centred between `wide` empty columns on each side.
int32_t fallback_layer(PictureLayer* layers, int32_t capacity, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    const uint32_t* pixels = vek_compose_picture(&w, &h);
    if (!pixels || capacity < 1) return 0;
    // The composed picture is drawn at scale 1 here, so the margin has to carry the present scale
    // itself: wide 32 at scale 3 gives 96 columns on each side.
    const int32_t margin = vek_active.wide * std::clamp(vek_active.present_scale, 1, 6);
    layers[0] = PictureLayer{pixels, w, h, w, fallback_slot, 0, float(margin), 0.0f, 1.0f, 0, 0, 0, 0};
    *width = w + 2 * margin;
    *height = h;
    return 1;
}

// x and y come in as native pixels and are scaled here, while the clips that callers set
// afterwards are in picture pixels already. The zero clip leaves the layer unclipped.
PictureLayer layer(const LayerFrame& f, const uint32_t* pixels, int32_t w, int32_t h, int32_t stride, int32_t slot,
                   double x, double y) {
    return PictureLayer{pixels, w, h, stride, slot, vek_scene.build, float(x * f.s), float(y * f.s), float(f.s),
                        0, 0, 0, 0};
}

// The native picture above and below the playfield, and the canvas across it.
int32_t background_pass(const LayerFrame& f, PictureLayer* out, bool front) {
    const WideScene& w = vek_scene;
    const VekFrameState& st = vek_state;
    const int wide = vek_active.wide;
    const uint32_t* native = front ? w.front_native.data() : w.back_native.data();
    const int32_t native_slot = front ? slot_front_native : slot_back_native;
    const double native_x = wide - f.k.left, native_y = -f.k.top;
    int32_t n = 0;
    // Without a canvas the native picture alone makes up the pass, unclipped.
    if (!w.canvas_rows) {
        out[n++] = layer(f, native, vek_width, vek_height, vek_width, native_slot, native_x, native_y);
        return n;
    }
    // A playfield top of 40 with 8 rows cropped at scale 3 gives picture row 96.
    const int32_t playfield_top = (st.top - f.k.top) * f.s, playfield_bottom = (st.bottom - f.k.top) * f.s;
    // A band with no rows in the picture is left out (a clip of 0 rows would
    // mean the whole picture).
    if (playfield_top > 0) {
        PictureLayer& l = out[n++] = layer(f, native, vek_width, vek_height, vek_width, native_slot, native_x, native_y);
        l.clip_x = 0, l.clip_y = 0, l.clip_w = f.width, l.clip_h = playfield_top;
    }
    if (playfield_bottom < f.height) {
        PictureLayer& l = out[n++] = layer(f, native, vek_width, vek_height, vek_width, native_slot, native_x, native_y);
        l.clip_x = 0, l.clip_y = playfield_bottom, l.clip_w = f.width, l.clip_h = f.height - playfield_bottom;
    }
    const uint32_t* canvas = front ? w.front_canvas.data() : w.back_canvas.data();
    // The canvas moves with the background offsets while the native bands stay put, so its clip
    // keeps it from sliding over them.
    PictureLayer& l = out[n++] = layer(f, canvas, w.width, w.canvas_rows, w.width,
                                       front ? slot_front_canvas : slot_back_canvas, wide - w.f + f.hx - f.k.left,
                                       w.canvas_top + f.vy - f.k.top);
    l.clip_x = 0, l.clip_y = playfield_top, l.clip_w = f.width, l.clip_h = playfield_bottom - playfield_top;
    return n;
}

PictureLayer group_layer(const LayerFrame& f, int index) {
    const SpriteGroup& g = vek_scene.groups[index];
    // Screen-fixed groups skip the scroll offsets but still take their own glide.
    const double hx = g.screen_fixed ? 0.0 : f.group_hx, vy = g.screen_fixed ? 0.0 : f.vy;
    const GlideOffsets& o = g.offsets;
    const double gx = o.start_x + (o.end_x - o.start_x) * f.phase, gy = o.start_y + (o.end_y - o.start_y) * f.phase;
    return layer(f, g.image, g.x2 - g.x1, g.y2 - g.y1, group_image_width, slot_groups + index,
                 g.x1 + vek_active.wide + hx + gx - f.k.left, g.y1 + vy + gy - f.k.top);
}

// Keeps the wide view's left edge within the rink.
double limited(double offset, const GameValues& v) {
    if (!vek_scene.rink_known) return offset;
    const int wide = vek_active.wide;
    // With wide 64 and camera_x 100 the offset stays between -404 and 36, which keeps the left
    // edge at rink columns 0 to 440.
    return std::clamp(offset, double(v.camera_x - wide - (568 - 2 * wide)), double(v.camera_x - wide));
}

}  // namespace

int32_t vek_wide_layers(PictureLayer* out, int32_t capacity, int scale, int32_t* width, int32_t* height) {
    const WideScene& w = vek_scene;
    if (!w.valid) return 0;
    LayerFrame f{};
    f.s = scale;
    f.k = vek_picture_crops();
    f.width = (vek_width + 2 * vek_active.wide - f.k.left - f.k.right) * scale;
    f.height = (vek_height - f.k.top - f.k.bottom) * scale;
    // The list can need one layer per group and three for each of the two background passes, so
    // capacity must be at least group_count + 6; otherwise nothing is written.
    if (f.width <= 0 || f.height <= 0 || w.group_count + 5 >= capacity) return 0;
    f.phase = vek_state.phase;
    if (w.canvas_rows) {
        double hx0 = 0, vy0 = 0;
        vek_picture_offsets(0.0, &hx0, &vy0);
        vek_picture_offsets(f.phase, &f.hx, &f.vy);
        const int m = vek_active.smooth_margin;
        f.vy = std::clamp(f.vy, double(-m), double(m));
        const GameValues& v = vek_values.current;
        hx0 = limited(hx0, v);
        f.hx = limited(f.hx, v);
        const bool glide = vek_active.char_glide && vek_active.present_rate > 60 && vek_capture.background_available;
        // Without character glide the groups keep the offset of phase 0 for the whole interval,
        // while the background takes that of the current phase.
        f.group_hx = glide ? f.hx : hx0;
    }
    int32_t n = background_pass(f, out, false);
    for (int k = 0; k < w.group_count; ++k)
        if (w.groups[w.draw_list[k]].behind) out[n++] = group_layer(f, w.draw_list[k]);
    // The front pass is there to cover the groups behind it, so it is left out when there are
    // none.
    if (w.behind_groups > 0) n += background_pass(f, out + n, true);
    for (int k = 0; k < w.group_count; ++k)
        if (!w.groups[w.draw_list[k]].behind) out[n++] = group_layer(f, w.draw_list[k]);
    *width = f.width;
    *height = f.height;
    return n;
}

bool vek_prepare_scene() {
    const WideScene& w = vek_scene;
    // Later calls for the same frame and margin stop here, so a scene is logged once per build and
    // not once per presented picture.
    if (w.frame == vek_state.frame && w.margin == vek_active.smooth_margin) return false;
    vek_build_wide_scene();
    PictureLayer layers[max_groups + 6];
    int32_t width = 0, height = 0;
    vek_flicker_log_scene(vek_wide_layers(layers, max_groups + 6, std::clamp(vek_active.present_scale, 1, 6), &width,
                                          &height));
    return true;
}

int32_t vek_get_layers(uint64_t, PictureLayer* layers, int32_t capacity, int32_t* width, int32_t* height) {
    if (!layers || !width || !height || !vek_current_capture()) return 0;
    const bool built = vek_prepare_scene();
    // The comparison needs a view without side columns, which the composed picture does not have.
    // Asking for a fresh build keeps it to one check per scene.
    if (built && vek_layer_check_wanted() && vek_active.wide == 0 && vek_state.phase == 0.0 && vek_state.frame % 60 == 0)
        vek_layer_check();
    int32_t n = vek_wide_layers(layers, capacity, std::clamp(vek_active.present_scale, 1, 6), width, height);
    if (n == 0) n = fallback_layer(layers, capacity, width, height);
    return n;
}
