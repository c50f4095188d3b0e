/*
 * Two separate filters for picture movement, each working on a struct that the caller keeps
 * between frames. The camera step sums the scroll changes, averages recent targets and lets a
 * spring chase that average; its result is the distance from the spring to the raw scroll. The
 * vertical filter follows small vertical steps in a similar way, then subtracts its own mean lag.
 * Each step advances its state by one frame and leaves behind what the offset functions need for
 * pictures between frames.
 */
#include "game/vek_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double spring_frames[3] = {3.0, 3.0, 4.0};
constexpr int average_window[3] = {8, 12, 12};
// The smoothed camera never trails the game's by more than this.
constexpr double leash = 96.0;

}  // namespace

void vek_camera_clear(CameraSmoother& camera) { camera = CameraSmoother{}; }

int vek_camera_step(CameraSmoother& camera, int dx, int level, bool has_target, double game_target) {
    level = std::clamp(level, 1, 3) - 1;
    camera.accumulated += dx;
    const double target = has_target ? game_target : camera.accumulated;
    camera.targets[camera.next_target] = target;
    camera.next_target = (camera.next_target + 1) % 16;
    camera.target_count = std::min(camera.target_count + 1, 16);
    // The window grows with the history, so the first step after a clear averages one target and n
    // is at least 1. next_target is the next slot to write, so i = 1 reads the newest entry.
    const int n = std::min(camera.target_count, average_window[level]);
    double sum = 0;
    for (int i = 1; i <= n; ++i) sum += camera.targets[(camera.next_target - i + 16) % 16];
    const double average = sum / n;

    const double w = 1.0 / spring_frames[level];
    camera.positions[0] = camera.position;
    for (int k = 1; k <= 8; ++k) {
        // Critically damped spring in eight steps of 1/8 frame; the velocity is updated first and
        // the position uses the new value.
        camera.velocity += ((average - camera.position) * w * w - 2.0 * w * camera.velocity) * 0.125;
        camera.position += camera.velocity * 0.125;
        camera.positions[k] = camera.position;
    }
    const double d = camera.accumulated - camera.position;
    // A gap of 100 gives a pull of 4 and leaves 96. All nine points move along, so the last one
    // still equals the position.
    const double pull = d > leash ? d - leash : d < -leash ? d + leash : 0.0;
    if (pull != 0.0) {
        camera.position += pull;
        for (double& p : camera.positions) p += pull;
    }
    return int(std::lround(camera.accumulated - camera.position));
}

double vek_camera_offset(const CameraSmoother& camera, double phase, bool in_between) {
    if (!in_between) return camera.accumulated - camera.positions[8];
    // Phase 0.3 gives 2.4: 40 percent of the way from point 2 to point 3. Phase 1 is held to k = 7
    // and reaches point 8.
    const int k = std::clamp(int(8.0 * phase), 0, 7);
    const double at = camera.positions[k] + (camera.positions[k + 1] - camera.positions[k]) * (8.0 * phase - k);
    // The leash holds at the frame end; a picture between frames must not
    // show the spring further behind than that.
    return std::clamp(camera.accumulated - at, -leash, leash);
}

void vek_vfilter_configure(VerticalFilter& filter, int margin, bool limit_switch) {
    filter.margin = std::clamp(margin, 1, 12);
    filter.limit_switch = limit_switch;
    // Largest change of velocity per frame: margin 3 gives 2.25 / 6 = 0.375; 1e9 is in effect no
    // limit.
    filter.limit = limit_switch ? 2.25 / (2.0 * filter.margin) : 1e9;
}

void vek_vfilter_reset(VerticalFilter& filter) {
    const int32_t margin = filter.margin ? filter.margin : 3;
    const uint8_t limit_switch = filter.limit_switch;
    const double limit = filter.limit;
    filter = VerticalFilter{};
    filter.margin = margin;
    filter.limit_switch = limit_switch;
    filter.limit = limit;
}

int vek_vfilter_step(VerticalFilter& f, bool valid, int dy) {
    const int m = f.margin ? f.margin : 3;
    // A jump of more than 16 is not eased: the history is dropped, and filtering resumes with the
    // next valid step.
    if (!valid || !f.active || std::abs(dy) > 16) {
        vek_vfilter_reset(f);
        f.active = valid;
        f.shift = 0;
        return 0;
    }
    f.target += dy;
    if (dy == 0) {
        ++f.still_frames;
    } else {
        const bool resumed = f.still_frames > 7;
        f.still_frames = 0;
        if (resumed) {  // movement after a pause: restart the averaging window
            // Eight made-up moves of dy / 2 sum to 4 * dy, so with the real move added below the
            // first average is 5/9 of dy rather than all of it.
            for (int i = 0; i < 8; ++i) {
                f.moves[i] = dy / 2.0;
                f.shifts[i] = 0;
            }
            for (int i = 8; i < 24; ++i) f.moves[i] = f.shifts[i] = 0;
            f.move_sum = 4.0 * dy;
            f.shift_sum = 0;
            f.smoothed = f.target - dy;
            f.velocity = f.limit_switch ? 0.0 : dy / 2.0;
            f.window = 8;
            f.ring_index = 8;
        }
    }
    // Until the window is full, ring_index equals window and the slot holds nothing to subtract;
    // after that it holds the oldest entry, which must leave both sums before it is overwritten.
    if (f.window == 24) {
        f.move_sum -= f.moves[f.ring_index];
        f.shift_sum -= f.shifts[f.ring_index];
    } else {
        ++f.window;
    }
    f.moves[f.ring_index] = dy;
    f.move_sum += dy;
    const double average = f.move_sum / f.window;
    f.velocity += std::clamp(average - f.velocity, -f.limit, f.limit);
    f.smoothed += f.velocity;

    const double t = std::max(2.0 * m, 6.0);
    if (f.velocity > 0.01) f.smoothed = std::min(f.smoothed, f.target);
    else if (f.velocity < -0.01) f.smoothed = std::max(f.smoothed, f.target);
    else f.smoothed += std::clamp(f.target - f.smoothed, -1.0, 1.0);
    f.smoothed = std::clamp(f.smoothed, f.target - t, f.target + t);

    const double d = f.target - f.smoothed;
    f.shifts[f.ring_index] = d;
    f.shift_sum += d;
    f.ring_index = (f.ring_index + 1) % 24;
    // Subtracting the mean lag lets a constant lag fade to no shift: 4 in every slot of the window
    // gives 0.
    f.unrounded_shift = d - f.shift_sum / f.window;
    const long rounded = std::lround(f.unrounded_shift);
    f.over_margin = rounded < -m || rounded > m;
    f.shift = int32_t(std::clamp<long>(rounded, -m, m));
    if (f.still_frames > 2) {
        // At rest the predicted step stops at the target, so an in-between picture does not run
        // past it.
        if (f.velocity > 0.01) f.expected_step = std::min(f.target, f.smoothed + f.velocity) - f.smoothed;
        else if (f.velocity < -0.01) f.expected_step = std::max(f.target, f.smoothed + f.velocity) - f.smoothed;
        else f.expected_step = std::clamp(d, -1.0, 1.0);
    } else {
        f.expected_step = f.velocity;
    }
    return f.shift;
}

double vek_vfilter_offset(const VerticalFilter& f, double phase) {
    const double m = f.margin ? f.margin : 3;
    return std::clamp(f.unrounded_shift - phase * f.expected_step, -m, m);
}
