/*
 * Writes one PNG of the picture a player would see. The pixels come from the game module's hook
 * or, failing that, from present_frame; they are copied into a packed buffer, get the disk panel
 * drawn over them when there is one to show, and go to the PNG writer under a plain or numbered
 * name. The copy keeps the panel out of the source picture. A separate test tells which runs need
 * composed pictures.
 */
#include "runtime/present_out.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cartridge/fds_disk.h"
#include "runtime/disk_control.h"
#include "runtime/game_adapter.h"
#include "runtime/output_paths.h"
#include "runtime/present.h"
#include "runtime/runtime_options.h"
#include "video_audio/png_writer.h"
#include "video_audio/text_overlay.h"

namespace {

constexpr int32_t largest_side = 8192;
std::vector<uint32_t> picture_copy;  // kept between calls

}  // namespace

bool present_out_write(const char* path, int64_t frame_index, uint64_t time_ms, bool numbered) {
    int32_t width = 0, height = 0;
    const uint32_t* pixels = nullptr;
    const GameHooks* hooks = vek_hooks();
    if (hooks && hooks->get_picture) pixels = hooks->get_picture(hooks->user_data, &width, &height);
    // The hook reports no stride, so its rows are taken as packed; only the fallback brings a
    // stride of its own.
    int32_t stride = width;
    // A picture with a side out of range is dropped whole, and all four values are replaced
    // together.
    if (!pixels || width < 1 || width > largest_side || height < 1 || height > largest_side) {
        const PresentedFrame frame = present_frame();
        pixels = frame.pixels;
        width = frame.width;
        height = frame.height;
        stride = frame.stride;
    }
    try {
        // Shrinking or repeating a size reuses the storage; only growth can fail here.
        picture_copy.resize(size_t(width) * size_t(height));
    } catch (...) {
        std::fputs("cannot allocate presentation screenshot\n", stderr);
        return false;
    }
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&picture_copy[size_t(y) * size_t(width)], pixels + size_t(y) * size_t(stride),
                    size_t(width) * sizeof(uint32_t));
    DiskDriveStatus drive = {};
    if (fds_is_loaded() && disk_drive_status(time_ms, drive)) {
        char title[64], detail[256];
        disk_status_text(drive, nullptr, title, sizeof title, detail, sizeof detail);
        font_draw_disk_panel(picture_copy.data(), width, height, title, detail);
    }
    char name[1024];
    // A plain path of 1024 characters or more is refused, because a cut name would write to a
    // different file.
    const bool named = numbered ? numbered_output_path(name, sizeof name, path, frame_index)
                                : std::snprintf(name, sizeof name, "%s", path) < int(sizeof name);
    if (!named || !png_write_file(name, picture_copy.data(), width, height)) {
        std::fprintf(stderr, "cannot write %s\n", named ? name : path);
        return false;
    }
    return true;
}

bool run_composes_pictures(const RuntimeOptions& options) {
    return !options.headless || options.present_out || !options.save_states.empty();
}
