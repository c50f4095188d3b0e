// The two checksums the runtime keeps over bytes: the standard CRC-32 (ROM
// database keys, PNG chunks, hook-site checks, the state file's program tag)
// and FNV-1a 32 (the PRG hash, the header and layout hashes, capture images).
// Stands alone: no other project header, so any layer may use it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t fnv1a32_offset = 0x811C9DC5u;
constexpr uint32_t fnv1a32_prime = 16777619u;

// The reflected CRC-32 (polynomial 0xEDB88320, initial and final
// complement). Pass the previous result to continue over more bytes.
uint32_t crc32_of(const uint8_t* data, size_t size, uint32_t crc = 0);

// FNV-1a 32 over bytes; pass the previous result to continue.
uint32_t fnv1a32(const uint8_t* data, size_t size, uint32_t hash = fnv1a32_offset);

// FNV-1a 32 continued over the low `bytes` bytes of value, lowest first.
constexpr uint32_t fnv1a32_le(uint32_t hash, uint64_t value, int bytes) {
    for (int byte = 0; byte < bytes; ++byte) hash = (hash ^ uint8_t(value >> (8 * byte))) * fnv1a32_prime;
    return hash;
}
