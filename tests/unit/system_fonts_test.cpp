// Fonts are found by file name in the XDG font folders, a few levels down,
// and a name that is a path finds nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui_kit/system_fonts.h"

namespace fs = std::filesystem;

namespace {

class SystemFonts : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("icebrand-fonts-" + std::to_string(::getpid()));
        fs::create_directories(root / "home/fonts/truetype/lato");
        // Deep.ttf goes five folders below fonts and Lato-Regular.ttf two; the search must reach
        // the second but not the first.
        fs::create_directories(root / "data/fonts/a/b/c/d/e");
        std::ofstream(root / "home/fonts/truetype/lato/Lato-Regular.ttf") << "font";
        std::ofstream(root / "data/fonts/Symbols.ttf") << "font";
        std::ofstream(root / "data/fonts/a/b/c/d/e/Deep.ttf") << "font";
        // A folder named like a font: a match by name alone is not enough, it must be a file.
        fs::create_directories(root / "data/fonts/Folder.ttf");
        ::setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", ("/nonexistent:" + (root / "data").string()).c_str(), 1);
    }
    // The variables belong to the whole process, so they are cleared before the folders they point
    // to disappear.
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_DATA_DIRS");
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(SystemFonts, FindsFilesByNameInTheFontFolders) {
    EXPECT_EQ(system_font_path("Lato-Regular.ttf"), (root / "home/fonts/truetype/lato/Lato-Regular.ttf").string());
    EXPECT_EQ(system_font_path("Symbols.ttf"), (root / "data/fonts/Symbols.ttf").string());
    // The path with lato/ names a file that exists, and its bare name is found above.
    for (const char* absent : {"Missing.ttf", "Deep.ttf", "Folder.ttf", "lato/Lato-Regular.ttf", ""})
        EXPECT_EQ(system_font_path(absent), "") << absent;
}

}  // namespace
