// The digests the launcher identifies game files and checks patches with,
// one-shot over a whole buffer.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t crc32(const void* data, size_t length);
void sha256(const void* data, size_t length, uint8_t out[32]);
void sha1(const void* data, size_t length, uint8_t out[20]);
// 40 lowercase hex digits and a NUL.
void sha1_hex(const uint8_t digest[20], char out[41]);
// 64 lowercase hex digits and a NUL.
void sha256_hex(const uint8_t digest[32], char out[65]);
