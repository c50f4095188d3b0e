// The "screenshot" command: the game's picture at once, or what the window
// shows, read back after the next draw. Only one "ui" request waits at a
// time; one that a later request replaces is answered with an error, so
// every request gets its reply.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qa/tcp_commands.h"
#include "qa/tcp_file_kinds.h"
#include "session/session.h"
#include "video_audio/png_writer.h"
#include "window/window_ops.h"
#include "window/window_present.h"
#include "window/window_state.h"

namespace {

// The request outlives the handler call that made it, so the path is copied here: the line it was
// parsed from is reused for the next request.
struct PendingUiShot {
    bool waiting;
    int32_t id;
    char path[window_path_capacity];
};
PendingUiShot pending;

// The extra 48 bytes hold the fixed text (18) and two ints of at most 11 characters each, 40 in
// all.
void reply_written(int32_t id, const char* path, int width, int height) {
    char quoted[2 * window_path_capacity];
    json_quote(path, quoted, sizeof quoted);
    char fragment[sizeof quoted + 48];
    std::snprintf(fragment, sizeof fragment, "\"path\":%s,\"size\":[%d,%d]", quoted, width, height);
    tcp_reply_ok(id, fragment);
}

// The client that asked is gone: its waiting request goes with it.
void forget_pending() { pending.waiting = false; }

}  // namespace

void tcp_screenshot(int32_t id, const char* line) {
    char layer[16] = "picture", path[window_path_capacity];
    json_get_string(line, "layer", layer, sizeof layer);
    const bool ui = std::strcmp(layer, "ui") == 0;
    if (!ui && std::strcmp(layer, "picture") != 0) {
        tcp_reply_error(id, "screenshot: layer is picture (the game alone) or ui (what the window presents)");
        return;
    }
    if (!json_get_string(line, "path", path, sizeof path) || !path[0]) {
        tcp_reply_error(id, "screenshot: path");
        return;
    }
    // The picture layer is answered within this call and leaves a waiting ui request untouched.
    if (!ui) {
        const SessionResult written = session_screenshot(path);
        const SessionPicture picture = session_snapshot();
        if (written.ok) reply_written(id, path, picture.width, picture.height);
        else tcp_reply_error(id, written.message);
        return;
    }
    char error[window_path_capacity + 64];
    // Asked before the request is stored, so a refused path is answered at once and does not
    // displace the one waiting.
    if (!tcp_may_replace(path, png_file_magic, "a PNG picture", error, sizeof error)) {
        tcp_reply_error(id, error);
        return;
    }
    // The earlier id must be answered before it is overwritten below.
    if (pending.waiting) tcp_reply_error(pending.id, "screenshot: replaced by a later ui request");
    // Without the hook, a reply to a closed connection could reach the next client under an id it
    // never sent.
    tcp_set_disconnect_hook(forget_pending);
    pending.waiting = true;
    pending.id = id;
    std::snprintf(pending.path, sizeof pending.path, "%s", path);
}

// Clearing waiting first makes the request one-shot: each path below sends one reply, and the next
// draw finds nothing to do.
void tcp_ui_screenshot_after_draw() {
    if (!pending.waiting) return;
    pending.waiting = false;
    SDL_Renderer* renderer = window_state.renderer;
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
        tcp_reply_error(pending.id, SDL_GetError());
        return;
    }
    // Four bytes per ARGB8888 pixel, widened before multiplying so that the product is not
    // computed in int: 1920 by 1080 takes 8294400 bytes, in rows of 7680.
    uint32_t* pixels = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (!pixels) {
        tcp_reply_error(pending.id, "cannot write the file");
        return;
    }
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    // With the viewport reset, the null rectangle below covers the whole output; the saved one is
    // put back even when the read fails, so later drawing is unaffected.
    SDL_RenderSetViewport(renderer, nullptr);
    const bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, width * 4) == 0;
    SDL_RenderSetViewport(renderer, &viewport);
    if (!read) tcp_reply_error(pending.id, SDL_GetError());
    else if (!png_write_file(pending.path, pixels, width, height)) tcp_reply_error(pending.id, "cannot write the file");
    else reply_written(pending.id, pending.path, width, height);
    std::free(pixels);
}
