// The tests' one way to check a PNG the runtime wrote: tests/png_decode.py
// (Python's zlib and CRC code, nothing shared with the writer) decodes it,
// reports its layout and leaves its pixels beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decodes the files in one run (Python starts slowly). One report a file:
// "size W H", "file N", "idat N", "blocks L:F ..." lines, or an "error"
// line. A run that cannot start gives a single report saying so.
std::vector<std::string> png_decode_independently(const std::vector<std::string>& pngs);

// The decoded pixels of a file decoded above: red, green, blue bytes, row
// after row.
std::vector<uint8_t> png_decoded_rgb(const std::string& png);
