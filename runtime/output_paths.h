// Names of periodic output pictures.
#pragma once

#include <cstddef>
#include <cstdint>

// "<path up to its extension>_%05ld<extension>", ".png" when the path has no
// extension (a '.' in a folder name does not count). False when the name
// does not fit.
bool numbered_output_path(char* out, size_t capacity, const char* path, int64_t frame);
