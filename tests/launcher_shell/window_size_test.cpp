// The launcher window's size: the first fit against the usable area, the
// final size once the window exists, the scale sources, and the size kept
// in launcher-window.ini.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/shell/launcher_window_ini.h"
#include "launcher/shell/window_fit.h"

namespace {

struct FitCase {
    PuiSize wanted, area, expected;
};

TEST(WindowFit, FirstFitAgainstTheUsableArea) {
    const FitCase cases[] = {
        {{1100, 880}, {1920, 1200}, {1100, 880}},  // fits as wanted
        {{1100, 880}, {1280, 800}, {920, 736}},    // s = 736 / 880
        {{1100, 880}, {900, 700}, {820, 636}},     // 795 raised to the 820 floor
        {{1100, 880}, {700, 500}, {545, 436}},     // the floors do not fit: the area wins
        {{1100, 880}, {60, 2000}, {1100, 880}},    // an area under 64 keeps the wanted size
    };
    for (const FitCase& c : cases) {
        const PuiSize fit = pui_fit_initial(c.wanted, c.area);
        EXPECT_EQ(fit.width, c.expected.width) << c.area.width << "x" << c.area.height;
        EXPECT_EQ(fit.height, c.expected.height) << c.area.width << "x" << c.area.height;
    }
}

// The final size starts from the first fit, so a window that had to shrink
// keeps the documented size instead of growing back to the wanted one.
TEST(WindowFit, FinalSizeKeepsTheFirstFit) {
    const PuiSize first = pui_fit_initial({1100, 880}, {1280, 800});
    const PuiFinalFit plain = pui_fit_final(first, 1.0f, {0, 0, 1280, 800}, {});
    EXPECT_EQ(plain.size.width, 920);
    EXPECT_EQ(plain.size.height, 736);
    EXPECT_FALSE(plain.shrunk);
    EXPECT_EQ(plain.position.width, (1280 - 920) / 2);
    EXPECT_EQ(plain.position.height, (800 - 736) / 2);

    // Frame borders take their room from the same margin.
    const PuiFinalFit framed = pui_fit_final(first, 1.0f, {0, 0, 1280, 800}, {30, 2, 2, 2});
    EXPECT_EQ(framed.size.height, 800 - 30 - 2 - 64);
    EXPECT_TRUE(framed.shrunk);
    EXPECT_GE(framed.position.height, 30);

    // A forced scale of 2: twice the first fit, shrunk to the area.
    const PuiFinalFit doubled = pui_fit_final({1100, 880}, 2.0f, {0, 0, 1920, 1200}, {});
    EXPECT_EQ(doubled.size.width, 1856);
    EXPECT_EQ(doubled.size.height, 1136);
    EXPECT_TRUE(doubled.shrunk);
    const PuiFinalFit roomy = pui_fit_final({1100, 880}, 2.0f, {0, 0, 3840, 2160}, {});
    EXPECT_EQ(roomy.size.width, 2200);
    EXPECT_EQ(roomy.size.height, 1760);
}

TEST(WindowScale, ForcedScaleAndAreaTexts) {
    EXPECT_EQ(pui_forced_scale("2"), 2.0f);
    EXPECT_EQ(pui_forced_scale("4"), 4.0f);
    for (const char* ignored : {"1", "0.5", "5", "text", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(pui_forced_scale(ignored), 0.0f) << (ignored ? ignored : "(null)");
    PuiSize area{};
    EXPECT_TRUE(pui_parse_area("1280x800", area));
    EXPECT_EQ(area.width, 1280);
    EXPECT_FALSE(pui_parse_area("0x800", area));
    EXPECT_FALSE(pui_parse_area("wide", area));
}

TEST(WindowScale, DesktopScaleSources) {
    struct Case {
        const char* xft;
        const char* gdk;
        float scale;
        const char* source;
    };
    const Case cases[] = {
        {"192", nullptr, 2.0f, "Xft.dpi"},  {"72", nullptr, 1.0f, "Xft.dpi"},  {"480", nullptr, 4.0f, "Xft.dpi"},
        {nullptr, "3", 3.0f, "GDK_SCALE"}, {nullptr, "0", 1.0f, "default"},    {nullptr, nullptr, 1.0f, "default"},
        {"0", "2", 2.0f, "GDK_SCALE"},     {"96", "3", 1.0f, "Xft.dpi"},
    };
    for (const Case& c : cases) {
        const char* source = nullptr;
        EXPECT_FLOAT_EQ(pui_desktop_scale_from(c.xft, c.gdk, &source), c.scale) << (c.xft ? c.xft : "-");
        EXPECT_STREQ(source, c.source) << (c.xft ? c.xft : "-");
    }
}

class WindowIni : public ::testing::Test {
protected:
    // A folder of the process's own: CTest runs this fixture's tests side by side.
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("launcher_window_ini_" + std::to_string(getpid()));
    std::string path;
    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "launcher-window.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    LauncherWindowSize read_text(const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        return launcher_window_ini_read(path.c_str());
    }
};

TEST_F(WindowIni, PathBesideTheConfigFile) {
    char out[1024];
    ASSERT_TRUE(launcher_window_ini_path("/home/a/config.ini", out, sizeof out));
    EXPECT_STREQ(out, "/home/a/launcher-window.ini");
    ASSERT_TRUE(launcher_window_ini_path("C:\\games\\config.ini", out, sizeof out));
    EXPECT_STREQ(out, "C:\\games\\launcher-window.ini");
    ASSERT_TRUE(launcher_window_ini_path("config.ini", out, sizeof out));
    EXPECT_STREQ(out, "launcher-window.ini");
    EXPECT_FALSE(launcher_window_ini_path("", out, sizeof out));
    EXPECT_FALSE(launcher_window_ini_path(nullptr, out, sizeof out));
    const std::string deep = "/" + std::string(1010, 'a') + "/config.ini";
    EXPECT_FALSE(launcher_window_ini_path(deep.c_str(), out, sizeof out));
}

TEST_F(WindowIni, ReadingTakesOnlyWholeNumbersInRange) {
    struct Case {
        const char* text;
        int width, height;
    };
    const Case cases[] = {
        {"logical_width=900\nlogical_height=700\n", 900, 700},
        {"logical_width= 1280\r\nlogical_height=700\n", 1280, 700},
        {"logical_width=150\nlogical_height=700\n", 1100, 880},   // under 200
        {"logical_width=1000x\nlogical_height=700\n", 1100, 880},  // a letter after it
        {"logical_width=900\nlogical_height=700\nlogical_width=800\n", 800, 700},  // later lines win
        {"logical_width=900\nlogical_height=700\nlogical_width=99999999999999999999\n", 1100, 880},  // overflow clears
        {"logical_width=900\n", 1100, 880},
        {" logical_width=900\nlogical_height=700\n", 1100, 880},  // the key must start the line
        {"logical_width=16384\nlogical_height=200\n", 16384, 200},
    };
    for (const Case& c : cases) {
        const LauncherWindowSize size = read_text(c.text);
        EXPECT_EQ(size.width, c.width) << c.text;
        EXPECT_EQ(size.height, c.height) << c.text;
    }
    EXPECT_EQ(launcher_window_ini_read((folder / "none.ini").string().c_str()).width, 1100);
}

TEST_F(WindowIni, WritesExactlyThreeLinesAndRefusesBadSizes) {
    ASSERT_TRUE(launcher_window_ini_write(path.c_str(), {1024, 768}));
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(text.str(), "# Launcher dimensions in logical UI units.\nlogical_width=1024\nlogical_height=768\n");
    EXPECT_FALSE(launcher_window_ini_write(path.c_str(), {199, 768}));
    EXPECT_FALSE(launcher_window_ini_write(path.c_str(), {1024, 16385}));
    EXPECT_EQ(launcher_window_ini_read(path.c_str()).width, 1024);
    EXPECT_FALSE(launcher_window_ini_write((folder / "missing" / "x.ini").string().c_str(), {1024, 768}));
}

}  // namespace
