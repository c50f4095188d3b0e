/*
 * Computes a SHA-1 digest in one call over bytes already in memory. sha1_of starts from the fixed
 * initial state, folds in the whole 64-byte blocks, then pads the remainder in a stack buffer and
 * folds that in as well. Blocks must be fed in message order, because the five state words are all
 * that passes from one to the next.
 */
#include "runtime_ui/sha1.h"

#include <bit>
#include <cstring>

namespace {

struct Sha1State {
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
};

uint32_t load_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void sha1_block(Sha1State& state, const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
    for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state.h[0], b = state.h[1], c = state.h[2], d = state.h[3], e = state.h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = t;
    }
    // Added, not assigned: the state from before this block is part of the result.
    state.h[0] += a;
    state.h[1] += b;
    state.h[2] += c;
    state.h[3] += d;
    state.h[4] += e;
}

}  // namespace

Sha1Digest sha1_of(const void* data, size_t size) {
    Sha1State state;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t whole = size / 64 * 64;
    for (size_t at = 0; at < whole; at += 64) sha1_block(state, bytes + at);
    // The tail, the 0x80 marker and the 64-bit bit length fill one or two
    // last blocks.
    uint8_t tail[128] = {};
    const size_t rest = size - whole;
    // Skipped for an empty rest, because memcpy may not be given a null pointer even for zero
    // bytes.
    if (rest) std::memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // Marker and length need nine bytes, so 55 leftover bytes just fit (55 + 1 + 8 = 64) and 56
    // take a second block.
    const size_t tail_size = rest < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(size) * 8;
    for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = uint8_t(bits >> (8 * i));
    for (size_t at = 0; at < tail_size; at += 64) sha1_block(state, tail + at);
    Sha1Digest digest;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest[size_t(4 * i + j)] = uint8_t(state.h[i] >> (24 - 8 * j));
    return digest;
}
