// PNG files without a compression library: 8-bit RGB, the rows stored in
// uncompressed deflate blocks inside one IDAT chunk, about three bytes per
// pixel. Pixels are 0x??RRGGBB, row after row; the top byte is ignored.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the file for a width x height picture; 0 when PNG cannot hold it
// in one IDAT chunk (or a side is not positive).
size_t png_file_size(int width, int height);

// Builds the whole file into out, which holds at least png_file_size bytes.
bool png_encode(const uint32_t* pixels, int width, int height, uint8_t* out, size_t capacity);

// Writes the picture to path through a temporary file: true only when the
// complete file is in place. On failure a previous file at path is kept.
bool png_write_file(const char* path, const uint32_t* pixels, int width, int height);
