// Whole-file replacement that never leaves a torn file: the bytes go to a
// fresh temporary file beside the target, are flushed to the disk, and only
// then renamed over the target.
#pragma once

#include <cstddef>

// True when path now holds exactly the given bytes. A symbolic link is
// followed and its final target replaced (the link stays a link), and an
// existing target keeps its permission bits. Anything at path that is not a
// regular file (a device, a FIFO, a directory) is refused: renaming over
// it would replace the device node or lose the data. On any failure the
// temporary file is removed and the previous file at path (if any) is left
// exactly as it was.
bool atomic_write_file(const char* path, const void* data, size_t length);

// Removes the temporary file of a write in progress (none: nothing). Only
// async-signal-safe calls: the stop handler calls it before a second stop
// request ends the process in the middle of a write.
void atomic_write_abandon();

// For outputs that are only looked at, never read back (pictures): a
// character device or a FIFO (/dev/null, a pipe to a viewer) takes the
// bytes directly, as there is no file to tear; anything else goes through
// atomic_write_file.
bool write_whole_output(const char* path, const void* data, size_t length);
