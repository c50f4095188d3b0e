// The disk blocks' CRC-16: reflected polynomial 0x8408 (x^16 + x^12 + x^5 + 1).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t fds_crc_poly = 0x8408;

constexpr uint16_t fds_crc_update(uint16_t crc, uint8_t byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ fds_crc_poly) : uint16_t(crc >> 1);
    return crc;
}

// The CRC stored after a block: it starts from 0x8408, the state after the
// 0x80 start mark from 0, and is stored low byte first.
constexpr uint16_t fds_block_crc(const uint8_t* data, size_t size) {
    uint16_t crc = fds_crc_update(0, 0x80);
    for (size_t i = 0; i < size; ++i) crc = fds_crc_update(crc, data[i]);
    return crc;
}
static_assert(fds_crc_update(0, 0x80) == 0x8408);
