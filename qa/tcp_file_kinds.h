// The files QA commands write (save states, screenshots, ring dumps) come
// from a client's path: an existing file is only replaced when it is of the
// same kind, so a mistyped path cannot destroy a config file or a save.
#pragma once

#include <cstddef>

extern const char state_file_magic[];     // "CYCSTATE"
extern const char png_file_magic[];       // the PNG signature
extern const char ring_dump_file_magic[]; // the first words of a ring dump

// True when nothing exists at path, or a regular file that starts with
// magic; otherwise false with a sentence in error.
bool tcp_may_replace(const char* path, const char* magic, const char* what, char* error, size_t capacity);
