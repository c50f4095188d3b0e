/*
 * Builds a numbered file name by splitting the path at its extension and printing stem, frame
 * number and extension into the caller's buffer.
 */
#include "runtime/output_paths.h"

#include <cstdio>
#include <cstring>

bool numbered_output_path(char* out, size_t capacity, const char* path, int64_t frame) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* name = slash > backslash ? slash : backslash;
    const char* dot = std::strrchr(path, '.');
    // In shots.d/pic the last dot lies before the last slash, so it belongs to the folder and
    // frame 7 becomes shots.d/pic_00007.png.
    if (dot && name && dot < name) dot = nullptr;
    const int stem = int(dot ? dot - path : std::strlen(path));
    const int length = std::snprintf(out, capacity, "%.*s_%05ld%s", stem, path, static_cast<long>(frame),
                                     dot ? dot : ".png");
    // snprintf returns the length it wanted, so a cut name shows up here.
    return length > 0 && size_t(length) < capacity;
}
