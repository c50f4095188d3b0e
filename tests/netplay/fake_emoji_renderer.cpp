/*
 * Finds emoji clusters by their UTF-8 bytes and renders blank squares for them, so tests need no
 * font. The callbacks read their settings and count calls through one file-wide pointer, which
 * installing sets together with the registry's renderer and pixel size. The fake must stay alive
 * while it is installed.
 */
#include "fake_emoji_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

FakeEmojiRenderer* current = nullptr;

bool is_plane1(const char* text, size_t length, size_t at) {
    // The length is checked first, so an offset at or past the end gives false without a read.
    return at + 4 <= length && static_cast<unsigned char>(text[at]) == 0xF0 &&
           static_cast<unsigned char>(text[at + 1]) == 0x9F;
}

bool is_regional_indicator(const char* text, size_t length, size_t at) {
    return is_plane1(text, length, at) && static_cast<unsigned char>(text[at + 2]) == 0x87 &&
           static_cast<unsigned char>(text[at + 3]) >= 0xA6;
}

bool is_joiner(const char* text, size_t length, size_t at) {
    return at + 3 <= length && std::memcmp(text + at, "\xE2\x80\x8D", 3) == 0;
}

bool fake_find_next(const char* text, size_t length, size_t start, size_t* cluster_start, size_t* cluster_length) {
    for (size_t at = start; at < length; ++at) {
        if (!is_plane1(text, length, at))
            continue;
        size_t end = at + 4;
        // Two indicators make one 8-byte cluster; a lone one stays a 4-byte cluster.
        if (is_regional_indicator(text, length, at) && is_regional_indicator(text, length, end))
            end += 4;
        // Each round takes a 3-byte joiner and the 4-byte emoji after it: two joined emoji give 4
        // + 7 = 11 bytes. A joiner with no emoji behind it stays outside the cluster.
        while (is_joiner(text, length, end) && is_plane1(text, length, end + 3))
            end += 7;
        *cluster_start = at;
        *cluster_length = end - at;
        return true;
    }
    return false;
}

int fake_render(const char* bytes, size_t length, int pixel_height, EmojiBitmap* out) {
    // Counted before the refusal, so tests can tell whether a failed cluster is tried again.
    ++current->render_calls;
    std::string cluster(bytes, length);
    if (!current->colour_font || std::count(current->unrenderable.begin(), current->unrenderable.end(), cluster))
        return 0;
    out->width = pixel_height;
    out->height = pixel_height;
    // Four zeroed bytes a pixel: height 18 gives 18 * 18 * 4 = 1296 bytes, which fake_free
    // releases.
    out->pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(pixel_height) * pixel_height, 4));
    return 1;
}

void fake_free(EmojiBitmap* bitmap) {
    std::free(bitmap->pixels);
    *bitmap = EmojiBitmap{};
}

bool fake_available() { return current->colour_font; }
const char* fake_backend() { return current->backend.c_str(); }
bool fake_flag_atlas_has(char a, char b) {
    return std::count(current->atlas_flags.begin(), current->atlas_flags.end(), std::string{a, b}) > 0;
}

}  // namespace

void fake_emoji_install(FakeEmojiRenderer* fake, int pixel_size) {
    emoji_registry_clear();
    current = fake;
    if (fake) {
        fake->table = {fake_find_next, fake_render, fake_free, fake_available, fake_backend, fake_flag_atlas_has};
        emoji_set_renderer(&fake->table);
    } else {
        emoji_set_renderer(nullptr);
    }
    emoji_glyph_registry().pixel_size = pixel_size;
}
