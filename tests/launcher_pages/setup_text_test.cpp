/*
 * Tests the plain string helpers behind the setup pages, with no frame or model involved: caseless
 * search, the console wording picked from a system name, step numbering, and shortening a status
 * without splitting a UTF-8 character.
 */
#include <gtest/gtest.h>

#include "launcher/pages/setup_text.h"

TEST(SetupText, CaseFoldingIsAsciiOnly) {
    EXPECT_FALSE(text_contains_nocase("caf\xC3\xA9", "CAF\xC3\x89"));  // é and É differ beyond ASCII
    EXPECT_TRUE(text_contains_nocase("Sony PlayStation", "playstation"));
    // An empty needle is found in "abc", but empty text contains nothing, not even an empty
    // needle.
    EXPECT_TRUE(text_contains_nocase("abc", ""));
    EXPECT_FALSE(text_contains_nocase("", ""));
    EXPECT_FALSE(text_contains_nocase(nullptr, "a"));
}

TEST(SetupText, SystemNameChoosesTheConsoleWording) {
    // Matching ignores case and accepts a name inside longer text. The NES name also holds
    // "Nintendo" and must still not count as Super Nintendo.
    const std::pair<const char*, SetupConsoleKind> cases[] = {
        {"Sony PlayStation", SetupConsoleKind::playstation},
        {"psx game", SetupConsoleKind::playstation},
        {"PS1", SetupConsoleKind::playstation},
        {"GAME BOY ADVANCE", SetupConsoleKind::game_boy_advance},
        {"my gba", SetupConsoleKind::game_boy_advance},
        {"Super Nintendo", SetupConsoleKind::super_nintendo},
        {"NINTENDO ENTERTAINMENT SYSTEM", SetupConsoleKind::other},
        {"", SetupConsoleKind::other},
        {nullptr, SetupConsoleKind::other},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(setup_console_kind(name), kind) << (name ? name : "(null)");
}

TEST(SetupText, StepNumbersFollowTheBiosStep) {
    EXPECT_EQ(setup_step_numbers(true).bios, 1);
    EXPECT_EQ(setup_step_numbers(true).content, 2);
    EXPECT_EQ(setup_step_numbers(true).generate, 3);
    // Zero marks the absent BIOS step, and the later steps each move down by one.
    EXPECT_EQ(setup_step_numbers(false).bios, 0);
    EXPECT_EQ(setup_step_numbers(false).content, 1);
    EXPECT_EQ(setup_step_numbers(false).generate, 2);
}

TEST(SetupText, StatusIsCutAtACharacterBoundaryToFitItsBox) {
    // "Fits" here means at most 20 bytes, the way a pixel width would judge.
    auto fits = [](const std::string& s) { return s.size() <= 20; };
    EXPECT_EQ(shorten_status_to_fit("short", fits), "short");
    std::string accented;
    for (int i = 0; i < 250; ++i) accented += "\xC3\xA9";  // 500 bytes of é
    const std::string cut = shorten_status_to_fit(accented, fits);
    EXPECT_LE(cut.size(), 20u);
    // The ellipsis takes 3 of the 20 bytes. The remaining 17 hold eight two-byte characters, 16
    // bytes, which makes 19 in total.
    EXPECT_EQ(cut.substr(cut.size() - 3), "…");
    EXPECT_EQ((cut.size() - 3) % 2, 0u);  // no half of an é before the ellipsis
    EXPECT_EQ(cut.size(), 19u);           // the longest whole prefix that fits
    // Offset 2 falls between the two bytes of é, so the boundary moves back to 1, where it starts.
    EXPECT_EQ(utf8_boundary_at_or_before("a\xC3\xA9", 2), 1u);
}
