/*
 * Offers the emoji search, rendering and flag lookup as one constant table, with thin wrappers
 * that turn int results into bool and copy between the two bitmap records.
 */
#include "launcher/text/emoji_services.h"

#include "launcher/text/colour_emoji.h"
#include "launcher/text/emoji_clusters.h"

#include <cstddef>

namespace {

// The two bitmap records have one layout; the filter owns its copy only
// until it frees it again through free_bitmap.
static_assert(sizeof(EmojiBitmap) == sizeof(PuiEmojiBitmap));
static_assert(offsetof(EmojiBitmap, pixels) == offsetof(PuiEmojiBitmap, pixels));

bool find_next(const char* text, size_t length, size_t start, size_t* cluster_start, size_t* cluster_length) {
    return pui_find_next_emoji(text, length, start, cluster_start, cluster_length) != 0;
}

int render(const char* bytes, size_t length, int pixel_height, EmojiBitmap* out) {
    // Starts empty because pui_render_emoji leaves it alone on bad arguments; out is written on
    // failure too, then with null pixels.
    PuiEmojiBitmap bitmap{};
    const int rendered = pui_render_emoji(bytes, length, pixel_height, &bitmap);
    *out = EmojiBitmap{bitmap.width, bitmap.height, bitmap.pixels};
    return rendered;
}

void free_bitmap(EmojiBitmap* bitmap) {
    // The copy shares the pixels pointer, so the caller's record has to be cleared separately
    // afterwards.
    PuiEmojiBitmap own{bitmap->width, bitmap->height, bitmap->pixels};
    pui_free_emoji_bitmap(&own);
    *bitmap = EmojiBitmap{0, 0, nullptr};
}

bool available() { return pui_emoji_available() != 0; }

bool flag_atlas_has(char first, char second) { return pui_flag_atlas_has(first, second) != 0; }

const EmojiRenderer services = {find_next, render, free_bitmap, available, pui_emoji_backend_name, flag_atlas_has};

}  // namespace

const EmojiRenderer& pui_emoji_services() { return services; }
