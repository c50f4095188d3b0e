/*
 * Checks the launcher's CRC-32, SHA-1 and SHA-256 against a known check value and the system's own
 * tools.
 */
#include <gtest/gtest.h>

#include "launcher/model/launcher_hashes.h"
#include "launcher_test_support.h"

TEST(LauncherHashes, Crc32IsTheStandardCheckValue) {
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32("", 0), 0u);
}

// Lengths around the padding edges (a spill into a second block at 56),
// an exact block, one past it and a long input, against coreutils.
TEST(LauncherHashes, Sha1AndSha256MatchCoreutils) {
    TempDir dir;
    // With 55 bytes, the 0x80 mark and the 8-byte length fill a 64-byte block exactly; with 56
    // they no longer fit.
    for (size_t size : {size_t(0), size_t(55), size_t(56), size_t(64), size_t(65), size_t(1) << 20}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes = pattern_bytes(size, 7);
        const std::string path = dir.file("input.bin");
        // The file is overwritten for each length, so the tool and the function see the same
        // bytes.
        write_bytes(path, bytes);
        uint8_t digest1[20];
        char hex1[41];
        sha1(bytes.data(), bytes.size(), digest1);
        sha1_hex(digest1, hex1);
        EXPECT_EQ(hex1, command_word("sha1sum " + path));
        uint8_t digest256[32];
        char hex256[65];
        sha256(bytes.data(), bytes.size(), digest256);
        sha256_hex(digest256, hex256);
        EXPECT_EQ(hex256, command_word("sha256sum " + path));
    }
}

TEST(LauncherHashes, Sha1HexIsLowercase) {
    uint8_t digest[20];
    // The bytes run from 0xAB to 0xBE, so every one has a letter digit that could come out in
    // upper case.
    for (int i = 0; i < 20; ++i) digest[i] = uint8_t(0xAB + i);
    char hex[41];
    sha1_hex(digest, hex);
    for (char c : std::string(hex)) EXPECT_FALSE(c >= 'A' && c <= 'F') << hex;
    EXPECT_EQ(std::string(hex).substr(0, 6), "abacad");
}
