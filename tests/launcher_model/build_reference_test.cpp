/*
 * Checks that the 64 hex digits of a build identity become 32 digest bytes, and that a missing,
 * non-hex or short text is refused with a reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "launcher/model/build_reference.h"

TEST(BuildReference, DigestFromTheIdentity) {
    const char* why = nullptr;
    uint8_t digest[32] = {};
    // This test program is a default build: no game, no reference.
    EXPECT_FALSE(launcher_build_sha256(build_identity(), digest, &why));
    EXPECT_STREQ(why, "This build was made without a game image, so there is no ROM to verify against.");
    BuildIdentity identity = {};
    // Digits are read in pairs and in either case: 00, ff, 10 and Ab give bytes 0 to 3, and the 56
    // sevens fill bytes 4 to 31 with 0x77.
    const std::string hex = "00ff10Ab" + std::string(56, '7');
    identity.content_sha256 = hex.c_str();
    ASSERT_TRUE(launcher_build_sha256(identity, digest, &why));
    EXPECT_EQ(digest[0], 0x00);
    EXPECT_EQ(digest[1], 0xFF);
    EXPECT_EQ(digest[3], 0xAB);
    EXPECT_EQ(digest[31], 0x77);
    const std::string bad = "zz" + std::string(62, '0');
    identity.content_sha256 = bad.c_str();
    EXPECT_FALSE(launcher_build_sha256(identity, digest, &why));
    identity.content_sha256 = "abcd";
    EXPECT_FALSE(launcher_build_sha256(identity, digest, &why));
    EXPECT_STREQ(why, "The build's reference digest is not a SHA-256.");
}
