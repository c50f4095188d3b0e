// Small disk images for the disk-system tests: plain sides of blocks back to
// back (the fwNES form), and the adapter loaded with a stand-in BIOS.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cartridge/cart_loader.h"
#include "cartridge/fds.h"
#include "cartridge/fds_crc.h"
#include "records/evring.h"

namespace fds_test {

// The event ring's entries since the machine's power-on, with their cycles:
// what the drive and the runner noted, to compare between two runs.
inline std::vector<std::string> ring_entries() {
    std::vector<std::string> entries;
    RingEvent e;
    for (uint64_t i = evring_oldest_index(); evring_get(i, e); ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%llu %u %s %04X %08X %08X", static_cast<unsigned long long>(e.cycle),
                      e.frame, evring_kind_name(e.kind), e.a, e.b, e.c);
        entries.push_back(line);
    }
    return entries;
}

inline std::vector<uint8_t> disk_info_block(uint8_t side) {
    std::vector<uint8_t> block(56, 0);
    block[0] = 1;
    std::memcpy(&block[1], "*NINTENDO-HVC*", 14);
    std::memcpy(&block[16], "TST", 3);
    block[21] = side;
    return block;
}

// One side: disk info, file amount, then one file of the given data, the
// rest of the side zeros. The blocks are copied into a side-sized buffer.
inline std::vector<uint8_t> plain_side(uint8_t side, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes(fds_side_size, 0);
    const std::vector<uint8_t> info = disk_info_block(side);
    auto at = std::copy(info.begin(), info.end(), bytes.begin());
    *at++ = 2;  // the file amount block: one file
    *at++ = 1;
    uint8_t header[16] = {3, 0, 0, 'F', 'I', 'L', 'E', ' ', ' ', ' ', ' ', 0x00, 0x60};
    header[13] = uint8_t(data.size());
    header[14] = uint8_t(data.size() >> 8);
    at = std::copy(header, header + 16, at);
    *at++ = 4;
    std::copy(data.begin(), data.end(), at);
    return bytes;
}

inline std::vector<uint8_t> fwnes(const std::vector<std::vector<uint8_t>>& sides) {
    std::vector<uint8_t> image = {'F', 'D', 'S', 0x1A, uint8_t(sides.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& side : sides) image.insert(image.end(), side.begin(), side.end());
    return image;
}

inline std::vector<uint8_t> two_sided_image() {
    return fwnes({plain_side(0, {0x11, 0x22, 0x33}), plain_side(1, {0x44, 0x55})});
}

// Loads the image into the RAM adapter with a BIOS of zeros.
inline bool load_disk(const std::vector<uint8_t>& image, const FdsOptions* options = nullptr) {
    static const std::vector<uint8_t> bios(fds_bios_size, 0);
    return cart_load_disk_system(bios.data(), bios.size(), image.data(), image.size(), options);
}

inline FdsOptions options_with_profile(uint32_t profile) {
    FdsOptions options;
    fds_options_init(options);
    options.profile = profile;
    return options;
}

// Steps the drive n CPU cycles.
inline void step(uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) fds_drive_step();
}

inline uint8_t read_register(uint16_t address) {
    uint8_t value = 0;
    fds_cpu_read(address, 0, value);
    return value;
}

}  // namespace fds_test
