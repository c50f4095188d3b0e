// The launcher's theme by platform id: the first letters pick the colours,
// ignoring case, and the sizes are the same for every platform.
#include <gtest/gtest.h>

#include "ui_kit/launcher_theme.h"

namespace {

TEST(LauncherTheme, PlatformIdsPickTheirColours) {
    struct Case {
        const char* id;
        float accent_r, accent_g, accent_b;
        int scanlines;
    };
    // Longer ids have to win over shorter ones: "gbc" has its own colours although it also begins
    // with "gb", while "gbz" falls back to those of "gb". "n6" is too short for "n64" and gets the
    // default, as a null id does.
    const Case cases[] = {
        {"nes", .898f, .196f, .153f, 1}, {"NES", .898f, .196f, .153f, 1}, {"psx", .180f, .490f, 1.0f, 0},
        {"gba", .463f, .427f, .945f, 0}, {"gbc", .859f, .239f, .616f, 0}, {"gb", .545f, .675f, .059f, 0},
        {"gbz", .545f, .675f, .059f, 0}, {"genesis", .090f, .635f, .902f, 1}, {"nds", .078f, .788f, .886f, 0},
        {"n64", .878f, .227f, .184f, 0}, {"n6", .604f, .361f, 1.0f, 1},     {nullptr, .604f, .361f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        LauncherTheme theme;
        launcher_theme_for_platform(theme, c.id);
        const char* id = c.id ? c.id : "(none)";
        // Exact comparison works while the theme holds these very float constants; a colour
        // computed at run time could differ in its last bit.
        EXPECT_EQ(theme.accent.r, c.accent_r) << id;
        EXPECT_EQ(theme.accent.g, c.accent_g) << id;
        EXPECT_EQ(theme.accent.b, c.accent_b) << id;
        EXPECT_EQ(theme.scanlines, c.scanlines) << id;
        EXPECT_EQ(theme.row_height, 44.0f) << id;
        EXPECT_EQ(theme.space[3], 24.0f) << id;
    }
    // Samples a few colours besides the accent; the link's red equals the accent's.
    LauncherTheme nes;
    launcher_theme_for_platform(nes, "nes");
    EXPECT_EQ(nes.window_bg.r, .051f);
    EXPECT_EQ(nes.text_dim.b, .588f);
    EXPECT_EQ(nes.link.r, .898f);
    EXPECT_EQ(nes.shadow.a, .18f);
}

}  // namespace
