/*
 * Saves PNG pictures in two ways. The shortcut searches for an unused numbered name and has the
 * session write its picture there, while the periodic step reads the renderer's pixels itself and
 * names the file by session frame. Failures are reported on standard error and leave the caller
 * running.
 */
#include "window/window_screenshot.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "runtime/output_paths.h"
#include "session/session.h"
#include "video_audio/png_writer.h"
#include "window/window_state.h"

namespace {

// Screenshot numbers stop here: past it every name is taken.
constexpr int last_screenshot_number = 99999999;

bool exists(const char* path) {
    struct stat info;
    // lstat does not follow links, so a dangling symbolic link still counts as a taken name.
    return lstat(path, &info) == 0;
}

}  // namespace

bool screenshot_next_free_name(const char* folder, int* counter, char* out, size_t capacity) {
    for (int n = *counter; n <= last_screenshot_number; ++n) {
        // %04d is a minimum width: 7 gives 0007, 12345 keeps all five digits.
        const int length = std::snprintf(out, capacity, "%s%scyc_shot_%04d.png", folder ? folder : "",
                                         folder && *folder ? "/" : "", n);
        if (length < 0 || size_t(length) >= capacity) return false;
        if (!exists(out)) {
            *counter = n + 1;
            return true;
        }
    }
    return false;
}

void window_screenshot_shortcut(int* counter) {
    char name[64];
    if (!screenshot_next_free_name(nullptr, counter, name, sizeof name)) {
        std::fprintf(stderr, "cannot write a screenshot: no free cyc_shot_NNNN.png name\n");
        return;
    }
    if (session_screenshot(name).ok)
        std::printf("saved %s\n", name);
    else
        std::fprintf(stderr, "cannot write %s\n", name);
    std::fflush(stdout);
}

void window_present_out_step(int64_t loop_count) {
    const WindowOptions& o = window_options;
    // The test for a positive interval must precede the remainder, which would divide by zero. An
    // interval of 60 fires at loop counts 0, 60 and 120.
    if (!o.present_out[0] || o.present_every <= 0 || loop_count % o.present_every != 0) return;
    char name[window_path_capacity + 32];
    if (!numbered_output_path(name, sizeof name, o.present_out, session_state.frame)) {
        std::fprintf(stderr, "cannot write %s\n", o.present_out);
        return;
    }
    SDL_Renderer* renderer = window_state.renderer;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    uint32_t* pixels = width > 0 && height > 0 ? static_cast<uint32_t*>(std::malloc(size_t(width) * height * 4)) : nullptr;
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    // A null rectangle in SDL_RenderReadPixels means the current viewport, so it is widened to the
    // whole output and restored afterwards.
    SDL_RenderSetViewport(renderer, nullptr);
    bool ok = pixels && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, width * 4) == 0;
    SDL_RenderSetViewport(renderer, &viewport);
    ok = ok && png_write_file(name, pixels, width, height);
    std::free(pixels);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", name);
}
