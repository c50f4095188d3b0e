/*
 * Checks how emoji and flags turn into bitmaps, with and without a colour font, and how a flag
 * sheet is accepted and searched. The backend choice, the loaded sheet and the logged line belong
 * to the process, so the tests that depend on them run their steps in a forked child and start
 * from nothing. Inside the child a failed check returns its own number from 10 upwards, and the
 * parent compares the exit code with 0. Sheets for two of the tests are drawn on the spot with
 * known colours, so sizes and pixels can be predicted.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_output.h"
#include "launcher/text/colour_emoji.h"
#include "launcher/text/launcher_fonts.h"
#include "scratch_folder.h"
#include "ui_kit/system_fonts.h"

namespace {

// The calls below pass the byte length themselves: 4 for this face and 8 for the flag, which is
// two letters of 4 bytes.
const char grinning_face[] = "\xF0\x9F\x98\x80";
const char japan_flag[] = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";  // J P

// A flag sheet of 26 x 26 cells with only the cells given filled.
std::string write_sheet(const ScratchFolder& folder, const char* name, int width, int height,
                        std::initializer_list<std::pair<char, char>> cells) {
    // Zero in all four channels leaves a cell fully transparent, and that is what the tests mean
    // by an empty cell.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    // A 2600 x 1560 sheet gives cells of 100 x 60. At a width of 2601 the division still gives
    // 100, with one column of pixels left over.
    const int cw = width / 26, ch = height / 26;
    for (auto [row_letter, column_letter] : cells) {
        const int row = row_letter - 'A', column = column_letter - 'A';
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                // The first letter picks the row and the second the column. J P is row 9, column
                // 15, so its cell starts at x 1500, y 540.
                uint8_t* p = &pixels[(size_t(row * ch + y) * size_t(width) + size_t(column * cw + x)) * 4];
                p[0] = y < ch / 2 ? 200 : 20;  // red over dark
                p[1] = 30;
                p[2] = 40;
                p[3] = 255;
            }
    }
    const std::string path = (folder.path / name).string();
    stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
    return path;
}

// The font search pointed at folders without fonts.
void hide_system_fonts(const ScratchFolder& empty) {
    // These calls change the environment of the process they run in, so the test calls this inside
    // the child and the parent keeps its own settings.
    setenv("XDG_DATA_DIRS", empty.path.c_str(), 1);
    setenv("XDG_DATA_HOME", empty.path.c_str(), 1);
    setenv("HOME", empty.path.c_str(), 1);
    unsetenv(pui_emoji_font_variable);
}

// Builds the fonts two times within one ImGui context, with 1 and then 2 as the last argument.
// Callers compare the child's whole standard error with a single line, so a message repeated by
// the second build would fail them.
int build_fonts_twice() {
    ImGui::CreateContext();
    LauncherTheme theme{};
    launcher_theme_for_platform(theme, "nes");
    pui_build_fonts(theme, "", "", "", "", 1);
    pui_build_fonts(theme, "", "", "", "", 2);
    ImGui::DestroyContext();
    return 0;
}

TEST(ColourEmoji, WithoutAColourFontTheBackendIsOffAndFlagsComeFromTheSheet) {
    ScratchFolder empty("kit_emoji_no_fonts");
    const std::string sheet = write_sheet(empty, "flags.png", 2600, 1560, {{'J', 'P'}});
    const ChildOutput child = run_in_child([&] {
        hide_system_fonts(empty);
        PuiEmojiBitmap bitmap{};
        // A gtest failure recorded in the child would be lost with it, so each check answers
        // through the exit code instead.
        if (std::string(pui_emoji_backend_name()) != "none" || pui_emoji_available()) return 10;
        if (pui_render_emoji(grinning_face, 4, 18, &bitmap) || bitmap.pixels) return 11;
        if (pui_render_emoji(japan_flag, 8, 18, &bitmap)) return 12;  // no sheet yet
        if (!pui_flag_atlas_load(sheet.c_str())) return 13;
        // The 100 x 60 cell keeps its shape when drawn 18 high: 18 * 100 / 60 = 30 wide.
        if (!pui_render_emoji(japan_flag, 8, 18, &bitmap) || bitmap.width != 30 || bitmap.height != 18) return 14;
        pui_free_emoji_bitmap(&bitmap);
        return build_fonts_twice();
    });
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.err, "[pui] color emoji backend: none; flags: bundled sheet\n");  // once, on the first build
}

TEST(ColourEmoji, DebiansColourFontRendersThroughFreeTypeAndHarfBuzz) {
    // The test goes ahead if the variable is set at all or the font file is found. The skip is
    // decided in the parent, before any fork.
    if (std::getenv(pui_emoji_font_variable) == nullptr && system_font_path(pui_emoji_font_file).empty())
        GTEST_SKIP() << "fonts-noto-color-emoji is not installed";
    const ChildOutput child = run_in_child([] {
        if (std::string(pui_emoji_backend_name()) != "freetype+harfbuzz") return 10;
        PuiEmojiBitmap bitmap{};
        if (!pui_render_emoji(grinning_face, 4, 18, &bitmap)) return 11;
        if (bitmap.height != 18 || bitmap.width < 12 || bitmap.width > 24) return 12;
        int opaque = 0;
        // The fourth byte of a pixel is its alpha. Counting the fully opaque ones tells a drawn
        // face from a blank bitmap of the right size.
        for (int i = 0; i < bitmap.width * bitmap.height; ++i) opaque += bitmap.pixels[i * 4 + 3] == 255;
        pui_free_emoji_bitmap(&bitmap);
        if (opaque < 50) return 13;
        // Twenty joined people shape into more than 16 glyphs; only 16 are drawn.
        std::string crowd;
        // The joining bytes go before each person but the first, so the text is 20 * 4 + 19 * 3 =
        // 137 bytes long.
        for (int i = 0; i < 20; ++i) crowd += std::string(i ? "\xE2\x80\x8D" : "") + "\xF0\x9F\xA7\x91";
        // Sixteen glyphs of at most 24 pixels, the widest accepted for the single face above, make
        // 384.
        if (!pui_render_emoji(crowd.data(), crowd.size(), 18, &bitmap) || bitmap.width > 16 * 24) return 14;
        pui_free_emoji_bitmap(&bitmap);
        return build_fonts_twice();
    });
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.err, "[pui] color emoji backend: freetype+harfbuzz; flags: provider\n");
}

TEST(ColourEmoji, TheFlagSheetMustBeWholeCellsAndLettersAreCaseBlind) {
    ScratchFolder folder("kit_flag_sheet");
    const std::string good = write_sheet(folder, "good.png", 2600, 1560, {{'G', 'B'}, {'J', 'P'}});
    const std::string odd = write_sheet(folder, "odd.png", 2601, 1560, {{'F', 'R'}});
    const ChildOutput child = run_in_child([&] {
        if (pui_flag_atlas_loaded() || pui_flag_atlas_load(odd.c_str())) return 10;
        if (!pui_flag_atlas_load(good.c_str())) return 11;
        if (pui_flag_atlas_load(odd.c_str())) return 12;  // refused; the good sheet stays
        // Letters match in either case, while a digit is turned down rather than used to work out
        // a cell.
        if (!pui_flag_atlas_has('g', 'b') || !pui_flag_atlas_has('G', 'B') || pui_flag_atlas_has('1', 'B')) return 13;
        if (pui_flag_atlas_has('F', 'R')) return 14;  // an empty cell
        PuiEmojiBitmap bitmap{};
        if (!pui_render_flag('j', 'p', 18, &bitmap) || bitmap.width != 30) return 15;
        // The top half red, the bottom dark, fully opaque.
        const uint8_t* top = bitmap.pixels;
        // Row 17 is the last of 18 and a row holds 30 pixels, so the bottom starts 17 * 30 * 4 =
        // 2040 bytes in.
        const uint8_t* bottom = bitmap.pixels + size_t(17 * 30) * 4;
        if (top[0] != 200 || top[3] != 255 || bottom[0] != 20) return 16;
        pui_free_emoji_bitmap(&bitmap);
        // F R has an empty cell in the good sheet, and J P is filled but asked for at height 0.
        // Both must fail.
        if (pui_render_flag('F', 'R', 18, &bitmap) || pui_render_flag('J', 'P', 0, &bitmap)) return 17;
        char first = 0, second = 0;
        if (!pui_flag_pair_letters(japan_flag, 8, &first, &second) || first != 'J' || second != 'P') return 18;
        if (pui_flag_pair_letters(grinning_face, 4, nullptr, nullptr)) return 19;
        return 0;
    });
    EXPECT_EQ(child.exit_code, 0);
}

TEST(ColourEmoji, TheBuiltFlagSheetHoldsOurFlagsAndLeavesTheRestEmpty) {
    const ChildOutput child = run_in_child([] {
        if (!pui_flag_atlas_load(KIT_FLAG_SHEET)) return 10;
        if (!pui_flag_atlas_has('J', 'P') || !pui_flag_atlas_has('F', 'R') || !pui_flag_atlas_has('s', 'e')) return 11;
        // Being two proper letters is not enough: a pair whose cell holds nothing counts as
        // absent.
        if (pui_flag_atlas_has('X', 'X') || pui_flag_atlas_has('U', 'S')) return 12;
        PuiEmojiBitmap bitmap{};
        if (!pui_render_emoji(japan_flag, 8, 18, &bitmap) || bitmap.width != 30) return 13;
        pui_free_emoji_bitmap(&bitmap);
        return 0;
    });
    EXPECT_EQ(child.exit_code, 0);
}

TEST(ColourEmoji, BadArgumentsRenderNothingAndTouchNothing) {
    // The sevens are markers: a refused call that cleared or filled the bitmap would change the
    // width checked below.
    PuiEmojiBitmap bitmap{7, 7, nullptr};
    EXPECT_EQ(pui_render_emoji(nullptr, 4, 18, &bitmap), 0);
    EXPECT_EQ(pui_render_emoji(grinning_face, 0, 18, &bitmap), 0);
    EXPECT_EQ(pui_render_emoji(grinning_face, 4, 0, &bitmap), 0);
    EXPECT_EQ(bitmap.width, 7);
    EXPECT_EQ(pui_render_emoji(grinning_face, 4, 18, nullptr), 0);
    pui_free_emoji_bitmap(nullptr);
}

}  // namespace
