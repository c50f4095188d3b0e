// Diagnostics of the layered picture, switched on by environment variables
// read once: VEK_LAYER_CHECK (compare the layers with the composed picture),
// VEK_WIDE_SHOT (write the wide picture every N frames) and
// VEK_MOTION_TRACE (positions across the frame interval, to a file).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/game_hooks.h"

// Paints layers in order onto an opaque black width x height picture,
// copying every pixel whose alpha is not 0 within each layer's clip.
std::vector<uint32_t> vek_paint_layers(const PictureLayer* layers, int32_t count, int32_t width, int32_t height);

bool vek_layer_check_wanted();
void vek_layer_check();
// At frame ends while in-between pictures are presented.
void vek_wide_shot_step();
void vek_motion_trace_step();
