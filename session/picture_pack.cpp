#include "session/picture_pack.h"

#include <cstddef>

namespace {

// A header word: the top bit set for a stretch of one repeated pixel (the
// next word), clear for that many pixels that follow as they are.
constexpr uint32_t repeat_bit = 0x80000000u;
constexpr uint32_t count_mask = 0x7FFFFFFFu;
// Shorter stretches of equal pixels stay inside the literal stretch: a
// repeat costs two words, and breaking a literal stretch one more.
constexpr size_t shortest_repeat = 3;

size_t equal_run(const uint32_t* pixels, size_t at, size_t count) {
    size_t end = at + 1;
    while (end < count && pixels[end] == pixels[at]) ++end;
    return end - at;
}

}  // namespace

bool picture_pack(const uint32_t* pixels, int width, int height, PackedPicture& out) {
    out.words.clear();
    out.width = out.height = 0;
    if (!pixels || width <= 0 || height <= 0) return false;
    const size_t count = size_t(width) * size_t(height);
    size_t literal_start = 0;
    auto flush_literal = [&](size_t end) {
        if (end == literal_start) return;
        out.words.push_back(uint32_t(end - literal_start));
        out.words.insert(out.words.end(), pixels + literal_start, pixels + end);
    };
    size_t at = 0;
    while (at < count) {
        const size_t run = equal_run(pixels, at, count);
        if (run < shortest_repeat) {
            at += run;
            continue;
        }
        flush_literal(at);
        out.words.push_back(repeat_bit | uint32_t(run));
        out.words.push_back(pixels[at]);
        at += run;
        literal_start = at;
    }
    flush_literal(count);
    out.width = width;
    out.height = height;
    return true;
}

bool picture_unpack(const PackedPicture& packed, std::vector<uint32_t>& out) {
    out.clear();
    if (packed.width <= 0 || packed.height <= 0) return false;
    const size_t count = size_t(packed.width) * size_t(packed.height);
    out.reserve(count);
    const std::vector<uint32_t>& words = packed.words;
    size_t at = 0;
    while (at < words.size()) {
        const uint32_t header = words[at++];
        const size_t length = header & count_mask;
        const bool repeat = (header & repeat_bit) != 0;
        const size_t needs = repeat ? 1 : length;
        if (length == 0 || length > count - out.size() || needs > words.size() - at) {
            out.clear();
            return false;
        }
        if (repeat) out.insert(out.end(), length, words[at]);
        else out.insert(out.end(), words.begin() + std::ptrdiff_t(at), words.begin() + std::ptrdiff_t(at + length));
        at += needs;
    }
    if (out.size() == count) return true;
    out.clear();
    return false;
}

size_t picture_packed_bytes(const PackedPicture& packed) { return packed.words.capacity() * sizeof(uint32_t); }
