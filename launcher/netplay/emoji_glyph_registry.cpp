/*
 * Swaps the emoji clusters of a text for private-use code points and turns them back.
 * filter_display_text asks the installed renderer for each cluster and gets its code point from
 * code_point_for_cluster, which renders and registers new ones; restore_display_text uses the code
 * point as an index into the same registry. Entries are only appended, because an entry's position
 * is its code point. After emoji_registry_clear, texts filtered earlier can no longer be restored
 * reliably.
 */
#include "launcher/netplay/emoji_glyph_registry.h"

#include <algorithm>
#include <cstring>

namespace {

EmojiGlyphRegistry registry;
// Stands in when no renderer is installed, so installed_renderer is never null and callers need to
// test only the slots.
const EmojiRenderer no_renderer{};
const EmojiRenderer* installed_renderer = &no_renderer;

// Holds for code points from U+10000 up, which take four bytes: U+F0000 becomes F3 B0 80 80. No
// NUL is written.
size_t encode_utf8_4(uint32_t code_point, char out[4]) {
    out[0] = static_cast<char>(0xF0 | (code_point >> 18));
    out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 4;
}

// Clusters that failed to render count toward the glyph limit too, since each takes an entry.
bool registry_has_room() {
    return registry.glyphs.size() < emoji_max_glyphs && registry.pixel_bytes <= emoji_max_pixel_bytes;
}

// The glyph's code point for a cluster, registering (and rendering) a cluster
// seen for the first time; 0 when the cluster is to stay text. A cluster that
// failed to render is remembered, so it is not rendered again.
uint32_t code_point_for_cluster(const char* bytes, size_t length) {
    // Nothing is remembered here, so the cluster gets its first render attempt once a pixel size
    // is set.
    if (registry.pixel_size <= 0)
        return 0;
    std::string cluster(bytes, length);
    auto found = registry.by_cluster.find(cluster);
    if (found != registry.by_cluster.end()) {
        const EmojiGlyph& glyph = registry.glyphs[found->second];
        return glyph.has_glyph ? glyph.code_point : 0;
    }
    if (!registry_has_room())
        return 0;
    EmojiGlyph glyph;
    glyph.cluster = cluster;
    glyph.code_point = emoji_first_code_point + static_cast<uint32_t>(registry.glyphs.size());
    const EmojiRenderer& renderer = *installed_renderer;
    EmojiBitmap bitmap{};
    if (renderer.render && renderer.render(bytes, length, registry.pixel_size, &bitmap) && bitmap.pixels &&
        bitmap.width > 0 && bitmap.height > 0) {
        size_t bytes_total = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 4;
        glyph.width = bitmap.width;
        glyph.height = bitmap.height;
        glyph.pixels.assign(bitmap.pixels, bitmap.pixels + bytes_total);
        glyph.has_glyph = true;
        registry.pixel_bytes += bytes_total;
        registry.atlas_dirty = true;
    }
    // Runs even when the render was refused or its size was unusable, as long as pixels were
    // handed over. The registry keeps its own copy by now.
    if (bitmap.pixels && renderer.free_bitmap)
        renderer.free_bitmap(&bitmap);
    // The size before push_back is the index the new glyph will get, so this must come first; it
    // also matches the code point computed above.
    registry.by_cluster.emplace(cluster, registry.glyphs.size());
    registry.glyphs.push_back(std::move(glyph));
    return registry.glyphs.back().has_glyph ? registry.glyphs.back().code_point : 0;
}

}  // namespace

EmojiGlyphRegistry& emoji_glyph_registry() { return registry; }

void emoji_set_renderer(const EmojiRenderer* renderer) {
    installed_renderer = renderer ? renderer : &no_renderer;
}

const EmojiRenderer& emoji_renderer() { return *installed_renderer; }

void emoji_registry_clear() { registry = EmojiGlyphRegistry{}; }

void filter_display_text(const char* text, char* out, size_t out_size) {
    if (!out || out_size == 0)
        return;
    size_t n = 0;
    const size_t cap = out_size - 1;
    const size_t length = text ? std::strlen(text) : 0;
    // n never exceeds cap, so the subtraction cannot wrap, and one byte stays free for the NUL.
    auto copy = [&](const char* from, size_t count) {
        count = std::min(count, cap - n);
        std::memcpy(out + n, from, count);
        n += count;
    };
    const EmojiRenderer& renderer = *installed_renderer;
    size_t p = 0;
    while (p < length) {
        size_t start = 0, cluster_length = 0;
        // The finder's answer is checked before use: a start before p or an empty cluster could
        // keep the loop from advancing. In these cases the rest of the text is copied unchanged.
        if (!renderer.find_next || !renderer.find_next(text, length, p, &start, &cluster_length) ||
            start < p || start >= length || cluster_length == 0) {
            copy(text + p, length - p);
            break;
        }
        cluster_length = std::min(cluster_length, length - start);
        copy(text + p, start - p);
        uint32_t code_point = code_point_for_cluster(text + start, cluster_length);
        if (code_point) {
            char encoded[4];
            size_t encoded_length = encode_utf8_4(code_point, encoded);
            // The NUL needs room as well: with out_size 8, a code point at n = 3 ends at 7 and
            // fits, while one at n = 4 stops the text.
            if (n + encoded_length >= out_size)
                break;
            std::memcpy(out + n, encoded, encoded_length);
            n += encoded_length;
        } else {
            copy(text + start, cluster_length);
        }
        p = start + cluster_length;
        if (n + 1 >= out_size)
            break;
    }
    out[n] = 0;
}

void restore_display_text(const char* text, char* out) {
    if (!out)
        return;
    const size_t cap = restored_text_capacity - 1;
    size_t n = 0;
    const size_t length = text ? std::strlen(text) : 0;
    size_t i = 0;
    while (i < length && n <= cap - 1) {
        // The lead byte gives the length of the sequence. ASCII and stray continuation bytes go
        // through one at a time.
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t sequence = 1;
        if (lead >= 0xC0 && lead < 0xE0)
            sequence = 2;
        else if (lead >= 0xE0 && lead < 0xF0)
            sequence = 3;
        else if (lead >= 0xF0 && lead < 0xF8)
            sequence = 4;
        if (sequence > length - i)
            sequence = 1;  // a truncated sequence: its bytes go alone
        const char* bytes = text + i;
        size_t bytes_length = sequence;
        if (sequence == 4) {
            auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i + k])); };
            // F3 B0 80 85 decodes to U+F0005, which is registry index 5.
            uint32_t code_point = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                                  (byte(3) & 0x3F);
            const auto& glyphs = registry.glyphs;
            // The lower bound is tested first, so the unsigned subtraction cannot wrap. A
            // private-use code point that isn't registered keeps its own four bytes.
            if (code_point >= emoji_first_code_point && code_point - emoji_first_code_point < glyphs.size()) {
                const std::string& cluster = glyphs[code_point - emoji_first_code_point].cluster;
                bytes = cluster.data();
                bytes_length = cluster.size();
            }
        }
        // A cluster can be longer than the four bytes it replaces, so the fit is tested on the
        // restored length. What doesn't fit whole ends the text.
        if (n + bytes_length > cap)
            break;
        std::memcpy(out + n, bytes, bytes_length);
        n += bytes_length;
        // Advances by the bytes read from the input, not by the length of the restored cluster.
        i += sequence;
    }
    out[n] = 0;
}

bool country_flag_text(const char* code, char out[9]) {
    out[0] = 0;
    // Characters after the second are ignored, so "USA" gives the same result as "US".
    if (!code || !code[0] || !code[1])
        return false;
    // Both letters are checked before any symbol is written, so a bad second letter still leaves
    // out empty.
    char letters[2];
    for (int k = 0; k < 2; ++k) {
        char c = code[k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            return false;
        letters[k] = c;
    }
    // Regional indicator symbols U+1F1E6 .. U+1F1FF: F0 9F 87 A6 + letter.
    for (int k = 0; k < 2; ++k) {
        out[k * 4 + 0] = static_cast<char>(0xF0);
        out[k * 4 + 1] = static_cast<char>(0x9F);
        out[k * 4 + 2] = static_cast<char>(0x87);
        // Z gives A6 + 25 = BF, the highest continuation byte, so the first three bytes are the
        // same for all letters.
        out[k * 4 + 3] = static_cast<char>(0xA6 + (letters[k] - 'A'));
    }
    out[8] = 0;
    return true;
}
