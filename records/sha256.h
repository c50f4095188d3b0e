// SHA-256 (FIPS 180-4) of a byte block: the launcher identifies game files
// by it, and the game build records the digest of the image it was made
// from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Sha256Digest = std::array<uint8_t, 32>;

// One 64-byte block into the eight-word state.
void sha256_transform(uint32_t state[8], const uint8_t block[64]);
Sha256Digest sha256_of(const void* data, size_t size);
