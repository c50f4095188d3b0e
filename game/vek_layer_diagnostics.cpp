/*
 * Checks and records the layered picture without a window. A software painter turns a layer list
 * back into pixels, either to compare them with the composed picture or to write shots of the wide
 * view; a third diagnostic logs object positions across the frame interval. All three bring the
 * scene up to date through vek_prepare_scene before reading it. The painter copies pixels one to
 * one, so its layers are requested at scale 1.
 */
#include "game/vek_layer_diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/vek_compose.h"
#include "game/vek_frame_end.h"
#include "game/vek_game_values.h"
#include "game/vek_layers.h"
#include "game/vek_objects.h"
#include "game/vek_scene.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"
#include "records/output_file.h"
#include "video_audio/png_writer.h"

namespace {

// Limits the PNG sets of a run, so that a lasting difference does not fill the disk; the messages
// go on.
constexpr int max_diff_sets = 5;
// In pixels, width times height: a picture 240 rows high is written up to 512 columns wide.
constexpr int64_t largest_shot = 122880;
constexpr uint32_t magenta = 0xFFFF00FFu;

struct {
    long checks, differing;
    int sets_written;
} check_counts;

bool starts_with_one(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '1';
}

int64_t shot_interval() {
    static const int64_t interval = [] {
        const char* value = std::getenv("VEK_WIDE_SHOT");
        // Unset, not a number, 0 and negative values all give 0, which turns the shots off; 1
        // means every 300 frames, and 2 or more is the interval itself.
        const long n = value ? std::strtol(value, nullptr, 10) : 0;
        return n == 1 ? 300 : n >= 2 ? n : 0;
    }();
    return interval;
}

FILE* motion_trace() {
    static FILE* file = output_open_env_log("VEK_MOTION_TRACE");
    return file;
}

int32_t layers_at_scale_one(PictureLayer* layers, int32_t capacity, int32_t* width, int32_t* height) {
    vek_prepare_scene();
    return vek_wide_layers(layers, capacity, 1, width, height);
}

void write_png(const char* name, const std::vector<uint32_t>& pixels, int width, int height) {
    png_write_file(name, pixels.data(), width, height);
}

}  // namespace

std::vector<uint32_t> vek_paint_layers(const PictureLayer* layers, int32_t count, int32_t width, int32_t height) {
    std::vector<uint32_t> picture(size_t(width) * size_t(height), 0xFF000000u);
    for (int32_t n = 0; n < count; ++n) {
        const PictureLayer& l = layers[n];
        const int x0 = int(std::lround(l.x)), y0 = int(std::lround(l.y));
        const bool whole = l.clip_w <= 0 || l.clip_h <= 0;
        // The clip is cut to the picture, so the writes below stay inside it: clip_x -8 with
        // clip_w 20 leaves columns 0 to 11.
        const int cx0 = whole ? 0 : std::max(l.clip_x, 0), cy0 = whole ? 0 : std::max(l.clip_y, 0);
        const int cx1 = whole ? width : std::min(l.clip_x + l.clip_w, width);
        const int cy1 = whole ? height : std::min(l.clip_y + l.clip_h, height);
        for (int y = 0; y < l.height; ++y) {
            const int py = y0 + y;
            if (py < cy0 || py >= cy1) continue;
            for (int x = 0; x < l.width; ++x) {
                const int px = x0 + x;
                const uint32_t pixel = l.pixels[size_t(y) * l.stride + x];
                if (px >= cx0 && px < cx1 && (pixel >> 24)) picture[size_t(py) * width + px] = pixel | 0xFF000000u;
            }
        }
    }
    return picture;
}

bool vek_layer_check_wanted() {
    static const bool wanted = starts_with_one("VEK_LAYER_CHECK");
    return wanted;
}

void vek_layer_check() {
    PictureLayer layers[max_groups + 6];
    int32_t width = 0, height = 0;
    const int32_t count = layers_at_scale_one(layers, max_groups + 6, &width, &height);
    // The layers were made at scale 1, so the composed picture is requested at scale 1 too. The
    // setting is shared, so it is put back before any return.
    const int32_t saved_scale = vek_active.present_scale;
    vek_active.present_scale = 1;
    int32_t cw = 0, ch = 0;
    const uint32_t* composed = vek_compose_picture(&cw, &ch);
    vek_active.present_scale = saved_scale;
    const long frame = long(vek_state.frame);
    // Pictures of unequal size cannot be compared index by index; such a check ends here and is
    // not counted.
    if (!count || !composed || cw != width || ch != height) {
        std::fprintf(stderr, "[vek layers] check frame %ld: no comparison (layers %d, %dx%d vs %dx%d)\n", frame, count,
                     width, height, cw, ch);
        return;
    }
    const std::vector<uint32_t> ours = vek_paint_layers(layers, count, width, height);
    const std::vector<uint32_t> real(composed, composed + size_t(width) * height);
    std::vector<uint32_t> diff(real.size());
    int differing = 0;
    for (size_t i = 0; i < real.size(); ++i) {
        // Alpha is left out of the comparison. An equal pixel keeps the low six bits of each
        // colour, so 0xFFC0FF20 becomes 0xFF003F20 and cannot be mistaken for the magenta that
        // marks a difference.
        const bool same = ((real[i] ^ ours[i]) & 0xFFFFFF) == 0;
        diff[i] = same ? (real[i] & 0xFF3F3F3Fu) : magenta;
        differing += !same;
    }
    ++check_counts.checks;
    if (differing) {
        ++check_counts.differing;
        double hx = 0, vy = 0;
        vek_picture_offsets(0.0, &hx, &vy);
        std::fprintf(stderr, "[vek layers] check frame %ld: %d px differ (%d layers, %d groups, camera %.2f, phase %.2f)\n",
                     frame, differing, count, vek_scene.group_count, hx, vek_state.phase);
        if (check_counts.sets_written < max_diff_sets) {
            ++check_counts.sets_written;
            char name[64];
            std::snprintf(name, sizeof name, "layer_check_%ld_real.png", frame);
            write_png(name, real, width, height);
            std::snprintf(name, sizeof name, "layer_check_%ld_ours.png", frame);
            write_png(name, ours, width, height);
            std::snprintf(name, sizeof name, "layer_check_%ld_diff.png", frame);
            write_png(name, diff, width, height);
        }
    } else if (check_counts.checks % 10 == 0) {
        std::fprintf(stderr, "[vek layers] %ld checks, %ld with differences\n", check_counts.checks,
                     check_counts.differing);
    }
}

void vek_wide_shot_step() {
    const int64_t interval = shot_interval();
    if (!interval || vek_state.frame % interval != 0) return;
    PictureLayer layers[max_groups + 6];
    int32_t width = 0, height = 0;
    const int32_t count = layers_at_scale_one(layers, max_groups + 6, &width, &height);
    if (!count || int64_t(width) * height > largest_shot) return;
    char name[64];
    std::snprintf(name, sizeof name, "wide_%05ld.png", long(vek_state.frame));
    write_png(name, vek_paint_layers(layers, count, width, height), width, height);
    std::fprintf(stderr, "[vek wide] shot %ld mode %d: %d OAM sprites not claimed by an object\n", long(vek_state.frame),
                 vek_values.current.mode, vek_scene.unclaimed);
}

// Writes four lines per frame, one per phase: frame, phase, mode, the rink column at the view's
// left edge, then the rink position of each group tied to an object. Groups with a negative object
// number have no entry in the object table and are skipped.
void vek_motion_trace_step() {
    FILE* trace = motion_trace();
    if (!trace) return;
    vek_prepare_scene();
    const GameValues& v = vek_values.current;
    const int wide = vek_active.wide;
    for (double phase : {0.0, 0.25, 0.5, 0.75}) {
        vek_state.phase = phase;
        double hx = 0, vy = 0;
        vek_picture_offsets(phase, &hx, &vy);
        if (vek_scene.rink_known)
            hx = std::clamp(hx, double(v.camera_x - wide - (568 - 2 * wide)), double(v.camera_x - wide));
        // With the rink known, the clamp above keeps the last value between 0 and 568 - 2 * wide;
        // at wide 32 that is 0 to 504.
        std::fprintf(trace, "%ld %.2f %d %.3f", long(vek_state.frame), phase, v.mode, v.camera_x - wide - hx);
        for (int k = 0; k < vek_scene.group_count; ++k) {
            const SpriteGroup& g = vek_scene.groups[k];
            if (g.object < 0) continue;
            const GameObject& o = vek_objects.current.objects[g.object];
            const GlideOffsets& off = g.offsets;
            // A straight line between the glide's ends: world_x 300 with start_x -4 and end_x 0
            // gives 297 at phase 0.25.
            std::fprintf(trace, " %d:%.3f,%.3f", g.object, o.world_x + off.start_x + (off.end_x - off.start_x) * phase,
                         o.world_y + off.start_y + (off.end_y - off.start_y) * phase);
        }
        std::fputc('\n', trace);
    }
    // The loop changed the shared phase. It is left at 0, not at its earlier value, so the step
    // belongs where a new interval begins.
    vek_state.phase = 0;
}
