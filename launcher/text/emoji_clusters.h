// Where the emoji clusters of a UTF-8 text lie: each becomes one coloured
// glyph in the launcher's font. The grammar is the launcher's own short
// table of emoji code points, not the full Unicode emoji data, so that a
// name or chat line always splits the same way on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

// The code point at bytes (bytes_left >= 1) and the bytes it used, 1 to 4.
// A stray continuation byte, a cut or broken sequence and the bytes F8..FF
// give U+FFFD and 1 byte; over-long forms and surrogates pass as decoded.
int pui_utf8_decode(const unsigned char* bytes, size_t bytes_left, uint32_t* out_code_point);

// Bytes of the emoji element (keycap, flag pair, pictograph with its
// variation selector, skin tone and tag run) at the first byte, or 0.
size_t pui_emoji_sequence_length(const unsigned char* bytes, size_t bytes_left);

// 1 with the first cluster (elements joined by ZERO WIDTH JOINER) at or
// after start written to the outs; 0, outs untouched, when there is none
// or an argument is null. Allocates nothing.
int pui_find_next_emoji(const char* text, size_t length, size_t start, size_t* out_offset, size_t* out_length);
