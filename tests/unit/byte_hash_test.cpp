/*
 * Checks CRC-32 and 32-bit FNV-1a against their well-known check values, and that a hash continued
 * from an earlier result equals hashing the bytes in one go.
 */
#include <gtest/gtest.h>

#include "records/byte_hash.h"

TEST(ByteHash, Crc32IsTheStandardOne) {
    const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32_of(text, sizeof text), 0xCBF43926u);
    EXPECT_EQ(crc32_of(text + 4, 5, crc32_of(text, 4)), 0xCBF43926u);
}

TEST(ByteHash, Fnv1aIsTheStandardOneAndContinues) {
    const uint8_t text[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    EXPECT_EQ(fnv1a32(text, 0), 0x811C9DC5u);
    EXPECT_EQ(fnv1a32(text, 1), 0xE30C2799u);
    EXPECT_EQ(fnv1a32(text, sizeof text), 0xBF9CF968u);
    EXPECT_EQ(fnv1a32(text + 3, 3, fnv1a32(text, 3)), 0xBF9CF968u);
    // Little-endian words hash as their bytes, lowest first.
    const uint64_t word = 0x7261626F6F66ull;  // "foobar" read little-endian
    EXPECT_EQ(fnv1a32_le(fnv1a32_offset, word, 6), 0xBF9CF968u);
    // The first call takes "foob"; the shift by 32 then brings "ar" down to the lowest two bytes.
    EXPECT_EQ(fnv1a32_le(fnv1a32_le(fnv1a32_offset, word, 4), word >> 32, 2), 0xBF9CF968u);
}
