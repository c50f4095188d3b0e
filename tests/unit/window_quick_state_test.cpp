// The quick-state file: named after the ROM, in the saves folder beside
// config.ini (where an installed program's battery saves go too), and its
// timed messages.
#include <gtest/gtest.h>

#include <string>

#include "session/session.h"
#include "window/quick_state.h"
#include "window/window_state.h"

namespace {

std::string quick_state_path(const char* rom, bool disk) {
    std::snprintf(window_options.rom_path, sizeof window_options.rom_path, "%s", rom);
    window_state.disk_program = disk;
    char path[1200] = "";
    EXPECT_TRUE(window_quick_state_path(path, sizeof path));
    window_state.disk_program = false;
    window_options.rom_path[0] = '\0';
    return path;
}

TEST(WindowQuickState, NamedAfterTheRomBesideConfigIni) {
    const std::string folder = std::string(config_default_folder()) + "/saves/";
    EXPECT_EQ(quick_state_path("/somewhere/else/x.nes", false), folder + "x.cycstate");
    EXPECT_EQ(quick_state_path("y.fds", true), folder + "y.state");
    EXPECT_EQ(quick_state_path("", false), folder + "game.cycstate");
    // A leading '.' is part of the name, not an extension.
    EXPECT_EQ(quick_state_path("games/.hidden", false), folder + ".hidden.cycstate");
    EXPECT_EQ(quick_state_path("games/.hidden.nes", false), folder + ".hidden.cycstate");
    // The stem keeps at most 511 characters.
    const std::string long_name(600, 'n');
    EXPECT_EQ(quick_state_path((long_name + ".nes").c_str(), false), folder + std::string(511, 'n') + ".cycstate");
}

TEST(WindowQuickState, AFailedLoadSaysWhyAndKeepsTheFrameCounter) {
    std::snprintf(session_state.quick_state_path, sizeof session_state.quick_state_path, "/nonexistent/q.cycstate");
    session_state.frame = 77;
    EXPECT_FALSE(window_quick_load());
    EXPECT_STREQ(window_state.notice.title, "STATE NOT LOADED");
    EXPECT_NE(window_state.notice.body[0], '\0');
    EXPECT_EQ(session_state.frame, 77);
    EXPECT_FALSE(window_quick_save());
    EXPECT_STREQ(window_state.notice.title, "STATE NOT SAVED");
    window_state = WindowState{};
    session_state = SessionState{0, 1, 0, ""};
}

}  // namespace
