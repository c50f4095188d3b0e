// The packed copy of one 32-bit frame that the frame filters keep.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Grows *store to hold width x height pixels; false (store unchanged) when
// the allocation fails.
inline bool frame_store_reserve(uint32_t*& store, uint64_t& capacity, int width, int height) {
    const uint64_t needed = uint64_t(width) * uint64_t(height);
    if (store && capacity >= needed) return true;
    auto* grown = static_cast<uint32_t*>(std::realloc(store, needed * sizeof(uint32_t)));
    if (!grown) return false;
    store = grown;
    capacity = needed;
    return true;
}

inline const uint32_t* frame_row(const uint32_t* pixels, int y, int pitch) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * size_t(pitch));
}
inline uint32_t* frame_row(uint32_t* pixels, int y, int pitch) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
}

inline void frame_store_copy(uint32_t* store, const uint32_t* pixels, int width, int height, int pitch) {
    for (int y = 0; y < height; ++y)
        std::memcpy(store + size_t(y) * size_t(width), frame_row(pixels, y, pitch), size_t(width) * 4);
}

inline bool frame_arguments_valid(const void* record, const uint32_t* pixels, int width, int height, int pitch) {
    return record && pixels && width > 0 && height > 0 && int64_t(pitch) >= int64_t(width) * 4;
}
