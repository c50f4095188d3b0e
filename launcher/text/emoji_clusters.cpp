/*
 * Finds emoji clusters in UTF-8 text with a small fixed grammar and no state between calls.
 * pui_find_next_emoji walks the text, asks pui_emoji_sequence_length for an element at each
 * position and joins further elements across zero width joiners. The element function decodes the
 * base code point and chooses one rule by its class: keycap, regional indicator, presentation_set
 * or text_set. The length helpers get a copy of the cursor placed after the base and return the
 * whole element's bytes, or 0 when the rule does not match.
 */
#include "launcher/text/emoji_clusters.h"

namespace {

// Both ends belong to the range.
struct CodePointRange {
    uint32_t first, last;
};

// Emoji on their own (the skin-tone modifiers fall inside 1F300-1F64F).
constexpr CodePointRange presentation_set[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Emoji only when U+FE0F follows.
constexpr CodePointRange text_set[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328},   {0x23CF, 0x23CF},
    {0x23ED, 0x23EF},   {0x23F1, 0x23F2},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FC},   {0x2600, 0x2604},   {0x260E, 0x260E},
    {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D},   {0x2620, 0x2620},   {0x2622, 0x2623},
    {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A},   {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},   {0x2668, 0x2668},
    {0x267B, 0x267B},   {0x267E, 0x267E},   {0x2692, 0x2692},   {0x2694, 0x2697},   {0x2699, 0x2699},
    {0x269B, 0x269C},   {0x26A0, 0x26A0},   {0x26A2, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CD},
    {0x26CF, 0x26CF},   {0x26D1, 0x26D1},   {0x26D3, 0x26D3},   {0x26E9, 0x26E9},   {0x26EB, 0x26F1},
    {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704},   {0x2708, 0x2709},   {0x270C, 0x270D},
    {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},
    {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},   {0x2763, 0x2764},
    {0x27A1, 0x27A1},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202},
    {0x1F237, 0x1F237},
};

constexpr uint32_t variation_selector = 0xFE0F;
constexpr uint32_t zero_width_joiner = 0x200D;
constexpr uint32_t keycap_mark = 0x20E3;
constexpr uint32_t cancel_tag = 0xE007F;

// Scans linearly, so the order of the ranges does not matter; N comes from the table itself.
template <size_t N>
bool in_set(const CodePointRange (&set)[N], uint32_t c) {
    for (const CodePointRange& range : set)
        if (c >= range.first && c <= range.last) return true;
    return false;
}

// Ordinary text characters, which become emoji only through the keycap mark that keycap_length
// demands.
bool is_keycap_base(uint32_t c) { return c == '#' || c == '*' || (c >= '0' && c <= '9'); }
bool is_regional_indicator(uint32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool is_modifier(uint32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
// Ends one short of cancel_tag, so that tag_run_length can tell a run's end from its content.
bool is_tag(uint32_t c) { return c >= 0xE0020 && c <= 0xE007E; }
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Walks code points after an element's base; at() decodes without moving.
struct Cursor {
    const unsigned char* bytes;
    size_t left;
    // Counted from the element's first byte, base included, so it is also the element's length so
    // far.
    size_t used = 0;

    bool more() const { return used < left; }
    // Call only while more() is true: the decoder reads the first byte without checking.
    uint32_t peek(int* size) const {
        uint32_t c = 0;
        *size = pui_utf8_decode(bytes + used, left - used, &c);
        return c;
    }
};

// A complete tag run (tags then the cancel tag) at the cursor: its bytes, or 0.
size_t tag_run_length(const Cursor& at) {
    // Reads ahead on a copy, so an unfinished run leaves the caller's position alone.
    Cursor run = at;
    bool any_tag = false;
    while (run.more()) {
        int size = 0;
        const uint32_t c = run.peek(&size);
        run.used += size_t(size);
        // A cancel tag with no tag before it is not a run. Five tags and the cancel tag, 4 bytes
        // each, give 24.
        if (c == cancel_tag) return any_tag ? run.used - at.used : 0;
        if (!is_tag(c)) return 0;
        any_tag = true;
    }
    return 0;
}

// The variation selector is optional, the keycap mark is not: '1' FE0F 20E3 gives 1 + 3 + 3 = 7
// bytes, '1' 20E3 gives 4, and a plain digit gives 0 and stays text.
size_t keycap_length(Cursor at) {
    if (!at.more()) return 0;
    int size = 0;
    uint32_t next = at.peek(&size);
    if (next == variation_selector) {
        at.used += size_t(size);
        if (!at.more()) return 0;
        next = at.peek(&size);
    }
    return next == keycap_mark ? at.used + size_t(size) : 0;
}

// The base alone is enough, so this never returns 0. Selector, skin tone and tag run are each
// optional but taken only in this order: 1F44D followed by 1F3FD gives 4 + 4 = 8 bytes.
size_t presentation_length(Cursor at, uint32_t base) {
    int size = 0;
    if (at.more() && at.peek(&size) == variation_selector) at.used += size_t(size);
    if (at.more()) {
        const uint32_t next = at.peek(&size);
        // Two skin tones in a row are two emoji, not one toned tone.
        if (is_modifier(next) && !is_modifier(base)) at.used += size_t(size);
    }
    at.used += tag_run_length(at);
    return at.used;
}

// Here the selector is required: 2764 FE0F gives 3 + 3 = 6 bytes, while 2764 alone gives 0 and
// stays text.
size_t text_style_length(Cursor at) {
    if (!at.more()) return 0;
    int size = 0;
    if (at.peek(&size) != variation_selector) return 0;
    at.used += size_t(size);
    if (at.more() && is_modifier(at.peek(&size))) at.used += size_t(size);
    return at.used;
}

// Bytes of the character at text[0] to step over when no emoji starts there.
size_t character_step(const unsigned char* text, size_t left) {
    // Steps over whole characters, so the search does not land inside one. Broken or cut
    // characters give 1 byte, to pick up again at the next: E4 B8 AD steps 3, E4 B8 at the end of
    // the text steps 1.
    const unsigned char lead = text[0];
    size_t size = 1;
    if (lead >= 0xC0 && lead < 0xE0) size = 2;
    else if (lead >= 0xE0 && lead < 0xF0) size = 3;
    else if (lead >= 0xF0 && lead < 0xF8) size = 4;
    if (size == 1 || size > left) return 1;
    for (size_t i = 1; i < size; ++i)
        if (!is_continuation(text[i])) return 1;
    return size;
}

}  // namespace

int pui_utf8_decode(const unsigned char* bytes, size_t bytes_left, uint32_t* out_code_point) {
    const unsigned char lead = bytes[0];
    // The result for each sequence that fails the checks below; using 1 byte keeps every caller's
    // loop moving.
    uint32_t c = 0xFFFD;
    int size = 1;
    if (lead < 0x80) {
        c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // The length is tested first, so no byte past the end is read. C2 A9 gives (02 << 6) | 29
        // = A9 in hex.
        if (bytes_left > 1 && is_continuation(bytes[1])) {
            c = (uint32_t(lead & 0x1F) << 6) | (bytes[1] & 0x3F);
            size = 2;
        }
    } else if ((lead & 0xF0) == 0xE0) {
        if (bytes_left > 2 && is_continuation(bytes[1]) && is_continuation(bytes[2])) {
            c = (uint32_t(lead & 0x0F) << 12) | (uint32_t(bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
            size = 3;
        }
    } else if ((lead & 0xF8) == 0xF0) {
        if (bytes_left > 3 && is_continuation(bytes[1]) && is_continuation(bytes[2]) && is_continuation(bytes[3])) {
            c = (uint32_t(lead & 0x07) << 18) | (uint32_t(bytes[1] & 0x3F) << 12) |
                (uint32_t(bytes[2] & 0x3F) << 6) | (bytes[3] & 0x3F);
            size = 4;
        }
    }
    if (out_code_point) *out_code_point = c;
    return size;
}

size_t pui_emoji_sequence_length(const unsigned char* bytes, size_t bytes_left) {
    if (!bytes || bytes_left == 0) return 0;
    uint32_t base = 0;
    Cursor at{bytes, bytes_left};
    at.used = size_t(pui_utf8_decode(bytes, bytes_left, &base));
    if (is_keycap_base(base)) return keycap_length(at);
    if (is_regional_indicator(base)) {
        int size = 0;
        // Indicators pair up from the left, and one left over is still an element: three in a row
        // split into 8 bytes and then 4.
        if (at.more() && is_regional_indicator(at.peek(&size))) at.used += size_t(size);
        return at.used;
    }
    if (in_set(presentation_set, base)) return presentation_length(at, base);
    if (in_set(text_set, base)) return text_style_length(at);
    return 0;
}

int pui_find_next_emoji(const char* text, size_t length, size_t start, size_t* out_offset, size_t* out_length) {
    if (!text || !out_offset || !out_length) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t offset = start;
    // A start at or past the end skips the loop and gives 0.
    while (offset < length) {
        const size_t element = pui_emoji_sequence_length(bytes + offset, length - offset);
        if (element == 0) {
            offset += character_step(bytes + offset, length - offset);
            continue;
        }
        size_t end = offset + element;
        while (end < length) {
            uint32_t c = 0;
            const int joiner = pui_utf8_decode(bytes + end, length - end, &c);
            if (c != zero_width_joiner) break;
            const size_t after = end + size_t(joiner);
            // A joiner counts only when another element follows, so a trailing one stays outside
            // the cluster. 1F468 200D 1F469 gives 4 + 3 + 4 = 11 bytes.
            const size_t next = after < length ? pui_emoji_sequence_length(bytes + after, length - after) : 0;
            if (next == 0) break;
            end = after + next;
        }
        *out_offset = offset;
        *out_length = end - offset;
        return 1;
    }
    return 0;
}
