// Whole-file replacement that never leaves a torn file: the bytes go to a
// fresh temporary file beside the target, are flushed to the disk, and only
// then renamed over the target.
#pragma once

#include <cstddef>

// True when path now holds exactly the given bytes. On any failure the
// temporary file is removed and the previous file at path (if any) is left
// exactly as it was.
bool atomic_write_file(const char* path, const void* data, size_t length);
