// Battery-save services: the same-file test, the default save path and its
// fall-back to the user's data folder, and whole-file reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "runtime/battery_save.h"

namespace {

namespace fs = std::filesystem;

class BatterySave : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this suite side by side.
        folder = fs::path(ICEBRAND_TEST_BINARY_DIR) / "battery_save_test" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        const char* data_home = std::getenv("XDG_DATA_HOME");
        saved_data_home = data_home ? data_home : "";
        had_data_home = data_home != nullptr;
    }
    void TearDown() override {
        if (had_data_home) setenv("XDG_DATA_HOME", saved_data_home.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        fs::remove_all(folder);
    }
    void touch(const fs::path& path) { std::fclose(std::fopen(path.c_str(), "wb")); }
    fs::path folder;
    std::string saved_data_home;
    bool had_data_home = false;
};

TEST_F(BatterySave, PathsDiffer) {
    const fs::path rom = folder / "game.nes";
    touch(rom);
    fs::create_directories(folder / "sub");
    EXPECT_FALSE(paths_differ(rom.c_str(), rom.c_str()));
    EXPECT_FALSE(paths_differ(rom.c_str(), (folder / "sub" / ".." / "game.nes").c_str()));
    EXPECT_TRUE(paths_differ(rom.c_str(), (folder / "game.sav").c_str()));  // not there yet: its folder is
    // A save in a folder not made yet (a fresh install's saves folder) is no
    // existing file, unless its spelling leads back to one.
    EXPECT_TRUE(paths_differ(rom.c_str(), (folder / "missing" / "game.sav").c_str()));
    EXPECT_FALSE(paths_differ(rom.c_str(), (folder / "missing" / ".." / "game.nes").c_str()));
    EXPECT_FALSE(paths_differ((folder / "missing" / "a.sav").c_str(), (folder / "missing" / "." / "a.sav").c_str()));
    EXPECT_TRUE(paths_differ((folder / "missing" / "a.sav").c_str(), (folder / "missing" / "b.sav").c_str()));
    // A hard link is the same file under another name.
    fs::create_hard_link(rom, folder / "linked.nes");
    EXPECT_FALSE(paths_differ(rom.c_str(), (folder / "linked.nes").c_str()));
    // A relative spelling of the same file.
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    EXPECT_FALSE(paths_differ("game.nes", rom.c_str()));
    EXPECT_TRUE(paths_differ("game.sav", rom.c_str()));
    fs::current_path(here);
}

TEST_F(BatterySave, DefaultPathBesideTheProgram) {
    char out[save_path_capacity];
    ASSERT_TRUE(default_save_path_in(folder.c_str(), "games/My.Game.nes", "sav", out));
    EXPECT_EQ(std::string(out), (folder / "saves" / "My.Game.sav").string());
    // Choosing the path makes nothing: the first stored save makes the folder.
    EXPECT_FALSE(fs::exists(folder / "saves"));
    ASSERT_TRUE(default_save_path_in(folder.c_str(), "C:\\roms\\side", "fdssave", out));
    EXPECT_EQ(std::string(out), (folder / "saves" / "side.fdssave").string());
}

TEST_F(BatterySave, ReadOnlyInstallSavesInTheDataFolder) {
    // A program folder that cannot hold a saves folder (here a file stands
    // where the folder would be).
    const fs::path install = folder / "install";
    fs::create_directories(install);
    touch(install / "saves");
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    char out[save_path_capacity];
    ASSERT_TRUE(default_save_path_in(install.c_str(), "game.nes", "sav", out));
    EXPECT_EQ(std::string(out), (folder / "data" / "icebrand" / "saves" / "game.sav").string());
    EXPECT_FALSE(fs::exists(folder / "data"));
    // Without XDG_DATA_HOME, ~/.local/share.
    unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::string saved_home = home;
    setenv("HOME", (folder / "home").c_str(), 1);
    ASSERT_TRUE(default_save_path_in(install.c_str(), "game.nes", "sav", out));
    EXPECT_EQ(std::string(out), (folder / "home" / ".local" / "share" / "icebrand" / "saves" / "game.sav").string());
    setenv("HOME", saved_home.c_str(), 1);
}

// The stem keeps at most 511 characters; a path that still does not fit is
// refused.
TEST_F(BatterySave, DefaultPathTooLong) {
    char out[save_path_capacity];
    const std::string name(save_path_capacity, 'x');
    ASSERT_TRUE(default_save_path_in(folder.c_str(), name.c_str(), "sav", out));
    EXPECT_EQ(std::string(out), (folder / "saves" / (std::string(save_stem_capacity, 'x') + ".sav")).string());
    const fs::path deep = folder / std::string(200, 'a') / std::string(200, 'b') / std::string(200, 'c');
    fs::create_directories(deep);
    EXPECT_FALSE(default_save_path_in(deep.c_str(), name.c_str(), "sav", out));
}

TEST_F(BatterySave, ReadWholeFile) {
    size_t length = 99;
    bool missing = false;
    EXPECT_EQ(read_whole_file((folder / "none").c_str(), length, missing), nullptr);
    EXPECT_TRUE(missing);
    EXPECT_EQ(length, 0u);
    touch(folder / "empty");
    uint8_t* bytes = read_whole_file((folder / "empty").c_str(), length, missing);
    ASSERT_NE(bytes, nullptr);  // an empty file still gets a buffer
    EXPECT_EQ(length, 0u);
    std::free(bytes);
    FILE* file = std::fopen((folder / "three").c_str(), "wb");
    std::fputs("abc", file);
    std::fclose(file);
    bytes = read_whole_file((folder / "three").c_str(), length, missing);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
    std::free(bytes);
}

}  // namespace
