/*
 * Hashes a whole buffer in one call: sha1_of seeds the five state words, hands sha1_transform to
 * digest_blocks to run over the data, and stores the final words as 20 bytes.
 */
#include "records/sha1.h"

#include <bit>

#include "records/digest_blocks.h"

void sha1_transform(uint32_t state[5], const uint8_t block[64]) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = digest_load_be32(block + 4 * i);
    // Reaches back at most 16 words, so filling upward finds each source ready: w[16] uses w[13],
    // w[8], w[2] and w[0].
    for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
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
    // Added to the old state, not stored over it, so each block's result depends on the blocks
    // before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

Sha1Digest sha1_of(const void* data, size_t size) {
    uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    digest_blocks(state, data, size, sha1_transform);
    Sha1Digest digest;
    digest_store_be(state, 5, digest.data());
    return digest;
}
