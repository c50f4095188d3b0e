/*
 * Keeps the presented width and turns the machine's native RGB frame into a picture of that width.
 * The setters for mode, drawable size, fixed width and override go through apply_width, which
 * either applies and records a change at once or parks it until present_apply_pending.
 * present_frame then takes the stock path at 256 columns and the wide path above that; both
 * compare a generation counter and the last width so that an unchanged picture is not composed
 * twice. Everything works on one module struct and one picture buffer, so a new composition
 * overwrites the pixels returned before.
 */
#include "runtime/present.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "machine/machine.h"
#include "records/evring.h"

namespace {

constexpr uint32_t opaque_black = 0xFF000000u;
// Below 16:15 a widened picture would be narrower than the console's own.
constexpr double fit_min_aspect = 1.0666666666666667;
constexpr double fit_max_aspect = 3.5555555555555554;  // 32:9

struct PresentModule {
    int view_mode = present_mode_stock;
    int width = present_native_width;           // presented width, even, 256-864
    int pending_width = present_native_width;   // a deferred change
    uint8_t pending = 0;
    uint8_t defer = 0;                          // set once, before the window's loop
    int width_override = 0;                     // 0 none
    int drawable_width = 0;
    int drawable_height = 0;
    PresentComposeCallback compose = nullptr;
    void* compose_user = nullptr;
    uint64_t generation = 1;                    // bumped whenever the next picture must be composed again
    uint8_t stock_compose = 0;
    int margin_left = -1;                       // negative: all columns stay
    int margin_right = -1;
    int reported_offset = 0;                    // told by a compose callback during composition
    uint8_t offset_reported = 0;
    // What the last present_frame produced.
    int last_width = 0;
    // Starts at 0 while generation starts at 1, so the first present_frame cannot mistake the
    // empty buffer for a finished picture.
    uint64_t last_generation = 0;
    int last_offset = 0;
    // Tells a repeated stock call whether the last result lies in composed_picture or is the
    // native picture.
    uint8_t composed = 0;
    PresentStats stats{};
};

PresentModule present;
// Rows are packed at the current width, not at the maximum, so the stride changes with the width.
uint32_t composed_picture[present_max_width * present_height];

// Clearing the lowest bit rounds odd widths down, 427 to 426. Both limits are even, so the result
// stays in range.
int clamp_explicit_width(int width) {
    return std::clamp(width, present_native_width, present_max_width) & ~1;
}

int fit_width(int drawable_width, int drawable_height) {
    if (drawable_width <= 0 || drawable_height <= 0) return present_native_width;
    double aspect = double(drawable_width) / double(drawable_height);
    if (aspect < fit_min_aspect) return present_native_width;
    aspect = std::min(aspect, fit_max_aspect);
    // Rounds to the nearest even width: a 1920 x 1080 drawable gives 1.7778 * 120 + 0.5 = 213.83,
    // cut to 213 and doubled to 426.
    const int width = 2 * int(std::trunc(aspect * 240 * 0.5 + 0.5));
    return std::clamp(width, present_native_width, present_max_width);
}

int target_width() {
    if (present.width_override) return present.width_override;
    return present_mode_width(present.view_mode, present.drawable_width, present.drawable_height);
}

// Reads the view mode and drawable width from the module, so both must be up to date before the
// call. The drawable width is recorded as 0 outside the fit mode.
void record_width_change(int width) {
    present.width = width;
    const bool fit = present.view_mode == present_mode_fit;
    const int drawable = fit && present.drawable_width >= 0 ? present.drawable_width : 0;
    evring_record_full(ring_video, uint16_t(width), uint32_t(present.view_mode), uint32_t(drawable));
}

// While changes are deferred the latest request wins, and one for the current width cancels a
// waiting one: at 426, asking for 560 and then 426 leaves nothing pending.
void apply_width(int width) {
    if (present.defer) {
        present.pending_width = width;
        present.pending = width != present.width;
        return;
    }
    if (width != present.width) record_width_change(width);
    present.pending = 0;
}

void fill_black(int width) { std::fill_n(composed_picture, size_t(width) * present_height, opaque_black); }

// Each path that finishes a new picture must end here; otherwise the next present_frame would do
// the work and count it again.
void remember(int width) {
    present.last_width = width;
    present.last_generation = present.generation;
}

// Columns further from the native picture than the window margins allow go
// back to black. The offset may come from a callback: clamp everything.
void blacken_outside_margins(int width) {
    // With width 426, offset 85 and both margins 40, left_end is 45 and right_start is 85 + 256 +
    // 40 = 381, so columns 45 to 380 stay. The 64-bit sums keep an extreme reported offset from
    // overflowing.
    const int64_t offset = present.last_offset;
    int64_t left_end = 0;
    if (present.margin_left >= 0 && present.margin_left < offset)
        left_end = std::min<int64_t>(offset - present.margin_left, width);
    int64_t right_start = width;
    if (present.margin_right >= 0)
        right_start = std::clamp<int64_t>(offset + present_native_width + present.margin_right, 0, width);
    for (int y = 0; y < present_height; ++y) {
        uint32_t* line = composed_picture + size_t(y) * size_t(width);
        std::fill(line, line + left_end, opaque_black);
        std::fill(line + right_start, line + width, opaque_black);
    }
}

const uint32_t* present_stock(const uint32_t* native) {
    if (!(present.stock_compose && present.compose)) {
        // The test only guards the statistics: the native picture is returned either way, but a
        // repeated call is not counted again.
        if (present.generation != present.last_generation || present.last_width != present_native_width) {
            ++present.stats.native;
            remember(present_native_width);
        }
        present.composed = 0;
        return native;
    }
    if (present.generation == present.last_generation && present.last_width == present_native_width)
        return present.composed ? composed_picture : native;
    fill_black(present_native_width);
    // The stock path clears the flag but never reads it afterwards; its offset is 0 whatever a
    // callback reports.
    present.offset_reported = 0;
    const int result =
        present.compose(composed_picture, present_native_width, present_height, 0, native, present.compose_user);
    present.last_offset = 0;
    present.composed = result != 0;
    ++(present.composed ? present.stats.composed : present.stats.native);
    remember(present_native_width);
    return present.composed ? composed_picture : native;
}

const uint32_t* present_wide(int width) {
    // The callback's picture and the pillarbox both end in composed_picture, so a repeat needs no
    // further distinction.
    if (present.generation == present.last_generation && present.last_width == width) return composed_picture;
    const uint32_t* native = machine_frame_rgb();
    fill_black(width);
    // A report left from an earlier composition must not move the picture of this one.
    present.offset_reported = 0;
    // Width 426 gives 213 - 128 = 85 columns on each side, and 854 gives 299.
    const int offset = width / 2 - present_native_width / 2;
    if (present.compose) {
        const int result =
            present.compose(composed_picture, width, present_height, offset, native, present.compose_user);
        present.last_offset = offset;
        if (result) {
            ++present.stats.composed;
            // A reported offset has to be in last_offset before the margins are cut, because
            // blacken_outside_margins measures from it.
            if (present.offset_reported) present.last_offset = present.reported_offset;
            if (present.margin_left >= 0 || present.margin_right >= 0) blacken_outside_margins(width);
            present.composed = 1;
            remember(width);
            return composed_picture;
        }
        // A callback that declined may have painted before giving up; the
        // pillarbox promises black bars.
        fill_black(width);
    }
    for (int y = 0; y < present_height; ++y)
        std::memcpy(composed_picture + size_t(y) * size_t(width) + size_t(offset), native + y * present_native_width,
                    present_native_width * sizeof(uint32_t));
    present.last_offset = offset;
    present.composed = 0;
    ++present.stats.pillarboxed;
    remember(width);
    return composed_picture;
}

}  // namespace

// The fixed widths are 240 lines times the aspect, brought to an even number. The stock mode and
// unknown modes both fall to the native width.
int present_mode_width(int mode, int drawable_width, int drawable_height) {
    switch (mode) {
    case present_mode_16_9: return 426;
    case present_mode_21_9: return 560;
    case present_mode_32_9: return 854;
    case present_mode_fit: return fit_width(drawable_width, drawable_height);
    default: return present_native_width;
    }
}

void present_set_view_mode(int mode) {
    if (mode < present_mode_stock || mode > present_mode_fit) return;
    present.view_mode = mode;
    apply_width(target_width());
}

int present_view_mode() { return present.view_mode; }
int present_width() { return present.width; }
int present_side_margin() { return (present.width - present_native_width) / 2; }

void present_defer_changes() { present.defer = 1; }

// Returns true only when the width really changed, so a caller can tie work that depends on the
// picture size to the result.
bool present_apply_pending() {
    if (!present.pending) return false;
    present.pending = 0;
    if (present.pending_width == present.width) return false;
    record_width_change(present.pending_width);
    return true;
}

// The size is stored in every mode, so a later switch to the fit mode can use it. A fixed width
// from present_set_width stays, since that call leaves the fit mode.
void present_set_drawable_size(int width, int height) {
    present.drawable_width = width;
    present.drawable_height = height;
    if (present.width_override) apply_width(present.width_override);
    else if (present.view_mode == present_mode_fit) apply_width(target_width());
}

void present_drawable_size(int* width, int* height) {
    if (width) *width = present.drawable_width;
    if (height) *height = present.drawable_height;
}

bool present_apply_replay_video(int mode, int width, int drawable_width, int drawable_height) {
    if (width < present_native_width || width > present_max_width || (width & 1)) return false;
    if (mode < present_mode_stock || mode > present_mode_fit) return false;
    if (drawable_width < 0 || drawable_height < 0) return false;
    if ((drawable_width == 0) != (drawable_height == 0)) return false;
    // Mode and drawable size go in before the width because record_width_change writes them into
    // the event.
    present.view_mode = mode;
    present.drawable_width = drawable_width;
    present.drawable_height = drawable_height;
    // A change still waiting would otherwise replace the replayed width at the next
    // present_apply_pending.
    present.pending = 0;
    if (width != present.width) record_width_change(width);
    return true;
}

void present_register_compositor(PresentComposeCallback callback, void* user) {
    present.compose = callback;
    present.compose_user = user;
    // A picture made with the previous callback is out of date even if the frame and width are the
    // same.
    ++present.generation;
}

bool present_has_compositor() { return present.compose != nullptr; }
void present_invalidate() { ++present.generation; }
uint64_t present_generation() { return present.generation; }

// For the width last shown this returns the offset actually used, including one a callback
// reported; for other widths it can only assume a centred picture.
int present_native_offset(int width) {
    if (width <= present_native_width) return 0;
    if (width == present.last_width) return present.last_offset;
    return width / 2 - present_native_width / 2;
}

void present_stats(PresentStats* out) {
    if (out) *out = present.stats;
}

PresentedFrame present_frame(int* out_width, int* out_height) {
    const int width = present.width;
    PresentedFrame frame{};
    if (width <= present_native_width) {
        frame.pixels = present_stock(machine_frame_rgb());
        frame.width = present_native_width;
    } else {
        frame.pixels = present_wide(width);
        frame.width = width;
    }
    frame.height = present_height;
    frame.stride = frame.width;
    if (out_width) *out_width = frame.width;
    if (out_height) *out_height = frame.height;
    return frame;
}

void present_set_width(int width) {
    present.width_override = 0;
    // Leaving the view mode at fit would let the next drawable size change overwrite the fixed
    // width.
    present.view_mode = present_mode_stock;
    apply_width(clamp_explicit_width(width));
}

void present_set_width_override(int width) {
    if (width < 0) return;
    // Zero bypasses the clamp, which would turn "no override" into an override of 256.
    present.width_override = width == 0 ? 0 : clamp_explicit_width(width);
    apply_width(target_width());
}

void present_set_stock_compose(uint8_t enabled) {
    // Reduced to 0 or 1 so that 2 after 1 is no change and does not force a new composition.
    enabled = enabled != 0;
    if (enabled == present.stock_compose) return;
    present.stock_compose = enabled;
    ++present.generation;
}

uint8_t present_stock_compose() { return present.stock_compose; }

void present_set_window_margins(int left, int right) {
    if (left == present.margin_left && right == present.margin_right) return;
    present.margin_left = left;
    present.margin_right = right;
    ++present.generation;
}

void present_report_offset(int offset) {
    present.reported_offset = offset;
    present.offset_reported = 1;
}

// Also drops the callback and ends deferral. The picture buffer keeps its old pixels, but the
// generation values no longer match, so they are not reused.
void present_reset() { present = PresentModule{}; }
