// What the module remembers between frames: the frame counter, the
// sub-frame phase, the playfield and scroll change of the last frame end,
// and the reset that forgets all tracking (power-on, state load, a change
// of the smooth camera).
#pragma once

#include <cstdint>

struct VekFrameState {
    int64_t frame = 0;      // module frame counter, 0 at start
    int64_t log_frame = 0;  // the number the last finished frame had
    double phase = 0;       // 0 up to 1 across the interval to the next frame
    bool background_enabled = false;
    int top = -1, bottom = -1;  // playfield lines, -1 when none
    int sx = 0, sy = 0;         // scroll of the playfield
    int prev_sx = -1, prev_sy = -1;  // -1 = none
    int dx = 0, dy = 0;              // this frame's scroll change
    int shift_x = 0, shift_y = 0;    // the cameras' shifts of this frame (logs)
    int flashing = 0, gliding = 0;
};
extern VekFrameState vek_state;

void vek_reset_tracking();
// The next picture request rebuilds the frame's capture.
void vek_mark_stale();
