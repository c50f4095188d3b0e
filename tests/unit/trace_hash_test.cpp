/*
 * Pins the trace hash from its smallest step upwards: the 64-bit combine, the byte sum, then the
 * hash over a machine's memories. Memories owns the patterned buffers and lends pointers to them
 * as a TraceMemories, so a test can alter one byte and hash again along the same path. Fixed
 * constants hold the exact results; the later tests compare hashes with each other to show which
 * bits count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "records/trace.h"

TEST(TraceHash, CombineMatchesReferenceValuesWithWrapping) {
    struct Row {
        uint64_t seed, value, expected;
    };
    // Expected values from an independent arbitrary-precision reference.
    const Row rows[] = {
        {0, 0, 0x9E3779B97F4A7C15ull},
        {1, 2, 0x9E3779B97F4A7C56ull},  // 1 ^ (2 + golden + (1 << 6) + (1 >> 2))
        {0xFFFFFFFFFFFFFFFFull, 0, 0x21C8864680B5842Bull},
        {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xE70D1AE9CB56D08Full},
    };
    // The third row needs the sum taken modulo 2^64: all ones shifted left by 6 is 2^64 - 64, so
    // adding it amounts to subtracting 64.
    for (const Row& row : rows) EXPECT_EQ(trace_hash_combine(row.seed, row.value), row.expected) << row.seed;
    // Compiles only while the combine step stays usable in constant expressions.
    static_assert(trace_hash_combine(0, 0) == 0x9E3779B97F4A7C15ull);
}

TEST(TraceHash, ByteSumMultipliesBy131PerByte) {
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(trace_byte_sum(bytes, 0), 0u);
    EXPECT_EQ(trace_byte_sum(bytes, 1), 1u);
    EXPECT_EQ(trace_byte_sum(bytes, 3), 17426u);  // (1 * 131 + 2) * 131 + 3
    const std::vector<uint8_t> ones(16, 0xFF);  // long enough to wrap 64 bits
    uint64_t expected = 0;
    // The loop wraps in unsigned 64-bit arithmetic just as the function must; a narrower total
    // would lose the upper half.
    for (int i = 0; i < 16; ++i) expected = expected * 131u + 0xFF;
    EXPECT_EQ(trace_byte_sum(ones.data(), ones.size()), expected);
}

namespace {

// Patterned memories of a machine; the expected hashes below come from an
// independent reference over the same patterns.
struct Memories {
    std::vector<uint8_t> ram = std::vector<uint8_t>(2048);
    std::vector<uint8_t> ciram = std::vector<uint8_t>(2048);
    std::vector<uint8_t> oam = std::vector<uint8_t>(256);
    std::vector<uint8_t> palette = std::vector<uint8_t>(32);
    std::vector<uint8_t> chr_ram = std::vector<uint8_t>(100);
    std::vector<uint8_t> wram = std::vector<uint8_t>(8192);
    std::vector<uint16_t> pixels = std::vector<uint16_t>(256 * 240);

    Memories() {
        // The cast keeps the low 8 bits, so index 37 stores 259 - 256 = 3.
        for (size_t i = 0; i < ram.size(); ++i) ram[i] = uint8_t(i * 7);
        for (size_t i = 0; i < ciram.size(); ++i) ciram[i] = uint8_t(i * 13 + 5);
        for (size_t i = 0; i < oam.size(); ++i) oam[i] = uint8_t(255 - i);
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t((i * 9) & 0x3F);
        for (size_t i = 0; i < chr_ram.size(); ++i) chr_ram[i] = uint8_t(i * 3);
        for (size_t i = 0; i < wram.size(); ++i) wram[i] = uint8_t(i ^ 0x5A);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t((i * 37) & 0x1FF);
    }
    // The result only borrows the vectors' storage, so this object must outlive it. The sizes stay
    // set even when a pointer is null, which leaves the pointer alone to say whether CHR RAM or
    // WRAM is present.
    TraceMemories memories(bool with_chr_ram, bool with_wram) const {
        return {.ram = ram.data(),
                .ciram = ciram.data(),
                .ciram_size = ciram.size(),
                .oam = oam.data(),
                .palette = palette.data(),
                .chr_ram = with_chr_ram ? chr_ram.data() : nullptr,
                .chr_ram_size = chr_ram.size(),
                .wram = with_wram ? wram.data() : nullptr,
                .wram_size = wram.size(),
                .pixels = pixels.data()};
    }
    uint64_t hash(uint64_t seed, bool with_chr_ram, bool with_wram) const {
        return trace_hash_memories(seed, memories(with_chr_ram, with_wram));
    }
};

}  // namespace

TEST(TraceHash, MemoryHashMatchesReferenceValues) {
    const Memories m;
    EXPECT_EQ(m.hash(12345, false, false), 0xCD4F8F3B15F35651ull);
    EXPECT_EQ(m.hash(12345, true, true), 0x9268F2504DC4AF1Dull);
    // Hashing the same machine again gives the same value.
    EXPECT_EQ(m.hash(12345, true, true), 0x9268F2504DC4AF1Dull);
    // A CHR-RAM pointer with size 0 still folds in a sum of 0.
    TraceMemories empty_chr_ram = m.memories(true, false);
    empty_chr_ram.chr_ram_size = 0;
    EXPECT_EQ(trace_hash_memories(0, empty_chr_ram), 0xEDC4C5C8ADA5A3A3ull);
}

TEST(TraceHash, PaletteBitsSixAndSevenDoNotChangeTheMemoryHash) {
    Memories m;
    const uint64_t plain = m.hash(1, true, true);
    // Entry 5 holds 45 = 0x2D and becomes 0xED, whose low six bits are still 0x2D. The later flip
    // of bit 0 gives 0xEC, so the low six bits become 0x2C and the hash must move.
    m.palette[5] |= 0xC0;
    m.palette[31] |= 0x40;
    EXPECT_EQ(m.hash(1, true, true), plain);
    m.palette[5] ^= 0x01;
    EXPECT_NE(m.hash(1, true, true), plain);
}

TEST(TraceHash, EveryMemoryTakesPartInTheHash) {
    const Memories reference;
    const uint64_t plain = reference.hash(7, true, true);
    // Bytes at the start, in the middle and at the very end are flipped, so a loop that stops
    // short is noticed; 61439 is the last of the 256 * 240 pixels. The palette has its own test
    // above.
    const std::vector<void (*)(Memories&)> changes = {
        [](Memories& m) { m.ram[2047] ^= 1; },     [](Memories& m) { m.ciram[0] ^= 1; },
        [](Memories& m) { m.oam[100] ^= 1; },      [](Memories& m) { m.chr_ram[99] ^= 1; },
        [](Memories& m) { m.wram[4096] ^= 1; },    [](Memories& m) { m.pixels[61439] ^= 1; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A fresh copy per change keeps the difference from the reference down to a single bit.
        Memories m;
        changes[i](m);
        EXPECT_NE(m.hash(7, true, true), plain) << i;
    }
    EXPECT_NE(reference.hash(8, true, true), plain);
}
