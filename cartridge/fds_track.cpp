#include "cartridge/fds_track.h"

#include "cartridge/fds_crc.h"

namespace {

constexpr uint32_t leading_gap = 3537;
constexpr uint32_t block_gap = 122;

// Bytes outside the side's image (before its start or past what the file
// holds) read as zero, so no block code can send the walk outside the buffer.
uint8_t side_byte(const FdsTrackSource& s, int64_t offset) {
    if (offset < 0 || uint64_t(offset) >= s.available || uint64_t(offset) >= s.side_size) return 0;
    return s.data[offset];
}

// Block length (code byte included, .qd CRC bytes excluded) of the block
// whose code stands at offset, or 0 for a byte that starts no block. A
// file-data block takes its size from the file-header block before it.
uint32_t block_length(const FdsTrackSource& s, int64_t offset) {
    switch (side_byte(s, offset)) {
    case 1: return 56;
    case 2: return 2;
    case 3: return 16;
    case 4: {
        const int64_t back = s.qd ? 5 : 3;
        return uint32_t(side_byte(s, offset - back) | side_byte(s, offset - back + 1) << 8) + 1;
    }
    default: return 0;
    }
}

struct TrackWriter {
    uint8_t* out;
    size_t capacity;
    size_t length = 0;
    void put(uint8_t byte) {
        if (out && length < capacity) out[length] = byte;
        ++length;
    }
};

}  // namespace

size_t fds_build_raw_side(const FdsTrackSource& s, uint8_t* out, size_t capacity) {
    TrackWriter track{out, capacity};
    for (uint32_t i = 0; i < leading_gap; ++i) track.put(0);
    const uint64_t image_end = s.available < s.side_size ? s.available : s.side_size;
    const uint64_t walk_limit = s.gap_profile ? s.side_size : image_end;
    int64_t offset = 0;
    for (;;) {
        uint32_t length = block_length(s, offset);
        if (length == 0) break;
        if (s.qd) length += 2;
        if (uint64_t(offset) + length > walk_limit) break;
        track.put(0x80);
        uint16_t crc = fds_crc_update(0, 0x80);
        for (uint32_t i = 0; i < length; ++i) {
            const uint8_t byte = side_byte(s, offset + i);
            crc = fds_crc_update(crc, byte);
            track.put(byte);
        }
        if (!s.qd) {
            track.put(s.placeholder_crc ? 0x4D : uint8_t(crc));
            track.put(s.placeholder_crc ? 0x62 : uint8_t(crc >> 8));
        }
        for (uint32_t i = 0; i < block_gap; ++i) track.put(0);
        offset += length;
    }
    if (s.gap_profile) {
        track.put(0x80);
        for (int64_t i = offset; i < int64_t(s.side_size); ++i) track.put(side_byte(s, i));
    }
    while (track.length < s.side_size) track.put(0);
    return track.length;
}
