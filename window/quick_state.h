// The quick-state file and the window's callbacks that load and save
// machine states: the path beside config.ini's saves folder (or the user's
// data folder), and quick save and load with their timed messages.
#pragma once

#include <cstddef>
#include <cstdint>

// "<saves folder>/<ROM stem>.cycstate" (".state" for a disk program);
// false when no saves folder can be made.
bool window_quick_state_path(char* out, size_t capacity);
bool window_quick_save();
bool window_quick_load();

void window_host_quit();
int64_t window_host_frame();
uint64_t window_host_clock_ms();
bool window_host_states_allowed();
