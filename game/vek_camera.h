// The smooth camera: the game's horizontal scroll follows a 16-frame moving
// target through a critically damped spring, evaluated at 9 points across
// the frame interval for in-between pictures; and the vertical filter that
// eases the game's vertical steps within a small margin.
#pragma once

#include <cstdint>

struct CameraSmoother {
    uint8_t valid;       // history valid
    double accumulated;  // the game's scroll with wraps removed
    double position, velocity;
    double targets[16];
    int target_count, next_target;
    double positions[9];  // at 0/8 .. 8/8 of the interval to the next frame end
};

struct VerticalFilter {
    int32_t margin;  // 1..12
    uint8_t limit_switch;
    double limit;
    uint8_t active;
    int window;      // 0..24
    int ring_index;  // 0..23
    int still_frames;
    double target, smoothed, velocity;
    double moves[24], move_sum;
    double shifts[24], shift_sum;
    int32_t shift;
    double unrounded_shift;
    double expected_step;
    uint8_t over_margin;
};

void vek_camera_clear(CameraSmoother& camera);
// One frame's step with scroll change dx toward target; level 1..3.
// Returns the frame's horizontal shift (rounded).
int vek_camera_step(CameraSmoother& camera, int dx, int level, bool has_target, double game_target);
// The picture's horizontal offset at phase f (0..1); in_between selects the
// interpolated positions, else the frame-end one.
double vek_camera_offset(const CameraSmoother& camera, double phase, bool in_between);

void vek_vfilter_configure(VerticalFilter& filter, int margin, bool limit_switch);
void vek_vfilter_reset(VerticalFilter& filter);
int vek_vfilter_step(VerticalFilter& filter, bool valid, int dy);
double vek_vfilter_offset(const VerticalFilter& filter, double phase);
