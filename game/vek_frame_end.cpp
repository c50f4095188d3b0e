/*
 * Runs once after each emulated frame and turns the machine's per-line scroll records and OAM into
 * the state the picture code uses. Control goes from finding the playfield to the scroll change,
 * then to the cameras, flash and glide, which all take that change as input. Game values and
 * objects are read next, an in-between scene is prepared if wanted, and the logs come last. Most
 * results land in the shared vek_state, so the order of steps in vek_frame_end matters.
 */
#include "game/vek_frame_end.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/vek_capture.h"
#include "game/vek_flash.h"
#include "game/vek_game_values.h"
#include "game/vek_glide.h"
#include "game/vek_hooks.h"
#include "game/vek_layer_diagnostics.h"
#include "game/vek_layers.h"
#include "game/vek_logs.h"
#include "game/vek_machine.h"
#include "game/vek_objects.h"
#include "game/vek_rink.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

CameraSmoother vek_camera;
VerticalFilter vek_vfilter;
VekFrameState vek_state;

namespace {

constexpr uint8_t mask_background = 0x08;
constexpr int min_playfield_lines = 64;

bool continues(const VekMachine& m, int line) {
    const int above = line - 1;
    // A line belongs to the run if it has the same horizontal scroll and its vertical scroll is
    // one further, modulo 480, so 479 followed by 0 still continues.
    return (m.line_mask(above) & mask_background) && m.line_scroll_x(above) == m.line_scroll_x(line) &&
           (m.line_scroll_y(above) + 1) % 480 == m.line_scroll_y(line) % 480;
}

void track_scroll(const Playfield& p) {
    VekFrameState& s = vek_state;
    s.top = p.top;
    s.bottom = p.bottom;
    if (p.top < 0) {
        // -1 marks the previous scroll as unknown, so the first frame with a playfield again
        // reports no movement instead of a jump.
        s.prev_sx = s.prev_sy = -1;
        s.dx = s.dy = 0;
        return;
    }
    s.sx = p.sx;
    s.sy = p.sy;
    s.dx = s.prev_sx >= 0 ? vek_wrap_dx(p.sx - s.prev_sx) : 0;
    s.dy = s.prev_sy >= 0 ? vek_wrap_dy(p.sy - s.prev_sy) : 0;
    s.prev_sx = p.sx;
    s.prev_sy = p.sy;
}

void step_cameras() {
    VekFrameState& s = vek_state;
    const bool playfield = s.top >= 0;
    // A change beyond 16 pixels is treated as a cut: the smoother is cleared and follows again
    // from the next frame.
    if (vek_active.smooth && vek_camera.valid && s.dx >= -16 && s.dx <= 16) {
        // With the wide view the camera aims at the game's own camera kept
        // inside the rink, so the wide picture never shows past its ends.
        const GameValues& v = vek_values.next;
        // vek_read_game_values has not run yet in this frame, so next still holds the values read
        // at the previous frame end. Moving that call ahead of this step would change which frame
        // the aim uses.
        const bool aim = vek_active.wide > 0 && vek_values_show_rink(v);
        double target = 0;
        if (aim) {
            // The smoother counts accumulated scroll, not rink coordinates, and offset converts
            // between them. With accumulated 100, dx 4 and camera_x 20 it is -84; for wide 64 the
            // wanted camera is 64, so the target becomes 148.
            const double offset = v.camera_x - (vek_camera.accumulated + s.dx);
            const double wanted = std::min(std::max(v.camera_x, vek_active.wide), 568 - vek_active.wide);
            target = wanted - offset;
        }
        s.shift_x = vek_camera_step(vek_camera, s.dx, vek_active.smooth, aim, target);
    } else {
        vek_camera_clear(vek_camera);
        vek_camera.valid = playfield;
        s.shift_x = 0;
    }
    s.shift_y = vek_vfilter_step(vek_vfilter, playfield, s.dy);
}

void write_scroll_log(const VekMachine& m, const uint8_t* oam) {
    FILE* log = vek_logs.scroll;
    if (!log) return;
    const VekFrameState& s = vek_state;
    int sprites = 0, busiest = 0;
    for (int e = 0; e < 64; ++e) sprites += oam[4 * e] < 239;
    for (int line = 0; line < 240; ++line) {
        const int h = m.line_sprite16(line) ? 16 : 8;
        int covering = 0;
        for (int e = 0; e < 64; ++e) {
            const int y = oam[4 * e];
            // OAM holds the line above the sprite's first line, hence y + 1.
            covering += y < 239 && line - (y + 1) >= 0 && line - (y + 1) < h;
        }
        busiest = std::max(busiest, covering);
    }
    if (s.top < 0)
        std::fprintf(log, "%6ld  off  %3d  %3d\n", long(s.log_frame), sprites, busiest);
    else
        std::fprintf(log, "%6ld  %4d  %+3d  %4d  %+3d  %3d  %3d  %3d  %3d  %+2d  %+2d  %2d  %2d\n", long(s.log_frame),
                     s.sx, s.dx, s.sy, s.dy, s.top, s.bottom, sprites, busiest, s.shift_x, s.shift_y, s.flashing,
                     s.gliding);
    std::fflush(log);
}

void write_oam_log(const uint8_t* oam) {
    FILE* log = vek_logs.oam;
    if (!log) return;
    std::fprintf(log, "%ld", long(vek_state.log_frame));
    for (int e = 0; e < 64; ++e)
        std::fprintf(log, " %02x%02x%02x%02x", oam[4 * e], oam[4 * e + 1], oam[4 * e + 2], oam[4 * e + 3]);
    std::fputc('\n', log);
}

// Recording the background layer costs the PPU work on every dot, and only
// a composed picture reads it: a run the machine says composes none leaves
// it off, unless in-between pictures are prepared at every frame end.
bool background_wanted(const VekMachine& m) {
    // A machine without the pictures_composed callback counts as composing pictures.
    return !m.pictures_composed || m.pictures_composed() || vek_active.present_rate > 60;
}

void write_ram_log(const VekMachine& m) {
    const uint8_t* ram = m.cpu_ram ? m.cpu_ram() : nullptr;
    // Raw 2048-byte blocks without a frame number; a frame without RAM adds no block.
    if (vek_logs.ram && ram) std::fwrite(ram, 1, 2048, vek_logs.ram);
}

}  // namespace

int vek_wrap_dx(int change) {
    int d = ((change % 256) + 256) % 256;
    // A scroll from 250 to 6 is a change of -244, which becomes 12. Exactly half a turn comes out
    // as 128 in both directions.
    return d > 128 ? d - 256 : d;
}

int vek_wrap_dy(int change) {
    int d = ((change % 480) + 480) % 480;
    // Half a turn comes out as -240 here, unlike in vek_wrap_dx.
    return d >= 240 ? d - 480 : d;
}

Playfield vek_find_playfield(int scroll_line) {
    // The machine must be set before this is called; vek_frame_end checks it first.
    const VekMachine& m = *vek_machine();
    const int line = std::clamp(scroll_line, 1, 238);
    Playfield p = {-1, -1, 0, 0};
    if (!(m.line_mask(line) & mask_background)) return p;
    int top = line;
    while (top > 0 && continues(m, top)) --top;
    int bottom = line + 1;
    while (bottom < 240 && continues(m, bottom)) ++bottom;
    if (bottom - top < min_playfield_lines) return p;
    p.top = top;
    p.bottom = bottom;
    p.sx = int(m.line_scroll_x(line) & 511);
    p.sy = ((int(m.line_scroll_y(line)) - line + top) % 480 + 480) % 480;
    return p;
}

void vek_picture_offsets(double phase, double* hx, double* vy) {
    *hx = *vy = 0;
    if (!vek_active.smooth || vek_state.top < 0) return;
    if (vek_camera.valid) *hx = vek_camera_offset(vek_camera, phase, vek_active.present_rate > 60);
    *vy = vek_vfilter_offset(vek_vfilter, phase);
}

void vek_set_subframe_phase(uint64_t, double phase) { vek_state.phase = std::clamp(phase, 0.0, 1.0); }

void vek_frame_end(uint64_t) {
    const VekMachine* machine = vek_machine();
    if (!machine) return;
    const VekMachine& m = *machine;
    VekFrameState& s = vek_state;
    // The logs use the number before the increment; everything after this line that reads frame
    // sees the new one.
    s.log_frame = s.frame++;
    s.phase = 0;
    vek_set_present_rate_slot(uint32_t(vek_active.present_rate));
    if (!s.background_enabled && m.background_enable && background_wanted(m)) {
        m.background_enable(true);
        s.background_enabled = true;
    }
    track_scroll(vek_find_playfield(vek_active.scroll_line));
    step_cameras();

    uint8_t oam[256];
    const uint8_t* live_oam = m.oam ? m.oam() : nullptr;
    // A private copy gives all steps and logs the same bytes. Filled with 0xFF, every sprite has y
    // 255 and counts as hidden.
    if (live_oam) std::memcpy(oam, live_oam, sizeof oam);
    else std::memset(oam, 0xFF, sizeof oam);
    const bool sprite16 = m.line_sprite16(120) != 0;
    s.flashing = vek_flash_step(oam, sprite16, s.dx, s.dy);
    if (s.top >= 0) {
        s.gliding = vek_sprite_glide_step(oam, sprite16, s.dx, s.dy, vek_active.char_glide);
    } else {
        vek_sprite_glide = SpriteGlide{};
        s.gliding = 0;
    }
    // Moves the last read into current before the scene is prepared below.
    vek_read_game_values();
    vek_read_objects();
    vek_objects_step(vek_active.char_glide);
    // In-between pictures then only compose what is prepared here.
    if (vek_active.present_rate > 60 && vek_postprocess_frame()) vek_prepare_scene();

    write_ram_log(m);
    // Runs only when the capture carries the number of the frame just finished.
    if (vek_active.present_rate > 60 && vek_capture.frame == s.frame) {
        vek_wide_shot_step();
        vek_motion_trace_step();
    }
    write_oam_log(oam);
    // Written after the flash and glide steps because its line includes their counts.
    write_scroll_log(m, oam);
}
