/*
 * Computes a table-driven CRC-32 and an FNV-1a hash, both able to continue from an earlier result.
 */
#include "records/byte_hash.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> crc32_table = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

}  // namespace

uint32_t crc32_of(const uint8_t* data, size_t size, uint32_t crc) {
    // Undoes the final complement of an earlier result so that it can continue; the default 0
    // becomes the initial all-ones value.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = crc32_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t fnv1a32(const uint8_t* data, size_t size, uint32_t hash) {
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * fnv1a32_prime;
    return hash;
}
