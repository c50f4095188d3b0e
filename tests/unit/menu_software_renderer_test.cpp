// The software menu renderer on pixels: geometry at one and two times
// scale, the rows and the accent colour, text cut at the value column, and
// the notice box alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime_ui/menu_software_renderer.h"

namespace {

constexpr uint32_t nes_accent = 0xFFE43127u, nes_panel_edge = nes_accent, nes_highlight = 0xFF2C2F36u;

int32_t stored[32];
int get(void*, const RuntimeMenuItem* item, int32_t* v) {
    *v = stored[item->min];
    return 1;
}

struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0xFF808080u) {}
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Fixture {
    std::vector<std::string> labels;
    std::vector<RuntimeMenuItem> items;
    RuntimeMenu* menu;
    explicit Fixture(int count) {
        for (int i = 0; i < count; ++i) labels.push_back("ROW " + std::to_string(i));
        for (int i = 0; i < count; ++i) {
            RuntimeMenuItem item = {};
            item.key = labels[size_t(i)].c_str();
            item.section = "Video";
            item.label = labels[size_t(i)].c_str();
            item.kind = RUNTIME_MENU_RANGE;
            item.min = i;  // where get finds the value
            item.max = 100;
            items.push_back(item);
        }
        RuntimeMenuConfig config = {};
        config.items = items.data();
        config.item_count = items.size();
        config.ops.get = get;
        config.console_code = "NES";
        config.title = "Icebrand";
        menu = runtime_menu_create(&config);
        runtime_menu_open(menu);
        runtime_menu_enter_section(menu, 0);
    }
    ~Fixture() { runtime_menu_free(menu); }
    Picture draw(int width, int height) {
        Picture picture(width, height);
        runtime_menu_render_software(menu, picture.pixels.data(), width, height, width * 4);
        return picture;
    }
};

TEST(SoftwareMenu, PanelRowsAndCursorAtOneAndTwoTimesScale) {
    Fixture f(20);
    for (int scale : {1, 2}) {
        const Picture p = f.draw(256 * scale, 240 * scale);
        const int X = scale;
        EXPECT_EQ(p.at(6 * X - 1, 100), 0xFF000000u | ((0x80 * (255 - 130)) / 255 * 0x010101u));  // dimmed game
        EXPECT_EQ(p.at(6 * X, 100 * X), nes_panel_edge);             // the panel's outline
        EXPECT_EQ(p.at(6 * X + 244 * X - 1, 100 * X), nes_panel_edge);
        EXPECT_EQ(p.at(10 * X, 38 * X - 3 * X), nes_highlight);      // the cursor row's highlight
        EXPECT_NE(p.at(10 * X, 38 * X + 15 * X - 3 * X), nes_highlight);  // only the cursor row
        // The cursor row's value in accent, right-aligned to the text area.
        bool accent_in_value = false;
        for (int x = 200 * X; x < 242 * X; ++x)
            for (int y = 38 * X; y < 45 * X; ++y) accent_in_value |= p.at(x, y) == nes_accent;
        EXPECT_TRUE(accent_in_value) << scale;
    }
    // Eleven rows fit above the footer at 256 x 240: the cursor on row 11
    // scrolls the list by one.
    f.menu->cursor = 11;
    const Picture p = f.draw(256, 240);
    EXPECT_EQ(p.at(10, 38 + 10 * 15 - 3), nes_highlight);
}

TEST(SoftwareMenu, TextTakesNoRoomForNonAsciiAndStopsAtTheLimit) {
    Picture p(64, 16);
    const int end = runtime_menu_draw_text(p.pixels.data(), 64, 16, 64 * 4, 0, 0, 1, 0xFFFFFF, "A\xC3\xA9" "B", 64);
    EXPECT_EQ(end, 12);  // two glyphs
    EXPECT_EQ(runtime_menu_text_width("A\xC3\xA9" "B", 2), 24);
    EXPECT_EQ(p.at(1, 0), 0xFFFFFFFFu);  // the top of the A
    EXPECT_EQ(p.at(0, 0), 0xFF808080u);
    const int cut = runtime_menu_draw_text(p.pixels.data(), 64, 16, 64 * 4, 0, 8, 1, 0xFFFFFF, "ABCDEF", 16);
    EXPECT_EQ(cut, 12);  // the third glyph would pass the limit
    // Lower case uses the upper-case glyph; unknown characters the fallback.
    Picture lower(12, 8), upper(12, 8);
    runtime_menu_draw_text(lower.pixels.data(), 12, 8, 48, 0, 0, 1, 0xFFFFFF, "a~", 12);
    runtime_menu_draw_text(upper.pixels.data(), 12, 8, 48, 0, 0, 1, 0xFFFFFF, "A?", 12);
    EXPECT_EQ(lower.pixels, upper.pixels);
}

TEST(SoftwareMenu, BlendingAndClipping) {
    Picture p(8, 8);
    runtime_menu_fill_rect(p.pixels.data(), 8, 8, 32, -4, -4, 6, 6, 0xFF0000, 255);
    EXPECT_EQ(p.at(1, 1), 0xFFFF0000u);
    EXPECT_EQ(p.at(2, 2), 0xFF808080u);
    runtime_menu_fill_rect(p.pixels.data(), 8, 8, 32, 4, 4, 10, 10, 0x000000, 128);
    EXPECT_EQ(p.at(7, 7), 0xFF3F3F3Fu);  // (0 x 128 + 128 x 127) / 255
}

TEST(SoftwareMenu, AClosedMenuDrawsOnlyItsNotice) {
    Fixture f(1);
    runtime_menu_close(f.menu);
    Picture untouched = f.draw(256, 240);
    EXPECT_EQ(untouched.at(128, 120), 0xFF808080u);
    runtime_menu_set_notice(f.menu, nullptr, "HELLO\nWORLD");
    const Picture p = f.draw(256, 240);
    // Box: widest line 30 + 8, two lines: 38 x 24 at (109, 4).
    EXPECT_EQ(p.at(109, 4), nes_accent);
    EXPECT_EQ(p.at(109 + 37, 4 + 23), nes_accent);
    EXPECT_EQ(p.at(109 + 38, 10), 0xFF808080u);
    bool text = false;
    for (int x = 113; x < 143; ++x) text |= p.at(x, 8) == 0xFFEBEBEDu;
    EXPECT_TRUE(text);  // the body in text colour
    EXPECT_EQ(p.at(128, 120), 0xFF808080u);
}

}  // namespace
