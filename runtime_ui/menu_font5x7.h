// The software menu renderer's 5 x 7 bitmap font: a conventional upper-case
// ASCII font for the characters 32 (space) to 95 (underscore), each glyph a
// 35-bit value, row r (0 = top) in bits 5r .. 5r + 4, bit 4 of a row its
// leftmost column.
#pragma once

#include <cstdint>

constexpr uint64_t menu_font_fallback = 0x100420A2Eull;  // a question mark

// Lower-case letters use the upper-case glyph; every other character below
// 128 outside 32..95 the fallback. Bytes of 128 and above are not drawn and
// take no room: the result is false for them.
bool menu_font_glyph(unsigned char c, uint64_t* glyph);
