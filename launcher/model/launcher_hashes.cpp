/*
 * Adapters over the records digests: each call hashes one whole buffer and copies the result into
 * a plain array the caller owns.
 */
#include "launcher/model/launcher_hashes.h"

#include <cstring>

#include "records/byte_hash.h"
#include "records/sha1.h"
#include "records/sha256.h"

namespace {

// Writes 2 * count + 1 bytes to out, high nibble first: the byte 0x3A becomes "3a", and a count of
// 20 puts the NUL at index 40.
void hex_lower(const uint8_t* bytes, size_t count, char* out) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    out[2 * count] = '\0';
}

}  // namespace

uint32_t crc32(const void* data, size_t length) { return crc32_of(static_cast<const uint8_t*>(data), length); }

void sha256(const void* data, size_t length, uint8_t out[32]) {
    const Sha256Digest digest = sha256_of(data, length);
    std::memcpy(out, digest.data(), digest.size());
}

void sha1(const void* data, size_t length, uint8_t out[20]) {
    const Sha1Digest digest = sha1_of(data, length);
    std::memcpy(out, digest.data(), digest.size());
}

void sha1_hex(const uint8_t digest[20], char out[41]) { hex_lower(digest, 20, out); }
void sha256_hex(const uint8_t digest[32], char out[65]) { hex_lower(digest, 32, out); }
