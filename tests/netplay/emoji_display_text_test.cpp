#include "fake_emoji_renderer.h"
#include "launcher/netplay/emoji_glyph_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string grin = "\xF0\x9F\x98\x80";                          // U+1F600
const std::string thumbs = "\xF0\x9F\x91\x8D";                        // U+1F44D
const std::string family = grin + "\xE2\x80\x8D" + thumbs;            // joined by U+200D
const std::string flag_us = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8";      // U+1F1FA U+1F1F8
const std::string pua0 = "\xF3\xB0\x80\x80";                          // U+F0000
const std::string pua1 = "\xF3\xB0\x80\x81";                          // U+F0001

std::string filtered(const std::string& text, size_t size = 256) {
    std::string out(size, '\xFF');
    filter_display_text(text.c_str(), out.data(), size);
    return out.c_str();
}

std::string restored(const std::string& text) {
    char out[restored_text_capacity];
    restore_display_text(text.c_str(), out);
    return out;
}

class EmojiDisplayText : public ::testing::Test {
protected:
    FakeEmojiRenderer fake;
    void SetUp() override { fake_emoji_install(&fake, 18); }
    void TearDown() override { fake_emoji_install(nullptr, 0); }
};

TEST_F(EmojiDisplayText, ClustersBecomeRegisteredCodePointsInOrder) {
    struct Case {
        std::string text;
        std::string display;
    } cases[] = {
        {"plain name", "plain name"},
        {"hi " + grin, "hi " + pua0},
        {grin + " again " + grin, pua0 + " again " + pua0},  // one record, reused
        {family + "!", pua1 + "!"},                         // a joined cluster is one glyph
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filtered(c.text), c.display) << c.text;
        EXPECT_EQ(restored(filtered(c.text)), c.text) << c.text;
    }
    EXPECT_EQ(emoji_glyph_registry().glyphs.size(), 2u);
    EXPECT_EQ(fake.render_calls, 2);
    EXPECT_TRUE(emoji_glyph_registry().atlas_dirty);
    EXPECT_EQ(emoji_glyph_registry().glyphs[1].code_point, 0xF0001u);
    EXPECT_EQ(emoji_glyph_registry().pixel_bytes, 2u * 18 * 18 * 4);
}

TEST_F(EmojiDisplayText, ClustersWithoutAGlyphStayText) {
    // Before the font builder sets the pixel size nothing is registered.
    emoji_glyph_registry().pixel_size = 0;
    EXPECT_EQ(filtered("a" + grin), "a" + grin);
    EXPECT_TRUE(emoji_glyph_registry().glyphs.empty());

    // A cluster the font cannot draw is remembered, so it is rendered once.
    emoji_glyph_registry().pixel_size = 18;
    fake.unrenderable = {thumbs};
    EXPECT_EQ(filtered(thumbs + thumbs), thumbs + thumbs);
    EXPECT_EQ(filtered(thumbs), thumbs);
    EXPECT_EQ(fake.render_calls, 1);
    EXPECT_FALSE(emoji_glyph_registry().atlas_dirty);

    // Without a colour font every cluster stays as its bytes.
    fake_emoji_install(&fake, 18);
    fake.colour_font = false;
    EXPECT_EQ(filtered(grin + flag_us), grin + flag_us);

    // Without any renderer (no cluster finder) texts pass unchanged.
    fake_emoji_install(nullptr, 18);
    EXPECT_EQ(filtered("x" + grin), "x" + grin);
}

TEST_F(EmojiDisplayText, OutputLimits) {
    struct Case {
        std::string text;
        size_t size;
        std::string display;
    } cases[] = {
        {"abcdef", 4, "abc"},                   // plain text is cut at size - 1
        {"ab" + grin, 6, "ab"},                 // room for "ab" but not the 4-byte code point
        {"ab" + grin, 7, "ab" + pua0},          // exactly fits
        {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filtered(c.text, c.size), c.display) << c.size;

    // restore_display_text writes at most 1023 bytes.
    EXPECT_EQ(restored(std::string(2000, 'x')).size(), 1023u);
    // Code points that no record holds, and broken sequences, are copied as they are.
    EXPECT_EQ(restored(pua1 + "\x80" + "\xF3\xB0"), pua1 + "\x80" + "\xF3\xB0");
}

TEST_F(EmojiDisplayText, RegistryLimits) {
    // At most 1024 glyphs, U+F0000 .. U+F03FF; later clusters stay text.
    for (int i = 0; i < 1025; ++i) {
        std::string cluster = {'\xF0', '\x9F', static_cast<char>(0x90 + i / 64), static_cast<char>(0x80 + i % 64)};
        std::string out = filtered(cluster);
        if (i < 1024) {
            char expected[5];
            uint32_t cp = 0xF0000 + i;
            expected[0] = static_cast<char>(0xF0 | (cp >> 18));
            expected[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            expected[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            expected[3] = static_cast<char>(0x80 | (cp & 0x3F));
            expected[4] = 0;
            ASSERT_EQ(out, expected) << i;
        } else {
            EXPECT_EQ(out, cluster);
        }
    }
    EXPECT_EQ(emoji_glyph_registry().glyphs.size(), 1024u);

    // The pixel total: a glyph is added while the total is at most 8 MiB - 1.
    fake_emoji_install(&fake, 1024);  // 4 MiB a glyph
    EXPECT_EQ(filtered(grin), pua0);
    EXPECT_EQ(filtered(thumbs), pua1);
    EXPECT_EQ(filtered(flag_us), flag_us);
}

TEST(CountryFlagText, RegionalIndicatorPairs) {
    struct Case {
        const char* code;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"us", true, flag_us},
        {"US", true, flag_us},
        {"Gb", true, "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7"},
        {"az", true, "\xF0\x9F\x87\xA6\xF0\x9F\x87\xBF"},
        {"u1", false, ""},
        {"u", false, ""},
        {"", false, ""},
        {nullptr, false, ""},
        {"\xC3\x84" "B", false, ""},
    };
    for (const Case& c : cases) {
        char out[9];
        EXPECT_EQ(country_flag_text(c.code, out), c.ok) << (c.code ? c.code : "null");
        EXPECT_EQ(std::string(out), c.bytes);
    }
}

}  // namespace
