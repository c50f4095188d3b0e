// IPS patches ("PATCH", records, "EOF"): applying one to a file image (read
// by the shared patch reader, records/patch_formats.h), and
// encoding the difference between two images of the same length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct IpsLengths {
    size_t buffer;  // bytes the records write: the capacity a destination needs
    size_t result;  // the patched image's length (a truncation length may cut it)
};

// Measures (destination null) or applies the patch. The destination holds
// the source, zero-filled to lengths.buffer, with every record applied; the
// result is its first lengths.result bytes. False for a malformed patch or
// a destination smaller than lengths.buffer.
bool ips_apply(const uint8_t* patch, size_t patch_length, const uint8_t* source, size_t source_length,
               uint8_t* destination, size_t capacity, IpsLengths& lengths);

// The patch that turns old_image into new_image (same length). No record
// starts at offset 0x454F46: its offset bytes would read as "EOF".
std::vector<uint8_t> ips_encode(const uint8_t* old_image, const uint8_t* new_image, size_t length);

constexpr uint32_t ips_eof_offset = 0x454F46;
