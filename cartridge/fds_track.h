// The raw track of one disk side as the drive head sees it: a leading gap,
// then every block behind a 0x80 start mark, followed by its CRC and a gap.
#pragma once

#include <cstddef>
#include <cstdint>

struct FdsTrackSource {
    const uint8_t* data;  // the side's image bytes
    size_t available;     // how many of them the file holds; the rest read as zero
    uint32_t side_size;   // 65500, or 65536 for .qd
    bool qd;              // blocks carry their own CRC bytes
    bool gap_profile;     // any profile but "mesen": the walk may run to the side size and
                          // the bytes after the last block are kept
    bool placeholder_crc; // CRC mode "mesen": 0x4D 0x62 in place of every block CRC
};

// Builds the track into out (when non-null and at least the built length)
// and answers the built length.
size_t fds_build_raw_side(const FdsTrackSource& source, uint8_t* out, size_t capacity);
