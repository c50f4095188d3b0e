// Small iNES / NES 2.0 images built in memory for the loader and board
// tests. Every 4 KB PRG page and every 1 KB CHR page starts with its own
// page number (two bytes, low first); the rest of each page is 0xFF, so a
// bus conflict anywhere else leaves the written value as it is.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cartridge/board.h"
#include "cartridge/cart_loader.h"
#include "cartridge/romdb.h"
#include "core/bus.h"
#include "machine/machine.h"
#include "records/byte_hash.h"
#include "records/cart.h"

struct TestImage {
    uint16_t mapper = 0;
    uint8_t submapper = 0;
    bool nes2 = false;
    uint32_t prg_bytes = 32768;
    uint32_t chr_bytes = 8192;
    bool vertical = false;
    bool battery = false;
    bool trainer = false;
    bool four_screen = false;
    uint8_t byte8 = 0;          // iNES 1.0: PRG-RAM in 8 KB units
    uint8_t prg_ram_shift = 0;  // NES 2.0 byte 10 / 11 nibbles
    uint8_t prg_nvram_shift = 0;
    uint8_t chr_ram_shift = 0;
    uint8_t chr_nvram_shift = 0;
    uint8_t timing = 0;
    uint8_t console_type = 0;
};

inline void stamp_pages(uint8_t* data, uint32_t size, uint32_t page_size) {
    std::memset(data, 0xFF, size);
    for (uint32_t page = 0; page * page_size < size; ++page) {
        data[page * page_size] = uint8_t(page);
        if (page * page_size + 1 < size) data[page * page_size + 1] = uint8_t(page >> 8);
    }
}

inline std::vector<uint8_t> build_image(const TestImage& t) {
    std::vector<uint8_t> image(16);
    std::memcpy(image.data(), "NES\x1A", 4);
    const uint32_t prg_units = t.prg_bytes / 16384;
    const uint32_t chr_units = t.chr_bytes / 8192;
    image[4] = uint8_t(prg_units);
    image[5] = uint8_t(chr_units);
    image[6] = uint8_t((t.vertical ? 1 : 0) | (t.battery ? 2 : 0) | (t.trainer ? 4 : 0) | (t.four_screen ? 8 : 0) |
                       ((t.mapper & 0x0F) << 4));
    image[7] = uint8_t((t.mapper & 0xF0) | (t.nes2 ? 0x08 : 0) | (t.console_type & 3));
    if (t.nes2) {
        image[8] = uint8_t(((t.mapper >> 8) & 0x0F) | (t.submapper << 4));
        image[9] = uint8_t(((prg_units >> 8) & 0x0F) | ((chr_units >> 8) << 4));
        image[10] = uint8_t(t.prg_ram_shift | (t.prg_nvram_shift << 4));
        image[11] = uint8_t(t.chr_ram_shift | (t.chr_nvram_shift << 4));
        image[12] = t.timing;
    } else {
        image[8] = t.byte8;
    }
    if (t.trainer) image.resize(image.size() + 512, 0xEE);
    const size_t prg_at = image.size();
    image.resize(prg_at + t.prg_bytes + t.chr_bytes);
    stamp_pages(image.data() + prg_at, t.prg_bytes, 4096);
    if (t.chr_bytes) stamp_pages(image.data() + prg_at + t.prg_bytes, t.chr_bytes, 1024);
    return image;
}

inline bool load(const std::vector<uint8_t>& image) { return machine_load_cartridge(image.data(), image.size()); }

inline bool load(const TestImage& t) { return load(build_image(t)); }

// The stamp of the 4 KB page a CPU slot shows, -1 for open bus.
inline int prg_page_at(uint16_t address) {
    uint8_t lo = 0, hi = 0;
    if (!bus_peek(address & 0xF000, lo) || !bus_peek((address & 0xF000) + 1, hi)) return -1;
    return lo | hi << 8;
}

inline std::array<int, 8> prg_pages() {
    std::array<int, 8> pages{};
    for (int slot = 0; slot < 8; ++slot) pages[slot] = prg_page_at(uint16_t(0x8000 + slot * 0x1000));
    return pages;
}

// The stamp of the 1 KB CHR ROM page a pattern slot shows.
inline std::array<int, 8> chr_pages() {
    std::array<int, 8> pages{};
    for (int slot = 0; slot < 8; ++slot)
        pages[slot] = board_chr_read(uint16_t(slot * 0x400)) | board_chr_read(uint16_t(slot * 0x400 + 1)) << 8;
    return pages;
}

// The 1 KB page of the CHR buffer a slot maps (CHR-RAM carries no stamps).
inline std::array<int, 8> chr_map_pages() {
    std::array<int, 8> pages{};
    for (int slot = 0; slot < 8; ++slot) pages[slot] = int(cart.chr_map[slot] >> 10);
    return pages;
}

inline std::array<int, 8> pages_16k(int low, int high) {
    return {low * 4, low * 4 + 1, low * 4 + 2, low * 4 + 3, high * 4, high * 4 + 1, high * 4 + 2, high * 4 + 3};
}
inline std::array<int, 8> pages_32k(int bank) { return pages_16k(bank * 2, bank * 2 + 1); }
inline std::array<int, 8> pages_8k(int a, int b, int c, int d) {
    return {a * 2, a * 2 + 1, b * 2, b * 2 + 1, c * 2, c * 2 + 1, d * 2, d * 2 + 1};
}
inline std::array<int, 8> chr_8k(int bank) {
    std::array<int, 8> pages{};
    for (int i = 0; i < 8; ++i) pages[i] = bank * 8 + i;
    return pages;
}
inline std::array<int, 8> chr_4k(int low, int high) {
    return {low * 4, low * 4 + 1, low * 4 + 2, low * 4 + 3, high * 4, high * 4 + 1, high * 4 + 2, high * 4 + 3};
}

// Rewrites the four bytes at patch_at so that the CRC-32 of
// image[start, start + length) becomes target. CRC-32 is affine in its
// input bits, so the 32 patch bits solve a linear system over GF(2).
inline void force_crc(std::vector<uint8_t>& image, size_t start, size_t length, size_t patch_at, uint32_t target) {
    const auto crc_with = [&](uint32_t x) {
        for (int i = 0; i < 4; ++i) image[patch_at + i] = uint8_t(x >> (8 * i));
        return crc32_of(image.data() + start, length);
    };
    const uint32_t base = crc_with(0);
    uint32_t basis_value[32] = {}, basis_mask[32] = {};
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t value = crc_with(1u << bit) ^ base, mask = 1u << bit;
        for (int top = 31; top >= 0 && value; --top) {
            if (!(value >> top & 1)) continue;
            if (!basis_value[top]) {
                basis_value[top] = value;
                basis_mask[top] = mask;
                value = 0;
            } else {
                value ^= basis_value[top];
                mask ^= basis_mask[top];
            }
        }
    }
    uint32_t want = target ^ base, x = 0;
    for (int top = 31; top >= 0; --top)
        if (want >> top & 1) {
            want ^= basis_value[top];
            x ^= basis_mask[top];
        }
    crc_with(x);
}

// The first database row for a board with the given submapper, or null.
inline const RomDbEntry* find_row(uint16_t mapper, uint16_t alt_mapper, int submapper = -1) {
    for (size_t i = 0; i < rom_db_row_count; ++i) {
        const RomDbEntry& row = rom_db_rows[i];
        if (row.mapper == mapper && row.alt_mapper == alt_mapper && (submapper < 0 || row.submapper == submapper))
            return &row;
    }
    return nullptr;
}
