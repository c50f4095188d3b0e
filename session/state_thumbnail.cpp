/*
 * Fits a picture into the fixed thumbnail and converts thumbnails to and from their file bytes.
 * Scaling paints the bars first, then samples the picture into the centred rectangle. The digest
 * at the head of the file ties a thumbnail to the exact bytes of one slot, so a changed slot makes
 * the old thumbnail unreadable.
 */
#include "session/state_thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "records/sha1.h"

// Both sizes must be positive. For 256 x 240 the scale is min(0.45, 0.75) = 0.45, giving 115 x 108
// at x0 38, y0 0.
ThumbnailPlacement thumbnail_placement(int width, int height) {
    const double scale = std::min(double(thumbnail_height) / height, double(thumbnail_width) / width);
    // Rounded, not cut: 108 / h * h is a hair below 108 for some heights.
    const int w = std::clamp(int(std::lround(width * scale)), 1, thumbnail_width);
    // The lower bound keeps one row for very flat pictures: 1000 x 1 would round to height 0, a
    // zero divisor in the scaler.
    const int h = std::clamp(int(std::lround(height * scale)), 1, thumbnail_height);
    return {(thumbnail_width - w) / 2, (thumbnail_height - h) / 2, w, h};
}

bool thumbnail_scale(const uint32_t* pixels, int width, int height, uint32_t* out) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::fill(out, out + thumbnail_pixel_count, thumbnail_bar_colour);
    const ThumbnailPlacement place = thumbnail_placement(width, height);
    for (int r = 0; r < place.height; ++r) {
        // Since r stays below place.height, the source row stays below height.
        const uint32_t* source = pixels + size_t(int64_t(r) * height / place.height) * size_t(width);
        uint32_t* target = out + size_t(place.y0 + r) * thumbnail_width + size_t(place.x0);
        for (int c = 0; c < place.width; ++c) target[c] = source[int64_t(c) * width / place.width] | 0xFF000000u;
    }
    return true;
}

void thumbnail_file_build(const uint8_t* slot, size_t slot_size, const uint32_t* pixels, uint8_t* file) {
    const Sha1Digest digest = sha1_of(slot, slot_size);
    std::memcpy(file, digest.data(), digest.size());
    uint8_t* at = file + thumbnail_digest_size;
    for (size_t i = 0; i < thumbnail_pixel_count; ++i, at += 4) {
        const uint32_t p = pixels[i];
        at[0] = uint8_t(p);
        at[1] = uint8_t(p >> 8);
        at[2] = uint8_t(p >> 16);
        at[3] = uint8_t(p >> 24);
    }
}

bool thumbnail_file_read(const uint8_t* file, size_t file_size, const uint8_t* slot, size_t slot_size,
                         uint32_t* out) {
    if (!file || file_size != thumbnail_file_size) return false;
    const Sha1Digest digest = sha1_of(slot, slot_size);
    // Checked before the pixels are decoded, so a mismatch leaves out untouched.
    if (std::memcmp(file, digest.data(), digest.size()) != 0) return false;
    const uint8_t* at = file + thumbnail_digest_size;
    for (size_t i = 0; i < thumbnail_pixel_count; ++i, at += 4)
        out[i] = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    return true;
}
