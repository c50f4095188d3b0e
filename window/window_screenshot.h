// Screenshots: the F12 shortcut writes the current picture to the next free
// "cyc_shot_%04d.png" in the current folder, and --present-out writes the
// whole window every N frames.
#pragma once

#include <cstddef>
#include <cstdint>

// The first "cyc_shot_%04d.png" at or after *counter that does not exist
// yet in folder; *counter moves past it. False when the name does not fit.
bool screenshot_next_free_name(const char* folder, int* counter, char* out, size_t capacity);
// Writes the current picture to the next free name; prints "saved %s".
void window_screenshot_shortcut(int* counter);
// The periodic window picture of --present-out, when due at this loop count.
void window_present_out_step(int64_t loop_count);
