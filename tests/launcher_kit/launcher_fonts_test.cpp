/*
 * Builds the launcher's font atlas in a private ImGui context and reads back glyph metrics,
 * pixels, density and style. The fixture fills the global emoji registry with two made-up
 * pictures, so the emoji results do not depend on an emoji font. Building the fonts then places
 * these pictures in the text font next to the ordinary glyphs. The registry outlives a test, so it
 * is cleared both before and after each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/text/launcher_fonts.h"

namespace {

// An ImGui context of its own, and a registry holding pictures of known
// sizes that were "rendered" at the theme's emoji size already.
struct LauncherFonts : ::testing::Test {
    // ImGui makes a new context current only when none is. Destroying it in TearDown is therefore
    // what lets the next test work on its own context.
    ImGuiContext* context = ImGui::CreateContext();
    LauncherTheme theme{};

    void SetUp() override {
        launcher_theme_for_platform(theme, "nes");
        emoji_registry_clear();
        EmojiGlyphRegistry& registry = emoji_glyph_registry();
        // Rounded to the nearest whole pixel, 18 for this theme. The match marks the pictures as
        // already rendered; with another size they would be rendered again, and the made-up
        // cluster text has no picture to give.
        registry.pixel_size = int(theme.font_size + 0.5f);
        add_glyph(20, 18);
        add_glyph(30, 14);
    }
    void TearDown() override {
        emoji_registry_clear();
        ImGui::DestroyContext(context);
    }
    static void add_glyph(int width, int height) {
        EmojiGlyphRegistry& registry = emoji_glyph_registry();
        EmojiGlyph glyph;
        glyph.cluster = "not an emoji: never rendered again at this size";
        // The code point follows from the number of glyphs before it, so the 20 by 18 picture gets
        // the first one and the 30 by 14 picture the next.
        glyph.code_point = emoji_first_code_point + uint32_t(registry.glyphs.size());
        glyph.width = width;
        glyph.height = height;
        glyph.pixels.assign(size_t(width) * size_t(height) * 4, 0xFF);
        glyph.has_glyph = true;
        registry.glyphs.push_back(glyph);
    }
    ImFont* font() const { return ImGui::GetIO().Fonts->Fonts[0]; }
};

TEST_F(LauncherFonts, EmojiGlyphsGoIntoTheTextFontCentredOnTheLine) {
    pui_build_fonts(theme, pui_font_path(0).c_str(), "", "", "", 1);
    // The lookup without fallback returns null for a missing glyph. The plain lookup would hand
    // back a substitute and hide the failure.
    const ImFontGlyph* tall = font()->FindGlyphNoFallback(ImWchar(emoji_first_code_point));
    const ImFontGlyph* wide = font()->FindGlyphNoFallback(ImWchar(emoji_first_code_point + 1));
    ASSERT_TRUE(tall && wide);
    // The advance is the picture's width plus one pixel. The top edge centres it on the line: (18
    // - 18) / 2 = 0 here and (18 - 14) / 2 = 2 for the wide one.
    EXPECT_FLOAT_EQ(tall->AdvanceX, 21);
    EXPECT_FLOAT_EQ(tall->Y0, 0);
    EXPECT_FLOAT_EQ(wide->AdvanceX, 31);
    EXPECT_FLOAT_EQ(wide->Y0, 2);
    // The picture reached the atlas.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    const ImFontAtlasCustomRect* rect =
        ImGui::GetIO().Fonts->GetCustomRectByIndex(emoji_glyph_registry().glyphs[0].atlas_rect);
    // Four bytes a pixel, so + 3 picks the alpha of the picture's top left corner, which add_glyph
    // filled with 0xFF.
    EXPECT_EQ(pixels[(size_t(rect->Y) * size_t(width) + rect->X) * 4 + 3], 0xFF);
    EXPECT_FALSE(emoji_glyph_registry().atlas_dirty);
}

TEST_F(LauncherFonts, AScaleChangeRaisesTheDensityWithoutRenderingEmojiAgain) {
    pui_build_fonts(theme, "", "", "", "", 1);
    pui_build_fonts(theme, "", "", "", "", 2);
    EXPECT_FLOAT_EQ(ImGui::GetIO().Fonts->ConfigData[0].RasterizerDensity, 2);
    EXPECT_TRUE(emoji_glyph_registry().glyphs[0].has_glyph);  // the cluster would not render again
    EXPECT_EQ(emoji_glyph_registry().pixel_size, 18);
    // A scale of zero falls back to a density of 1.
    pui_build_fonts(theme, "", "", "", "", 0);
    EXPECT_FLOAT_EQ(ImGui::GetIO().Fonts->ConfigData[0].RasterizerDensity, 1);
}

TEST_F(LauncherFonts, MissingMergeFontsAreSkipped) {
    const std::string japanese = pui_font_path(1);
    pui_build_fonts(theme, "/no/such/text.ttf", "/no/such/jp.ttf", "", "", 1);
    ASSERT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
    EXPECT_FLOAT_EQ(font()->FontSize, theme.font_size);  // ImGui's own font at the theme's size
    EXPECT_EQ(font()->FindGlyphNoFallback(0x3042), nullptr);
    // The checks above need no installed font and have run by now; just the merge of a real
    // Japanese font is skipped.
    if (japanese.empty()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    pui_build_fonts(theme, pui_font_path(0).c_str(), japanese.c_str(), pui_font_path(2).c_str(), "", 1);
    // The Japanese glyph is looked up in the same first font, because merged fonts add their
    // glyphs to the text font rather than standing beside it.
    EXPECT_NE(font()->FindGlyphNoFallback(0x3042), nullptr);  // あ
}

TEST_F(LauncherFonts, TheStyleComesFromTheTheme) {
    pui_build_fonts(theme, "", "", "", "", 1);
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(style.WindowPadding.x, 24);
    EXPECT_FLOAT_EQ(style.FramePadding.x, 16);
    EXPECT_FLOAT_EQ(style.ItemSpacing.y, 8);
    EXPECT_FLOAT_EQ(style.WindowRounding, theme.radius_large);
    EXPECT_FLOAT_EQ(style.FrameRounding, theme.radius_small);
    // One channel is compared for each of two colours, as a sample of the mapping from theme to
    // style.
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_CheckMark].x, theme.accent.r);
    EXPECT_FLOAT_EQ(style.Colors[ImGuiCol_ScrollbarGrabHovered].y, theme.control_hover.g);
}

}  // namespace
