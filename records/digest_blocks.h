// The block walk SHA-1 and SHA-256 share: every whole 64-byte block of the
// input, then the standard padding (0x80, zeros, the bit length as a 64-bit
// big-endian number), which spills into a second block when fewer than 9
// bytes remain in the last one.
#pragma once

#include <cstddef>
#include <cstdint>

using DigestTransform = void (*)(uint32_t* state, const uint8_t* block);

void digest_blocks(uint32_t* state, const void* data, size_t size, DigestTransform transform);
// The state words as the digest's big-endian bytes.
void digest_store_be(const uint32_t* state, int words, uint8_t* out);
inline uint32_t digest_load_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
