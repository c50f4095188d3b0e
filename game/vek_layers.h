// The layered picture the window draws: with the wide view, `wide` extra
// native pixels of rink on each side of the console's picture.
#pragma once

#include <cstdint>

#include "runtime/game_hooks.h"

// Builds the frame's scene once (and again when the margin changes),
// logging it to the flicker log; true when it was built now.
bool vek_prepare_scene();
int32_t vek_wide_layers(PictureLayer* out, int32_t capacity, int scale, int32_t* width, int32_t* height);
int32_t vek_get_layers(uint64_t user, PictureLayer* layers, int32_t capacity, int32_t* width, int32_t* height);
