// Presentation pictures of a headless run (--present-out): what the player
// would see, the game module's own picture included, as PNG files.
#pragma once

#include <cstdint>

// The game's picture when it offers one (sides 1..8192), else the presented
// frame; numbered adds "_%05ld" with the frame index. False, after a message
// on standard error, when the picture could not be written.
bool present_out_write(const char* path, int64_t frame_index, uint64_t time_ms, bool numbered);

struct RuntimeOptions;

// Whether a run with these options composes the game's pictures: a window
// does, and so does a headless run that writes them (--present-out); one
// that saves states keeps the game's background layer in them for the run
// that loads them.
bool run_composes_pictures(const RuntimeOptions& options);
