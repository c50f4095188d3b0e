// The chat panel drawn into a canvas: where it sits, how lines wrap, fade
// and drop out, and the picture itself against our golden one
// (ICEBRAND_WRITE_GOLDEN=1 writes it anew).
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qa/chat_panel.h"
#include "video_audio/png_writer.h"

namespace {

// The three colour channels differ, so a blend that mixed them up would show. A pixel counts as
// drawn only while its value is not exactly this one.
constexpr uint32_t background = 0xFF406080u;
// Start times are written as this minus an age, and the arithmetic is unsigned, so it must stay
// above the largest age used, 30000.
constexpr uint64_t now = 100000;

// Owns the pixels and a panel whose canvas points into them. Resizing pixels would leave that
// pointer dangling, and a copied Canvas would still draw into the original's pixels.
struct Canvas {
    std::vector<uint32_t> pixels;
    ChatPanel panel = {};

    Canvas(int width, int height) : pixels(size_t(width) * size_t(height), background) {
        panel.canvas = {pixels.data(), width, height};
    }

    // Lines go in oldest first; each is up for duration_ms from start_ms.
    void add(const char* user, const char* text, uint32_t colour, uint64_t start_ms, uint32_t duration_ms) {
        // The lines form a ring: line_count counts every line added, and its remainder picks the
        // slot. Once it reaches chat_line_capacity, each new line overwrites the oldest one.
        ChatLine& line = panel.lines[panel.line_count % chat_line_capacity];
        // snprintf cuts a name or text that is too long for its field and still ends it with a
        // zero.
        std::snprintf(line.user, sizeof line.user, "%s", user);
        std::snprintf(line.text, sizeof line.text, "%s", text);
        line.colour = colour;
        line.start_ms = start_ms;
        line.duration_ms = duration_ms;
        // This has to come before the increment: newest is the slot just filled, not the next one
        // to fill.
        panel.newest = panel.line_count % chat_line_capacity;
        panel.line_count += 1;
    }

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(panel.canvas.width) + size_t(x)]; }

    // The rows (y) and the columns (x) holding anything drawn.
    void drawn_bounds(int& left, int& right, int& top, int& bottom) const {
        // Both pairs start inside out, so the first drawn pixel replaces all four. With nothing
        // drawn they stay that way, right and bottom at -1.
        left = top = 1 << 30;
        right = bottom = -1;
        for (int y = 0; y < panel.canvas.height; ++y)
            for (int x = 0; x < panel.canvas.width; ++x)
                if (at(x, y) != background) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
    }

    int drawn_count() const {
        int n = 0;
        for (uint32_t p : pixels) n += p != background;
        return n;
    }
};

// Sets only the placement and the number of lines. The other settings keep their defaults, show
// among them.
ChatPanelSettings settings_with(bool right, bool top, int lines = 8) {
    ChatPanelSettings s;
    s.right = right;
    s.top = top;
    s.lines = lines;
    return s;
}

// The box of each row spans 2 pixels left of the text to 2 right of its
// shadow, from 1 above the glyphs to the row's end 10 pixels below.
TEST(ChatPanel, WhereThePanelSits) {
    struct Case {
        int width;
        bool right;
        bool top;
        int left;    // of the box
        int top_y;   // of the box
    };
    // One line "A: B" of 4 characters: a box 4 x 8 + 5 pixels wide.
    const Case cases[] = {
        {256, false, false, 6 - 2, 240 - (240 * 3 / 100 + 2) - 10 - 1},
        {256, true, false, 256 - (16 * 8 + 10) - 2, 240 - (240 * 3 / 100 + 2) - 10 - 1},
        {256, false, true, 6 - 2, 240 * 3 / 100 + 2 - 1},
        {640, true, true, 640 - (32 * 8 + 10) - 2, 240 * 3 / 100 + 2 - 1},
        {1200, true, true, 1200 - (48 * 8 + 10) - 2, 240 * 3 / 100 + 2 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.right ? " right" : " left") << (c.top ? " top" : " bottom"));
        Canvas canvas(c.width, 240);
        canvas.add("A", "B", 0xFFFF00, now - 10, 5000);
        chat_draw_panel(canvas.panel, settings_with(c.right, c.top), now);
        int left, right, top, bottom;
        canvas.drawn_bounds(left, right, top, bottom);
        EXPECT_EQ(left, c.left);
        // Both edges are inclusive: 36 columns further right makes 37 in all, from 2 of margin, 32
        // of text, 1 of shadow and 2 of margin.
        EXPECT_EQ(right, c.left + 4 * 8 + 4);
        EXPECT_EQ(top, c.top_y);
        EXPECT_EQ(bottom, c.top_y + 9);
    }
}

TEST(ChatPanel, LinesWrapFadeAndDropOut) {
    struct Case {
        const char* name;
        uint64_t start_ms;
        uint32_t duration_ms;
        const char* text;
        int rows;  // drawn; 0 nothing
    };
    // With 16 characters to a row, "one two three" takes 13 and " four" would make 18, so it
    // breaks there, and again before "seven". The 26 letters split into 16 and 10. A line is
    // already gone when its age equals its duration, as 5000 of 5000 shows.
    const Case cases[] = {
        {"short", now - 10, 5000, "hello", 1},
        {"wrapped at blanks", now - 10, 5000, "one two three four five six seven", 3},
        {"a word longer than a row is cut", now - 10, 5000, "abcdefghijklmnopqrstuvwxyz", 2},
        {"time up", now - 5000, 5000, "gone", 0},
        {"not started", now - 10, 0, "never", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(256, 240);
        canvas.add("", c.text, 0xFFFFFF, c.start_ms, c.duration_ms);
        chat_draw_panel(canvas.panel, settings_with(false, true), now);
        int left, right, top, bottom;
        canvas.drawn_bounds(left, right, top, bottom);
        // Each row adds 10 pixels to the height, so three rows span 30 and give 3.
        EXPECT_EQ(c.rows ? (bottom - top + 1) / 10 : 0, c.rows);
    }

    // Half a second left: the box is blended at half its alpha.
    Canvas fading(256, 240);
    fading.add("", "x", 0xFFFFFF, now - 500, 1000);
    chat_draw_panel(fading.panel, settings_with(false, true), now);
    // Both divisions truncate, so their order matters: 500 * 255 / 1000 is 127, and 150 * 127 /
    // 255 is 74.
    const int alpha = 150 * (500 * 255 / 1000) / 255;
    // Adding 127 before dividing by 255 rounds to the nearest value. For red, (12 * 74 + 64 * 181
    // + 127) / 255 is 49.
    const auto channel = [alpha](int src, int dst) { return uint32_t((src * alpha + dst * (255 - alpha) + 127) / 255); };
    const uint32_t box = 0xFF000000u | channel(0x0C, 0x40) << 16 | channel(0x0C, 0x60) << 8 | channel(0x14, 0x80);
    // Column 4, row 8 is the top left corner of the box. The text starts at column 6, row 9, so
    // neither glyph nor shadow covers this pixel.
    EXPECT_EQ(fading.at(4, 240 * 3 / 100 + 1), box);
}

TEST(ChatPanel, NewestLinesUpToTheCountAndNothingHidden) {
    Canvas canvas(256, 240);
    // Each line is "viewer: hi", short enough for one row, so the rows counted below equal the
    // lines shown.
    for (int i = 0; i < 50; ++i) canvas.add("viewer", "hi", 0x80FF80, now - 10, 5000);
    chat_draw_panel(canvas.panel, settings_with(false, false, 3), now);
    int left, right, top, bottom;
    canvas.drawn_bounds(left, right, top, bottom);
    EXPECT_EQ((bottom - top + 1) / 10, 3);

    Canvas hidden(256, 240);
    hidden.add("viewer", "hi", 0x80FF80, now - 10, 5000);
    ChatPanelSettings off = settings_with(false, false);
    // The line is still live at this time, so only the setting can keep it off the canvas.
    off.show = 0;
    chat_draw_panel(hidden.panel, off, now);
    EXPECT_EQ(hidden.drawn_count(), 0);
}

TEST(ChatPanel, BytesOutsideTheFontDrawTheLastGlyph) {
    Canvas last(16, 8), outside(16, 8);
    chat_draw_glyph(last.panel.canvas, 0, 0, '~', 0xFFFFFF, 255);
    // Where char is signed this value is negative, so the glyph lookup has to cope with bytes
    // below the font as well as above it.
    chat_draw_glyph(outside.panel.canvas, 0, 0, char(200), 0xFFFFFF, 255);
    // Without this, two blank canvases would also compare equal below.
    EXPECT_GT(last.drawn_count(), 0);
    EXPECT_EQ(last.pixels, outside.pixels);
}

// Both placements on one picture: names, wrapping, a fading line, a line
// without a name, and an expired line left out.
TEST(ChatPanel, GoldenPicture) {
    Canvas canvas(256, 240);
    canvas.add("old", "this one is over", 0xFF8080, now - 30000, 20000);
    canvas.add("puck", "what a save!", 0xFFD25A, now - 4000, 20000);
    canvas.add("", "goal for the home side", 0x80C0FF, now - 3000, 20000);
    // 500 ms are left of the 20000, which puts this line in its fade.
    canvas.add("ref", "fading out now", 0x80FF80, now - 19500, 20000);
    chat_draw_panel(canvas.panel, settings_with(false, false), now);
    // The second panel is drawn over the first on the same pixels, in the opposite corner.
    chat_draw_panel(canvas.panel, settings_with(true, true, 2), now);

    const std::string golden = ICEBRAND_TEST_SOURCE_DIR "/window/golden/chat_panel.png";
    // The process id keeps test processes running side by side from overwriting each other's
    // picture.
    const std::string drawn = std::string(::testing::TempDir()) + "/chat-panel-" + std::to_string(getpid()) + ".png";
    // Written before the comparison, so that the picture is there to look at when the test fails.
    ASSERT_TRUE(png_write_file(drawn.c_str(), canvas.pixels.data(), 256, 240));
    // After writing a new golden picture the test goes on and compares against it, which also
    // checks that the file reads back as drawn.
    if (std::getenv("ICEBRAND_WRITE_GOLDEN")) {
        ASSERT_TRUE(png_write_file(golden.c_str(), canvas.pixels.data(), 256, 240));
    }
    int width = 0, height = 0, channels = 0;
    // The last argument asks for three bytes a pixel whatever the file holds, which the i * 3
    // indexing below relies on.
    stbi_uc* rgb = stbi_load(golden.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(rgb, nullptr) << golden;
    // The loop reads three bytes of rgb for each canvas pixel, so a smaller picture must stop the
    // test here.
    ASSERT_EQ(width * height, int(canvas.pixels.size()));
    size_t differing = 0;
    for (size_t i = 0; i < canvas.pixels.size(); ++i) {
        // Packs the bytes as the canvas does, red highest. The loaded picture has no alpha, so the
        // next line masks it off the canvas pixel.
        const uint32_t want = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
        differing += (canvas.pixels[i] & 0xFFFFFF) != want;
    }
    stbi_image_free(rgb);
    EXPECT_EQ(differing, 0u) << "pixels differ from " << golden << "; drawn: " << drawn;
    // Only a matching picture is deleted. After a mismatch it stays under the name given in the
    // message.
    if (!differing) std::remove(drawn.c_str());
}

}  // namespace
