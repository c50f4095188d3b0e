/*
 * Checks a path's length against its field; the terminator takes one byte, so a 260-byte field
 * holds at most 259 characters.
 */
#include "launcher/pages/page_paths.h"

#include <cstdio>
#include <cstring>

bool page_path_fits(LauncherModel* model, const char* path, size_t capacity) {
    if (!path) return false;
    const size_t length = std::strlen(path);
    if (length < capacity) return true;
    std::snprintf(model->status_line, sizeof model->status_line,
                  "That path is too long to keep (%zu characters; at most %zu). Move the file to a shorter path.",
                  length, capacity - 1);
    return false;
}
