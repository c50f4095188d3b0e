// launcher-window.ini: the launcher window's size between runs, in logical
// UI units, kept beside the host's config file.
#pragma once

#include <cstddef>

constexpr int launcher_window_default_width = 1100;
constexpr int launcher_window_default_height = 880;
constexpr int launcher_window_min_side = 200;
constexpr int launcher_window_max_side = 16384;

struct LauncherWindowSize {
    int width;
    int height;
};

// The file's path in the directory of config_path (up to its last '/' or
// '\\'), or bare in the working directory; false without a config path or
// when the path would not fit 1024 bytes.
bool launcher_window_ini_path(const char* config_path, char* out, size_t out_size);
// The stored size, or 1100 x 880 when either dimension is missing or bad.
LauncherWindowSize launcher_window_ini_read(const char* path);
// The size in the file's three lines, through the atomic file write; false
// when a side lies outside 200..16384 or the write fails.
bool launcher_window_ini_write(const char* path, LauncherWindowSize size);
bool launcher_window_side_valid(int side);
