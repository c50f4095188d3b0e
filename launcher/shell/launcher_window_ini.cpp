/*
 * Turns a window size into two key=value lines and back. The reader starts both sides at 0,
 * meaning not set, passes each matching line to read_dimension, and uses the stored size only when
 * both sides were filled. The writer accepts the same range as the reader, so a size it has
 * written reads back unchanged.
 */
#include "launcher/shell/launcher_window_ini.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/atomic_file.h"

namespace {

constexpr size_t path_limit = 1024;
const char file_name[] = "launcher-window.ini";

// The value after the key when it is a whole decimal number in range;
// out-of-range (overflow) clears the dimension, anything else leaves it.
void read_dimension(const char* text, int& dimension) {
    // strtol sets errno on overflow but never clears it, so an older ERANGE would be mistaken for
    // this call's.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return;
    if (errno == ERANGE) {
        dimension = 0;
        return;
    }
    // Allows the line end that fgets keeps, but rejects a value such as "1100px".
    for (const char* c = end; *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return;
    // A later bad line leaves an earlier good one standing: 1100 followed by 99999 stays 1100.
    if (value < launcher_window_min_side || value > launcher_window_max_side) return;
    dimension = int(value);
}

}  // namespace

bool launcher_window_side_valid(int side) {
    return side >= launcher_window_min_side && side <= launcher_window_max_side;
}

bool launcher_window_ini_path(const char* config_path, char* out, size_t out_size) {
    if (!config_path || !*config_path || !out || out_size == 0) return false;
    const char* slash = std::strrchr(config_path, '/');
    const char* backslash = std::strrchr(config_path, '\\');
    // The later separator wins, so mixed paths work: "C:\games/cfg.ini" keeps its first 9
    // characters, separator included.
    const char* separator = slash > backslash ? slash : backslash;
    const size_t folder = separator ? size_t(separator - config_path) + 1 : 0;
    // The name's size counts its terminator, 20 bytes in all, so a folder part of up to 1004 fits
    // the limit.
    if (folder + sizeof file_name > path_limit || folder + sizeof file_name > out_size) return false;
    std::memcpy(out, config_path, folder);
    std::memcpy(out + folder, file_name, sizeof file_name);
    return true;
}

LauncherWindowSize launcher_window_ini_read(const char* path) {
    const LauncherWindowSize fallback = {launcher_window_default_width, launcher_window_default_height};
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return fallback;
    int width = 0, height = 0;
    char line[256];
    static const char width_key[] = "logical_width=";
    static const char height_key[] = "logical_height=";
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, width_key, sizeof width_key - 1) == 0)
            read_dimension(line + sizeof width_key - 1, width);
        else if (std::strncmp(line, height_key, sizeof height_key - 1) == 0)
            read_dimension(line + sizeof height_key - 1, height);
    }
    std::fclose(file);
    if (width == 0 || height == 0) return fallback;
    return {width, height};
}

bool launcher_window_ini_write(const char* path, LauncherWindowSize size) {
    if (!path || !*path || !launcher_window_side_valid(size.width) || !launcher_window_side_valid(size.height))
        return false;
    char text[128];
    const int length = std::snprintf(text, sizeof text,
                                     "# Launcher dimensions in logical UI units.\nlogical_width=%d\nlogical_height=%d\n",
                                     size.width, size.height);
    return atomic_write_file(path, text, size_t(length));
}
