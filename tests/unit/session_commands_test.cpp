// The session's commands on the headless machine: settings, the disk
// system's HLE switches, cheats and pokes, the picture and the screenshot.
// Each answers with success or a sentence and does its follow-up once; where
// the QA server and the window both reach a command, both routes are driven
// and its effects counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "atomic_file_test_support.h"
#include "fds_test_disk.h"
#include "nes_menu_test_support.h"
#include "qa/tcp_commands.h"
#include "runtime/mod_api.h"
#include "runtime/disk_save.h"
#include "runtime_ui/nes_menu.h"
#include "session/session.h"
#include "state_test_support.h"
#include "window/window_screenshot.h"
#include "window/window_state.h"

namespace {

using namespace nes_menu_test;

// Counters bumped by the callbacks below. Tests zero them before the command under test, so a
// count of 1 means that command alone did its follow-up once.
struct Effects {
    int saves = 0;    // config.ini written out (the game's keys are asked for once per try)
    int applies = 0;  // the window's part of applying
};
Effects effects;

void count_save(uint64_t, FILE*) { ++effects.saves; }
void count_apply() { ++effects.applies; }
const GameConfigAdapter counting_game = {0, nullptr, count_save};

// A missing file reads as an empty string, so a caller that compares two files must also check
// that one of them has content.
std::string read_all(const std::string& path) {
    const auto bytes = read_file_bytes(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Each test gets its own scratch folder, a freshly powered machine, default settings and a
// counting settings host. The settings host and the held cheats belong to the session and outlast
// the fixture, which is why TearDown clears both.
class SessionCommands : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string config;

    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(power_on_frame_program());
        window_settings_defaults(settings);
        config = dir.file("config.ini");
        install(config.c_str());
        effects = {};
    }
    void TearDown() override {
        session_install_settings(nullptr);
        session_cheat("UNHOLD ALL");
    }
    // Swaps the settings path while keeping the same record and counting callbacks, so a test can
    // aim the save at another place in mid-run.
    void install(const char* path) {
        const SessionSettingsHost host = {&settings, path, &counting_game, count_apply};
        session_install_settings(&host);
    }
};

TEST_F(SessionCommands, SettingsApplyAndSave) {
    struct Case {
        const char* name;
        bool installed;
        const char* path;  // relative to the scratch folder; null: none
        bool ok;
        const char* message;
        int saves;
    };
    // Saving and applying are judged apart. A null path reaches the host as an empty string, which
    // means there is nowhere to save: the call succeeds and asks for no keys. With a folder in the
    // way the keys are asked for once before the write fails, hence one save counted beside a
    // failed result.
    const Case cases[] = {
        {"no settings", false, "config.ini", false, "no settings in this session", 0},
        {"kept", true, "config.ini", true, "", 1},
        {"no path", true, nullptr, true, "", 0},
        {"a folder in the way", true, "folder", false, "cannot write the settings file", 1},
    };
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    for (const Case& c : cases) {
        const std::string path = c.path ? dir.file(c.path) : std::string();
        if (c.installed) install(path.c_str());
        else session_install_settings(nullptr);
        effects = {};
        const SessionResult saved = session_settings_save();
        EXPECT_EQ(saved.ok, c.ok) << c.name;
        // Compares just the opening of the message, so the text may go on with details after it.
        EXPECT_EQ(std::string(saved.message).substr(0, std::strlen(c.message)), c.message) << c.name;
        EXPECT_EQ(effects.saves, c.saves) << c.name;
        // Applying does not depend on the save: it still succeeds in the row where the file could
        // not be written.
        const SessionResult applied = session_settings_apply();
        EXPECT_EQ(applied.ok, c.installed) << c.name;
        EXPECT_EQ(effects.applies, c.installed ? 1 : 0) << c.name;
    }
    EXPECT_NE(read_all(config).find("[Display]"), std::string::npos);
}

TEST_F(SessionCommands, HleSwitchesStoreAndKeepOnce) {
    struct Case {
        int feature;
        int value;
        bool ok;
        int8_t auto_swap, fast_load;  // the stored settings after it
    };
    // The rows share one settings record and run in order, so each lists both stored values and
    // shows that the other switch was left alone. Values are folded to three: 7 is stored as 1 and
    // -5 as -1. The last two rows use feature numbers just outside the range and must leave -1 and
    // 1 in place.
    const Case cases[] = {
        {session_hle_auto_swap, 1, true, 1, -1},
        {session_hle_fast_load, 0, true, 1, 0},
        {session_hle_auto_swap, -5, true, -1, 0},  // any value below zero is the game's default
        {session_hle_fast_load, 7, true, -1, 1},
        {session_hle_feature_count, 1, false, -1, 1},
        {-1, 1, false, -1, 1},
    };
    for (const Case& c : cases) {
        effects = {};
        const SessionResult set = session_disk_hle(c.feature, c.value);
        EXPECT_EQ(set.ok, c.ok) << c.feature << " " << c.value;
        // The message is empty exactly when the command succeeded.
        EXPECT_EQ(set.ok, set.message[0] == '\0');
        EXPECT_EQ(settings.fds_auto_swap, c.auto_swap);
        EXPECT_EQ(settings.fds_fast_load, c.fast_load);
        EXPECT_EQ(effects.saves, c.ok ? 1 : 0) << "kept once";
    }
    session_install_settings(nullptr);
    EXPECT_FALSE(session_disk_hle(session_hle_auto_swap, 1).ok);
}

TEST_F(SessionCommands, MenuAndQaReachTheSameHleCommand) {
    // The menu needs a disk game to offer the switches, so a two-sided image is loaded and the
    // window is told that a disk program runs.
    const std::vector<uint8_t> image = fds_test::fwnes({fds_test::plain_side(0, {0}), fds_test::plain_side(1, {1})});
    ASSERT_TRUE(fds_test::load_disk(image));
    FdsOptions options;
    fds_options_init(options);
    ASSERT_TRUE(disk_save_load(nullptr, nullptr, nullptr, image.data(), image.size(), options));
    window_state.disk_program = true;
    RuntimeMenu* menu = nes_menu_create(make_host(true, nullptr));
    ASSERT_NE(menu, nullptr);
    install(config.c_str());  // make_host set the record back to its defaults

    effects = {};
    // One step up from the default stores 1 through the menu; the QA request below then turns the
    // same field to 0. Zeroing the counters between them keeps the saves of the two routes apart.
    adjust(menu, "cyc.hle.0", +1, 0);
    EXPECT_EQ(settings.fds_auto_swap, 1) << "menu";
    EXPECT_EQ(effects.saves, 1) << "menu";

    effects = {};
    tcp_hle(1, "{\"cmd\":\"hle\",\"axis\":\"auto-swap\",\"value\":\"off\"}");
    EXPECT_EQ(settings.fds_auto_swap, 0) << "QA";
    EXPECT_EQ(effects.saves, 1) << "QA";
    nes_menu_destroy();
    // The window state is global, so the flag is put back for the tests that follow.
    window_state.disk_program = false;
}

TEST_F(SessionCommands, CheatsAndPokes) {
    struct Case {
        const char* text;
        bool ok;
        unsigned holds;
    };
    // Holds carry over from row to row: a poke adds none, the hold adds one, the two refused texts
    // leave it standing, and the last row clears it.
    const Case cases[] = {
        {"POKE 0010 2A", true, 0},
        {"HOLD 0011 05", true, 1},
        {"POKE zz 1", false, 1},
        {"", false, 1},
        {"UNHOLD ALL", true, 0},
    };
    for (const Case& c : cases) {
        const SessionResult applied = session_cheat(c.text);
        EXPECT_EQ(applied.ok, c.ok) << c.text;
        EXPECT_EQ(applied.ok, applied.message[0] == '\0') << c.text;
        EXPECT_EQ(session_cheat_holds().count, c.holds) << c.text;
    }
    // The poked byte is still there after the holds were cleared, since a poke writes once and is
    // not a hold.
    uint8_t value = 0;
    ASSERT_TRUE(cyc_peek_checked(0x0010, value));
    EXPECT_EQ(value, 0x2A);

    EXPECT_TRUE(session_poke(0x0020, 0x33).ok);
    ASSERT_TRUE(cyc_peek_checked(0x0020, value));
    EXPECT_EQ(value, 0x33);
    // Writing the value already present must count as success; a command that judged by whether
    // the byte changed would fail here.
    EXPECT_TRUE(session_poke(0x0020, 0x33).ok) << "a byte that already holds the value";
    const SessionResult rom = session_poke(0x8000, 0x12);
    EXPECT_FALSE(rom.ok);
    EXPECT_STREQ(rom.message, "$8000 is not RAM or PRG-RAM here: nothing was written");
}

TEST_F(SessionCommands, ScreenshotWritesOnlyOverAPicture) {
    // Runs the machine first so that there is a finished picture to take.
    for (int i = 0; i < 2; ++i) cpu_run_frame();
    const SessionPicture picture = session_snapshot();
    ASSERT_NE(picture.pixels, nullptr);
    EXPECT_EQ(picture.width, 256);
    EXPECT_EQ(picture.height, 240);

    const std::string notes = dir.file("notes.txt");
    ASSERT_TRUE(write_file_text(notes, "keep me"));
    struct Case {
        std::string path;
        bool ok;
        const char* message;
    };
    // The second row finds the file written by the first, which covers replacing a picture. The
    // text file must be refused and the missing folder reported, without being created for the
    // caller.
    const Case cases[] = {
        {dir.file("shot.png"), true, ""},
        {dir.file("shot.png"), true, ""},  // a picture may be replaced
        {notes, false, "is not a PNG picture"},
        {dir.file("no/such/folder/shot.png"), false, "cannot write the file"},
    };
    for (const Case& c : cases) {
        const SessionResult written = session_screenshot(c.path.c_str());
        EXPECT_EQ(written.ok, c.ok) << c.path;
        EXPECT_NE(std::string(written.message).find(c.message), std::string::npos) << written.message;
    }
    // These eight bytes are the standard PNG signature.
    EXPECT_EQ(read_all(dir.file("shot.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(read_all(notes), "keep me");
}

TEST_F(SessionCommands, ShortcutAndQaScreenshotsWriteTheSamePicture) {
    for (int i = 0; i < 2; ++i) cpu_run_frame();
    // The shortcut writes into the current folder under a name built from the counter, so the test
    // steps into the scratch folder and back out. Counter 0 gives cyc_shot_0000.png and is then
    // moved to 1.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    int counter = 0;
    window_screenshot_shortcut(&counter);
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(counter, 1);
    const std::string request = "{\"cmd\":\"screenshot\",\"path\":\"" + dir.file("qa.png") + "\"}";
    tcp_screenshot(1, request.c_str());
    const std::string shortcut = read_all(dir.file("cyc_shot_0000.png"));
    // Without this check two missing files would both read as empty and compare equal.
    EXPECT_FALSE(shortcut.empty());
    // No frame runs between the two screenshots, so the files must match byte for byte.
    EXPECT_EQ(shortcut, read_all(dir.file("qa.png")));
}

}  // namespace
