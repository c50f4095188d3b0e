// The picture of the running game and the screenshot written from it.
#include <cstdio>

#include "records/output_file.h"
#include "runtime/game_adapter.h"
#include "runtime/game_hooks.h"
#include "runtime/present.h"
#include "session/session.h"
#include "video_audio/png_writer.h"

namespace {

constexpr int picture_side_limit = 8192;
constexpr char png_magic[] = "\x89PNG\r\n\x1a\n";
// The array also holds the literal's terminating zero, so one is taken off to leave the eight
// signature bytes.
const FileKind png_kind = {"a PNG picture", png_magic, sizeof png_magic - 1, 0};

bool in_range(int value) { return value >= 1 && value <= picture_side_limit; }

}  // namespace

SessionPicture session_snapshot() {
    const GameHooks* hooks = vek_hooks();
    if (hooks && hooks->get_picture) {
        int32_t width = 0, height = 0;
        const uint32_t* pixels = hooks->get_picture(hooks->user_data, &width, &height);
        // A null picture, or a side outside 1 to 8192, falls through to the runtime's frame: 8192
        // is accepted, 0 and 8193 are not.
        if (pixels && in_range(width) && in_range(height)) return {pixels, width, height, false};
    }
    int width = 0, height = 0;
    const PresentedFrame frame = present_frame(&width, &height);
    return {frame.pixels, frame.width, frame.height, true};
}

SessionResult session_screenshot(const char* path) {
    SessionResult result = {false, ""};
    // Refused before the picture is fetched, with the reason left in the message by the check.
    if (!file_may_replace(path, png_kind, result.message, sizeof result.message)) return result;
    const SessionPicture picture = session_snapshot();
    result.ok = picture.pixels && png_write_file(path, picture.pixels, picture.width, picture.height);
    // Missing pixels and a failed write give the same sentence.
    if (!result.ok) std::snprintf(result.message, sizeof result.message, "cannot write the file");
    return result;
}
