/*
 * Runs a complete message through the caller's transform and writes state words out as bytes. The
 * caller sets the initial state, and the padding follows at once, so a message cannot be fed in
 * pieces.
 */
#include "records/digest_blocks.h"

#include <cstring>

void digest_blocks(uint32_t* state, const void* data, size_t size, DigestTransform transform) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t whole = size / 64 * 64;
    for (size_t at = 0; at < whole; at += 64) transform(state, bytes + at);
    uint8_t tail[128] = {};
    const size_t rest = size - whole;
    if (rest) std::memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // With 55 bytes left, 55 + 1 + 8 fills 64 exactly; 56 would need 65, hence two blocks.
    const size_t tail_size = rest < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(size) * 8;
    for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = uint8_t(bits >> (8 * i));
    for (size_t at = 0; at < tail_size; at += 64) transform(state, tail + at);
}

void digest_store_be(const uint32_t* state, int words, uint8_t* out) {
    for (int i = 0; i < words; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = uint8_t(state[i] >> (24 - 8 * j));
}
