// Save-state thumbnails: a game picture scaled into 192 x 108 pixels, and
// the ".thumb" file that pairs one with the SHA-1 of its slot file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int thumbnail_width = 192;
constexpr int thumbnail_height = 108;
constexpr size_t thumbnail_pixel_count = size_t(thumbnail_width) * thumbnail_height;
constexpr size_t thumbnail_digest_size = 20;
constexpr size_t thumbnail_file_size = thumbnail_digest_size + thumbnail_pixel_count * 4;  // 82,964 bytes
static_assert(thumbnail_file_size == 82964);
constexpr uint32_t thumbnail_bar_colour = 0xFF111722u;

// Where a picture lands inside the thumbnail.
struct ThumbnailPlacement {
    int x0, y0, width, height;
};

// Keeps the aspect ratio and centres the picture; sizes are rounded so that
// a picture as tall as the thumbnail's shape fills all 108 rows.
ThumbnailPlacement thumbnail_placement(int width, int height);
// Nearest-sample scaling of 0x..RRGGBB pixels into out (opaque), with bars
// of thumbnail_bar_colour; false (out untouched) without a picture.
bool thumbnail_scale(const uint32_t* pixels, int width, int height, uint32_t* out);

// The ".thumb" file: the slot's SHA-1, then the pixels as little-endian
// 0xAARRGGBB words.
void thumbnail_file_build(const uint8_t* slot, size_t slot_size, const uint32_t* pixels, uint8_t* file);
// True, with the pixels in out, only for a file of exactly the right size
// whose digest matches the slot's bytes.
bool thumbnail_file_read(const uint8_t* file, size_t file_size, const uint8_t* slot, size_t slot_size,
                         uint32_t* out);
