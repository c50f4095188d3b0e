// Blends each frame with the one before it (the "Frame blending" display
// setting), in place on 32-bit pixels of any byte order.
#pragma once

#include <cstdint>

struct PuiFrameBlender {
    uint32_t* stored;    // the previous input frame, packed rows
    uint64_t capacity;   // pixels the store holds; only grows
    int32_t width;
    int32_t height;
    uint32_t has_frame;  // the store holds a frame of this size
};

PuiFrameBlender* pui_frame_blender_create();
void pui_frame_blender_destroy(PuiFrameBlender* blender);
void pui_frame_blender_reset(PuiFrameBlender* blender);
// 1 when the frame became the average of itself and the previous input
// frame (which the store then replaces); 0 for the first frame of a size.
int pui_frame_blender_process(PuiFrameBlender* blender, uint32_t* pixels, int width, int height, int pitch);
// 1 when the frame was blended with the store, which stays as it was.
int pui_frame_blender_apply(PuiFrameBlender* blender, uint32_t* pixels, int width, int height, int pitch);
