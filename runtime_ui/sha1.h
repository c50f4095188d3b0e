// SHA-1 (FIPS 180-4) of a byte block: the save-state thumbnails carry the
// digest of their slot file so that a replaced slot loses its picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Sha1Digest = std::array<uint8_t, 20>;

Sha1Digest sha1_of(const void* data, size_t size);
