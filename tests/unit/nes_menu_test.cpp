// The NES menu: its rows in order (with and without a disk image or a
// Zapper), every change stored in the window settings and saved, quit on a
// second press within 2999 ms, and the shortcut rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cartridge/zapper.h"
#include "fds_test_disk.h"
#include "nes_menu_test_support.h"
#include "runtime/game_hooks.h"
#include "runtime_ui/nes_menu.h"
#include "runtime_ui/states.h"
#include "settings/window_settings.h"

namespace {

using namespace nes_menu_test;

// One game setting, forwarded through the game's own operations.
int32_t game_value = 0;
int game_get(void*, const RuntimeMenuItem*, int32_t* v) {
    *v = game_value;
    return 1;
}
int game_set(void*, const RuntimeMenuItem*, int32_t v) {
    game_value = v;
    return 1;
}
const RuntimeMenuItemOps game_ops = {nullptr, game_get, game_set, nullptr, nullptr};
const RuntimeMenuItem game_items[] = {
    {"vek.smooth", "Smooth motion", "Smooth camera", nullptr, RUNTIME_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr}};

// The menu and the Zapper port outlive a test, so TearDown resets both, and Google Test runs it
// even when an ASSERT has left the test early. The settings record and the host log are reset in
// make_host instead, so anything a test changes there must be written after that call.
class NesMenu : public ::testing::Test {
protected:
    void TearDown() override {
        nes_menu_destroy();
        machine_set_zapper_port(0);
    }
};

TEST_F(NesMenu, RowsComeInTheirOrder) {
    const std::vector<std::string> standard = {"display.fullscreen", "display.window_scale", "graphics.integer_scale",
                                               "graphics.linear_filter", "audio.enabled", "audio.volume",
                                               "system.resume", "audio.synthesis", "cyc.vsync"};
    const std::vector<std::string> shortcuts = {"cyc.shortcut.1", "cyc.shortcut.2", "cyc.shortcut.3",
                                                "cyc.shortcut.4", "cyc.shortcut.5", "cyc.shortcut.6"};
    // cyc.shortcut.0 is expected only with a disk, after the disk rows: the shortcut rows then run
    // from 0 to 6, otherwise from 1 to 6.
    const std::vector<std::string> disk_rows = {"cyc.disk.side", "cyc.disk.next", "cyc.disk.eject", "cyc.hle.0",
                                                "cyc.hle.1", "cyc.shortcut.0"};
    const std::vector<std::string> tail = {"cyc.quit", "cyc.states", "cyc.rewind"};
    GameHooks hooks = {};
    hooks.menu_items = game_items;
    hooks.menu_item_count = 1;
    hooks.menu_item_ops = &game_ops;
    struct Case {
        bool disk, zapper;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        // Port and disk are set up before the menu is created, because the row list is compared
        // straight after creation. The lists add up to 19 rows for the plain case (9 + 6 + 1 + 3),
        // 25 with the disk and 21 with the Zapper.
        machine_set_zapper_port(c.zapper ? 2 : 0);
        if (c.disk) {
            ASSERT_TRUE(fds_test::load_disk(fds_test::two_sided_image()));
        }
        RuntimeMenu* menu = nes_menu_create(make_host(c.disk, &hooks));
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> expected = standard;
        if (c.disk) expected.insert(expected.end(), disk_rows.begin(), disk_rows.end());
        expected.insert(expected.end(), shortcuts.begin(), shortcuts.end());
        expected.push_back("vek.smooth");
        if (c.zapper) expected.insert(expected.end(), {"cyc.zapper.mouse", "cyc.zapper.crosshair"});
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(keys_of(menu), expected) << c.disk << c.zapper;
        EXPECT_STREQ(menu->config.subtitle, c.disk ? "FAMICOM DISK SYSTEM" : "NES");
        std::vector<std::string> want = {"Display", "Graphics", "Audio", "System", "Controls", "Smooth motion"};
        if (c.disk) want.insert(want.begin() + 4, "Disk Drive");
        if (c.zapper) want.push_back("Zapper");
        EXPECT_EQ(sections_of(menu), want);
        nes_menu_destroy();
    }
}

TEST_F(NesMenu, EveryChangeLandsInTheSettingsAndIsSaved) {
    RuntimeMenu* menu = nes_menu_create(make_host(false, nullptr));
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* key;
        int direction;
        const int32_t* field;
        int32_t expected;
    };
    // These go in after make_host, which would overwrite them with defaults; the menu reaches the
    // record through the host's pointer, so it still sees them. 8 is the upper limit the third
    // case runs into.
    settings.window_scale = 8;
    settings.volume = 100;
    // The cases build on each other: the scale goes from 8 to 7, back to 8 and stays there.
    // Fullscreen comes last because it greys out the window scale row that the earlier cases
    // drive.
    const Case cases[] = {
        {"display.window_scale", -1, &settings.window_scale, 7},
        {"display.window_scale", +1, &settings.window_scale, 8},
        {"display.window_scale", +1, &settings.window_scale, 8},  // clamped at its limit: nothing saved
        {"audio.volume", -1, &settings.volume, 95},
        {"cyc.vsync", +1, &settings.vsync, 0},
        {"audio.synthesis", +1, &settings.audio_synthesis, 1},
        {"display.fullscreen", -1, &settings.fullscreen, 2},  // choices wrap
    };
    int saves = 0;
    for (const Case& c : cases) {
        // The old value is kept so that a press that changes nothing adds nothing to the count:
        // over the first four cases it runs 1, 2, 2, 3.
        const int32_t before = *c.field;
        adjust(menu, c.key, c.direction, 0);
        EXPECT_EQ(*c.field, c.expected) << c.key;
        if (before != c.expected) ++saves;
        EXPECT_EQ(host_log.saves, saves) << c.key;
    }
    EXPECT_EQ(host_log.applies, saves);
    // Window scale is greyed out in fullscreen.
    EXPECT_FALSE(runtime_menu_item_enabled(menu, find(menu, "display.window_scale")));
    // Set directly, with no reopening of the menu: whether a row is enabled has to follow the
    // current settings at each query.
    settings.fullscreen = 0;
    EXPECT_TRUE(runtime_menu_item_enabled(menu, find(menu, "display.window_scale")));
}

TEST_F(NesMenu, GameKeysGoToTheGamesOperations) {
    GameHooks hooks = {};
    hooks.menu_items = game_items;
    hooks.menu_item_count = 1;
    hooks.menu_item_ops = &game_ops;
    RuntimeMenu* menu = nes_menu_create(make_host(false, &hooks));
    game_value = 0;
    adjust(menu, "vek.smooth", +1, 0);
    EXPECT_EQ(game_value, 1);
    // The game's value lies outside WindowSettings, yet changing it asks the host for a save as
    // well.
    EXPECT_EQ(host_log.saves, 1);
    EXPECT_FALSE(nes_menu_is_game_key("cyc.vsync"));
    EXPECT_FALSE(nes_menu_is_game_key(nullptr));
    EXPECT_TRUE(nes_menu_is_game_key("vek.smooth"));
}

TEST_F(NesMenu, QuitNeedsASecondPressWithin2999Ms) {
    RuntimeMenu* menu = nes_menu_create(make_host(false, nullptr));
    struct Step {
        uint64_t at_ms;
        bool reopen_before;  // opening or closing the menu forgets the first press
        int quits;
    };
    // quits is the running total. The press at 1000 arms, 3999 quits and uses it up, so 5000 arms
    // anew; 8000 comes 3000 ms later and only arms again, which lets 8001 quit 1 ms after it. 9100
    // would be in time for 9000 but for the reopening.
    const Step steps[] = {
        {1000, false, 0}, {3999, false, 1},                    // 2999 ms later: quits
        {5000, false, 1}, {8000, false, 1}, {8001, false, 2},  // 3000 ms later asks again, then quits
        {9000, false, 2}, {9100, true, 2},                     // a reopen in between asks again
    };
    for (const Step& s : steps) {
        host_log.now_ms = s.at_ms;
        // adjust opens the menu before each press too, yet the press at 3999 must still quit:
        // opening a menu that is already open keeps the first press, so the reopening has to close
        // it first.
        if (s.reopen_before) {
            runtime_menu_close(menu);
            runtime_menu_open(menu);
        }
        adjust(menu, "cyc.quit", +1, 1);
        EXPECT_EQ(host_log.quits, s.quits) << s.at_ms;
    }
    EXPECT_STREQ(menu->toast_text, "Press again to quit");
}

TEST_F(NesMenu, ShortcutRowsShowTheirBindingGreyedOut) {
    WindowUiHost host = make_host(false, nullptr);
    // Cleared after make_host has filled in the defaults and before the menu is created, so the
    // menu does not start from the default binding.
    settings.bindings.shortcut[shortcut_screenshot] = {};
    RuntimeMenu* menu = nes_menu_create(host);
    runtime_menu_open(menu);
    const RuntimeMenuItem* menu_row = find(menu, "cyc.shortcut.1");
    const RuntimeMenuItem* shot_row = find(menu, "cyc.shortcut.3");
    EXPECT_STREQ(menu_row->label, "Menu: ESCAPE / RB");
    EXPECT_STREQ(shot_row->label, "Screenshot: unbound");
    EXPECT_FALSE(runtime_menu_item_enabled(menu, menu_row));
    // Without the in-memory state callbacks the browser rows are greyed too.
    EXPECT_FALSE(runtime_menu_item_enabled(menu, find(menu, "cyc.states")));
}

}  // namespace
