/*
 * Averages a frame with the previous input held in a packed store. Processing a frame also puts
 * its unblended pixels into the store, while applying only reads the picture there, so a frame can
 * be blended again without advancing the history. Both work in place and return 0 when they leave
 * the pixels unchanged.
 */
#include "launcher/widgets/frame_blender.h"

#include "launcher/widgets/frame_store.h"

namespace {

// Per-byte average rounded down, all four bytes at once.
inline uint32_t byte_average(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

// A frame of another size starts the history over.
bool match_size(PuiFrameBlender* blender, int width, int height) {
    if (blender->stored && blender->width == width && blender->height == height) return true;
    // On failure the old store, size and history stay intact, and the caller leaves the frame as
    // it is.
    if (!frame_store_reserve(blender->stored, blender->capacity, width, height)) return false;
    blender->width = width;
    blender->height = height;
    blender->has_frame = 0;
    return true;
}

}  // namespace

PuiFrameBlender* pui_frame_blender_create() {
    // All zero means no store and no frame yet; the first reservation then allocates through
    // realloc on a null pointer.
    return static_cast<PuiFrameBlender*>(std::calloc(1, sizeof(PuiFrameBlender)));
}

void pui_frame_blender_destroy(PuiFrameBlender* blender) {
    if (!blender) return;
    std::free(blender->stored);
    std::free(blender);
}

void pui_frame_blender_reset(PuiFrameBlender* blender) {
    // The memory stays allocated; the next processed frame only fills it again.
    if (blender) blender->has_frame = 0;
}

int pui_frame_blender_process(PuiFrameBlender* blender, uint32_t* pixels, int width, int height, int pitch) {
    if (!frame_arguments_valid(blender, pixels, width, height, pitch)) return 0;
    if (!match_size(blender, width, height)) return 0;
    if (!blender->has_frame) {
        frame_store_copy(blender->stored, pixels, width, height, pitch);
        blender->has_frame = 1;
        return 0;
    }
    for (int y = 0; y < height; ++y) {
        uint32_t* row = frame_row(pixels, y, pitch);
        uint32_t* kept = blender->stored + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // Saved before the row is overwritten, because both the blend and the store need the
            // original input.
            const uint32_t current = row[x];
            row[x] = byte_average(current, kept[x]);
            kept[x] = current;  // the next frame blends with this input, not with the blend
        }
    }
    return 1;
}

int pui_frame_blender_apply(PuiFrameBlender* blender, uint32_t* pixels, int width, int height, int pitch) {
    if (!frame_arguments_valid(blender, pixels, width, height, pitch)) return 0;
    const bool same_size = blender->stored && blender->width == width && blender->height == height;
    if (!same_size) {
        // Prepares the store for the new size and drops the history; blending starts again only
        // after pui_frame_blender_process has supplied a frame.
        match_size(blender, width, height);
        return 0;
    }
    if (!blender->has_frame) return 0;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = frame_row(pixels, y, pitch);
        const uint32_t* kept = blender->stored + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) row[x] = byte_average(row[x], kept[x]);
    }
    return 1;
}
