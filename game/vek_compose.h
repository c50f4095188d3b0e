// The normal (non-wide) picture: the frame's capture at an integer scale
// with the edge crop, moved by the smooth camera and with gliding sprites.
#pragma once

#include <cstdint>

struct Crops {
    int top, bottom, left, right;
};
// The active crops; top and bottom grow by the margin while the smooth
// camera is on (room for the vertical filter's shift).
Crops vek_picture_crops();

const uint32_t* vek_compose_picture(int32_t* width, int32_t* height);
const uint32_t* vek_get_picture(uint64_t user, int32_t* width, int32_t* height);
