// The step after every emulated frame: the playfield and the scroll change,
// the smooth camera and the vertical filter, the flash state, the glide of
// sprite groups, the game's values, and the frame's diagnostics lines.
#pragma once

#include <cstdint>

#include "game/vek_camera.h"

extern CameraSmoother vek_camera;
extern VerticalFilter vek_vfilter;

void vek_frame_end(uint64_t user);
void vek_set_subframe_phase(uint64_t user, double phase);

struct Playfield {
    int top, bottom;  // -1 each when none
    int sx, sy;
};
// The run of continuously scrolled lines around line scroll_line.
Playfield vek_find_playfield(int scroll_line);
// Scroll changes with the wrap removed: -128..128 (a jump of 256 is 0) and
// -240..239.
int vek_wrap_dx(int change);
int vek_wrap_dy(int change);

// The picture's camera offsets (native px) at the phase; both 0 without the
// smooth camera or a playfield.
void vek_picture_offsets(double phase, double* hx, double* vy);
