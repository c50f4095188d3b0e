// SHA-1 (FIPS 180-4) of a byte block: the save-state thumbnails carry the
// digest of their slot file so that a replaced slot loses its picture, and
// the launcher names its patched-ROM cache and checks patch releases by it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Sha1Digest = std::array<uint8_t, 20>;

// One 64-byte block into the five-word state.
void sha1_transform(uint32_t state[5], const uint8_t block[64]);
Sha1Digest sha1_of(const void* data, size_t size);
