/*
 * Tests the path and text helpers and the small drawing helpers the launcher pages share. Anything
 * that measures or draws text runs inside a PageFrame, because ImGui needs a current frame and
 * font for it. The drawing helpers return little, so their results are read from ImGui itself: the
 * last item's rectangle, the cursor, the number of vertices added and the text the frame reports.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "launcher/text/text_utils.h"
#include "launcher/widgets/shared_widgets.h"
#include "page_frame.h"

namespace {

// SDL hands over a string that the caller must free, or null on failure, which becomes an empty
// folder. A missing final slash is added so that the tests can append relative paths directly.
std::string base_path() {
    char* base = SDL_GetBasePath();
    std::string folder = base ? base : "";
    SDL_free(base);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

TEST(TextUtilities, AssetPathsResolveBesideTheExecutableUnlessAbsolute) {
    const std::string base = base_path();
    ASSERT_FALSE(base.empty());
    // Backslashes become slashes in absolute and relative paths alike. A null path gives the bare
    // folder.
    EXPECT_EQ(resolve_asset_path("C:\\games\\fonts\\a.ttf"), "C:/games/fonts/a.ttf");
    EXPECT_EQ(resolve_asset_path("assets\\img\\flags.png"), base + "assets/img/flags.png");
    EXPECT_EQ(resolve_asset_path("assets/img/flags.png"), base + "assets/img/flags.png");
    EXPECT_EQ(resolve_asset_path("/usr/share/x.png"), "/usr/share/x.png");
    EXPECT_EQ(resolve_asset_path(nullptr), base);
    EXPECT_EQ(resolve_asset_path("1:/x"), base + "1:/x");  // not a drive letter
}

TEST(TextUtilities, TextsAreCutToAPixelWidth) {
    PageFrame frame;
    frame.run([] {
        const float char_width = ImGui::CalcTextSize("a").x;
        char out[64];
        shorten_path_to_width("/games/roms/game.nes", out, sizeof out, 1000);
        EXPECT_STREQ(out, "/games/roms/game.nes");
        shorten_path_to_width("/games/roms/game.nes", out, sizeof out, 1);
        EXPECT_STREQ(out, "\xE2\x80\xA6");
        // The width is exactly that of the wanted result, so a text that just fits must be
        // accepted. The path loses its front, while the plain text further down loses its end.
        shorten_path_to_width("/games/roms/game.nes", out, sizeof out, ImGui::CalcTextSize("\xE2\x80\xA6game.nes").x);
        EXPECT_STREQ(out, "\xE2\x80\xA6game.nes");  // the file name stays visible

        EXPECT_EQ(shorten_text_to_width("short", 1000), "short");
        EXPECT_EQ(shorten_text_to_width("abcdefgh", ImGui::CalcTextSize("abc...").x), "abc...");
        // Even when the dots themselves are too wide they are returned, so the result can be wider
        // than asked.
        EXPECT_EQ(shorten_text_to_width("abc", 1), "...");
        // A cut never leaves half of a three-byte character before the dots.
        const std::string japanese = "ab\xE3\x81\x82\xE3\x81\x84";
        // Steps through the widths a pixel at a time, so the cut lands at many places, including
        // those where a byte count would split a character.
        for (float width = 0; width < 12 * char_width; width += 1) {
            const std::string cut = shorten_text_to_width(japanese, width);
            // Takes the dots off if there are any, leaving the part that came from the text. An
            // uncut text stays whole.
            const std::string kept = cut.substr(0, cut.size() - (cut.size() >= 3 && cut.ends_with("...") ? 3 : 0));
            EXPECT_TRUE(japanese.starts_with(kept)) << width;
            // The two Japanese characters fill bytes 2 to 4 and 5 to 7. Lengths of 3, 4, 6 or 7
            // would mean a cut inside one of them.
            EXPECT_TRUE(kept.size() == 0 || kept.size() == 1 || kept.size() == 2 || kept.size() == 5 ||
                        kept.size() == 8)
                << kept.size();
        }
    });
}

TEST(SharedWidgets, TheFittedTextureKeepsItsAspectAndAnEmptyBoxKeepsTheLayout) {
    PageFrame frame;
    frame.run([] {
        const ImVec2 start = ImGui::GetCursorScreenPos();
        draw_texture_fitted(7, 200, 100, 50, 50);
        // The smaller of 50 / 200 and 50 / 100 sets the scale, 0.25, giving 50 by 25.
        EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 50);
        EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().y, 25);
        EXPECT_FLOAT_EQ(ImGui::GetItemRectMin().x, start.x);  // not centred
        draw_texture_fitted(0, 200, 100, 40, 30);
        // With texture 0 the whole box is reserved. Fitting by aspect would have made it 40 by 20,
        // and the layout would shift.
        EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 40);
        EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().y, 30);
    });
}

TEST(SharedWidgets, ADisabledActionButtonNeverClicksButStillGlows) {
    PageFrame frame;
    LauncherTheme theme{};
    launcher_theme_for_platform(theme, "nes");
    pui_set_current_theme(&theme);
    bool pressed = false;
    int vertices_disabled = 0, vertices_enabled = 0;
    auto draw = [&](bool enabled, int* vertices) {
        return frame.run([&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            const int before = list->VtxBuffer.Size;
            // The button is called before the old value is looked at, so it is drawn in each frame
            // and a press in any frame is remembered.
            pressed = draw_action_button("##play", "PLAY", enabled, true, ImVec2(180, 48)) || pressed;
            *vertices = list->VtxBuffer.Size - before;
        });
    };
    const std::string text = draw(false, &vertices_disabled);
    EXPECT_TRUE(shows(text, "PLAY"));
    frame.click(frame.item({}, {"##play"}));
    draw(false, &vertices_disabled);
    // Two frames follow the click, one more than the enabled button below needs to report its
    // press.
    draw(false, &vertices_disabled);
    EXPECT_FALSE(pressed);
    EXPECT_GT(vertices_disabled, 0);
    draw(true, &vertices_enabled);
    EXPECT_EQ(vertices_enabled, vertices_disabled);  // same glow rings, body, border and label
    frame.click(frame.item({}, {"##play"}));
    draw(true, &vertices_enabled);
    EXPECT_TRUE(pressed);
    // The current theme is a pointer to a local of this test, so it has to be cleared before that
    // local goes away.
    pui_set_current_theme(nullptr);
}

TEST(SharedWidgets, TheRowLabelAndHeadingKeepTheirSpacing) {
    PageFrame frame;
    LauncherTheme theme{};
    launcher_theme_for_platform(theme, "nes");
    const std::string text = frame.run([&] {
        const float x = ImGui::GetCursorScreenPos().x;
        draw_row_label("Volume", theme);
        // The label leaves the cursor on its own line, 16 pixels past its right edge, ready for a
        // control.
        EXPECT_FLOAT_EQ(ImGui::GetCursorScreenPos().x, ImGui::GetItemRectMax().x + 16);
        // Ends the label's line. Without it the heading would start beside the label and not at
        // the left edge held in x.
        ImGui::NewLine();
        draw_section_title("VIDEO");
        EXPECT_GT(ImGui::GetItemRectSize().x, ImGui::CalcTextSize("VIDEO").x + 10);
        EXPECT_FLOAT_EQ(ImGui::GetItemRectMin().x, x);
    });
    EXPECT_TRUE(shows(text, "Volume"));
    EXPECT_TRUE(shows(text, "VIDEO"));
}

}  // namespace
