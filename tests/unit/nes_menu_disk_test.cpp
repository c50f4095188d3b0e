// The NES menu's Disk Drive rows over a real drive with a two-sided image:
// the side choice ejects and selects, the eject row takes out, puts back and
// cancels, the swap row swaps at once, the feature rows follow where their
// setting came from, and the window's notice shows the drive panel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cartridge/fds_drive.h"
#include "cartridge/fds_hle.h"
#include "fds_test_disk.h"
#include "nes_menu_test_support.h"
#include "runtime/disk_control.h"
#include "runtime/disk_save.h"
#include "runtime_ui/nes_menu.h"
#include "session/session.h"
#include "window/window_notice.h"
#include "window/window_state.h"

namespace {

using namespace nes_menu_test;

constexpr uint8_t none = fds_hle_not_given;

// The drive control's remembered side, as a state load sets it; also drops
// any pending swap.
void remember_side(int32_t side) {
    uint8_t section[disk_host_state_size] = {};
    const int32_t no_side = -1;
    section[0] = 1;  // version
    std::memcpy(section + 4, &side, 4);
    std::memcpy(section + 24, &no_side, 4);  // target
    std::memcpy(section + 28, &no_side, 4);  // last side
    ASSERT_TRUE(disk_host_state_load(section, sizeof section, true));
}

// The HLE's setting sources: each pair auto swap, fast load.
struct HleSources {
    uint8_t game_toml[2] = {none, none};
    uint8_t env[2] = {none, none};
    uint8_t cli[2] = {none, none};
    bool anchored = true;  // the BIOS's disk-ID check is known
};

// The user's settings as config.ini [FDS] holds them (-1 the game's own).
void set_hle_sources(const HleSources& sources, int8_t user_swap, int8_t user_fast) {
    const uint8_t nothing[2] = {none, none};
    const auto byte = [](int8_t v) { return v < 0 ? none : uint8_t(v); };
    const uint8_t from_user[2] = {byte(user_swap), byte(user_fast)};
    fds_hle_set_source(fds_hle_toggle_source, nothing);
    fds_hle_set_source(fds_hle_cli, sources.cli);
    fds_hle_set_source(fds_hle_env, sources.env);
    fds_hle_set_source(fds_hle_settings, from_user);
    fds_hle_set_source(fds_hle_game_toml, sources.game_toml);
    const FdsHleAnchor anchor = {uint16_t(sources.anchored ? 0xE010 : 0), 0, 2, 2};
    fds_hle_set_anchor(anchor);
    fds_hle_resolve();
}

std::vector<uint8_t> image_of(int sides) {
    std::vector<std::vector<uint8_t>> all;
    for (int i = 0; i < sides; ++i) all.push_back(fds_test::plain_side(uint8_t(i), {uint8_t(i)}));
    return fds_test::fwnes(all);
}

class NesMenuDisk : public ::testing::Test {
protected:
    void SetUp() override { load(image_of(2)); }

    void load(const std::vector<uint8_t>& image) {
        ASSERT_TRUE(fds_test::load_disk(image));
        FdsOptions options;
        fds_options_init(options);
        ASSERT_TRUE(disk_save_load(nullptr, nullptr, nullptr, image.data(), image.size(), options));
        DiskSwap& swap = disk_swap_controller();
        const DiskSwapOps ops = swap.ops;
        disk_swap_init(swap, ops);
        remember_side(-1);
        set_hle_sources({}, -1, -1);
    }

    // The drive's rows reach it through the session, on the test's clock.
    RuntimeMenu* create() {
        session_install_clock([] { return host_log.now_ms; });
        RuntimeMenu* menu = nes_menu_create(make_host(true, nullptr));
        const SessionSettingsHost kept_nowhere = {&settings, "", nullptr, nullptr};
        session_install_settings(&kept_nowhere);
        session_state.frame = host_log.frame;
        EXPECT_NE(menu, nullptr);
        return menu;
    }

    std::string help(const RuntimeMenu* menu, const char* key) {
        nes_menu_refresh_status();
        return find(menu, key)->help;
    }

    std::string label(const RuntimeMenu* menu, const char* key) {
        nes_menu_refresh_status();
        return find(menu, key)->label;
    }

    // Runs the controller's per-frame step over n frames.
    void run_frames(int n) {
        for (int i = 0; i < n; ++i) {
            host_log.frame += 1;
            session_state.frame = host_log.frame;
            disk_auto_step(host_log.now_ms, long(host_log.frame));
        }
    }

    void TearDown() override {
        nes_menu_destroy();
        session_install_clock(nullptr);
        session_install_settings(nullptr);
        session_state.frame = 0;
        fds_drive().motor = 0;
        fds_disk.write_run.open = 0;
        window_state.disk_program = false;
        window_state.notice = {};
    }
};

TEST_F(NesMenuDisk, SideChoiceOffersEmptyAndUpToSixteenSides) {
    struct Case {
        int sides;
        uint64_t choices;
        const char* last;
    };
    for (const Case c : {Case{1, 2, "Disk 1 Side A"}, Case{2, 3, "Disk 1 Side B"}, Case{20, 17, "Disk 8 Side B"}}) {
        load(image_of(c.sides));
        RuntimeMenu* menu = create();
        const RuntimeMenuItem* side = find(menu, "cyc.disk.side");
        ASSERT_EQ(side->choice_count, c.choices) << c.sides;
        EXPECT_STREQ(side->choice_labels[0], "Empty");
        EXPECT_EQ(side->choice_values[0], -1);
        EXPECT_STREQ(side->choice_labels[c.choices - 1], c.last);
        EXPECT_EQ(side->choice_values[c.choices - 1], int32_t(c.choices) - 2);
        EXPECT_EQ(side->min, -1);
        EXPECT_EQ(side->max, int32_t(c.choices) - 2);
        EXPECT_EQ(value_text(menu, "cyc.disk.side"), "Disk 1 Side A");
        nes_menu_destroy();
    }
}

TEST_F(NesMenuDisk, InTheDriveEjectsAndSelects) {
    RuntimeMenu* menu = create();
    adjust(menu, "cyc.disk.side", -1, 0);
    EXPECT_EQ(fds_current_side(), -1) << "Empty ejects";
    EXPECT_EQ(value_text(menu, "cyc.disk.side"), "Empty");
    EXPECT_STREQ(menu->toast_text, "Saved");
    EXPECT_EQ(host_log.saves, 1);
    EXPECT_EQ(host_log.applies, 0) << "the drive is no window setting";

    // From Empty the choice wraps to the last side: the drive is asked for it.
    adjust(menu, "cyc.disk.side", -1, 0);
    EXPECT_EQ(value_text(menu, "cyc.disk.side"), "Disk 1 Side B") << "the target shows while the swap runs";
    EXPECT_EQ(fds_current_side(), -1);
    EXPECT_EQ(help(menu, "cyc.disk.side"), "Swapping: the drive is empty for a moment.");
    run_frames(30);
    EXPECT_EQ(fds_current_side(), 1);

    // The drive's refusals come back as a failed change.
    const RuntimeMenuItemOps& ops = menu->config.ops;
    const RuntimeMenuItem* side = find(menu, "cyc.disk.side");
    EXPECT_EQ(ops.set(ops.user_data, side, 2), 0) << "no side 2";
    EXPECT_EQ(ops.set(ops.user_data, side, -1), 1);
    EXPECT_EQ(ops.set(ops.user_data, side, -1), 0) << "the drive is already empty";
}

TEST_F(NesMenuDisk, DriveStatusAndEjectLabelFollowTheDrive) {
    struct Case {
        const char* name;
        void (*setup)();
        const char* status;
        const char* eject_label;
    };
    const Case cases[] = {
        {"side in, motor off", [] {}, "Motor off. Save: SAVING OFF", "Eject the disk"},
        {"side in, motor on", [] { fds_drive().motor = 1; }, "Motor on. Save: SAVING OFF", "Eject the disk"},
        {"empty", [] { disk_eject(7); }, "The drive is empty.", "Insert DISK 1 SIDE A"},
        {"empty after side B", [] {
             disk_eject(7);
             disk_insert(7, 1);
             disk_eject(8);
         }, "The drive is empty.",
         "Insert DISK 1 SIDE B"},
        {"swapping", [] { disk_select_side(1000, 7, 1); }, "Swapping: the drive is empty for a moment.",
         "Eject the disk"},
        {"waiting for a write",
         [] {
             fds_drive().motor = 1;
             fds_disk.write_run.open = 1;
             disk_action(1000, 7);
             disk_action(1000, 7);
         },
         "Waiting for the disk write to finish.", "Eject the disk"},
    };
    for (const Case& c : cases) {
        load(image_of(2));
        RuntimeMenu* menu = create();
        c.setup();
        EXPECT_EQ(help(menu, "cyc.disk.side"), c.status) << c.name;
        EXPECT_EQ(label(menu, "cyc.disk.eject"), c.eject_label) << c.name;
        nes_menu_destroy();
        fds_drive().motor = 0;
        fds_disk.write_run.open = 0;
    }
}

TEST_F(NesMenuDisk, EjectRowTakesOutPutsBackAndCancels) {
    RuntimeMenu* menu = create();
    adjust(menu, "cyc.disk.eject", 0, 1);
    EXPECT_EQ(fds_current_side(), -1);
    EXPECT_STREQ(menu->toast_text, "Done");
    adjust(menu, "cyc.disk.eject", 0, 1);
    EXPECT_EQ(fds_current_side(), 0) << "the side taken out goes back in";

    // While a swap runs the row cancels it and the drive stays empty.
    adjust(menu, "cyc.disk.side", +1, 0);
    ASSERT_EQ(value_text(menu, "cyc.disk.side"), "Disk 1 Side B");
    EXPECT_EQ(label(menu, "cyc.disk.eject"), "Eject the disk");
    adjust(menu, "cyc.disk.eject", 0, 1);
    EXPECT_EQ(value_text(menu, "cyc.disk.side"), "Empty");
    run_frames(40);
    EXPECT_EQ(fds_current_side(), -1) << "the cancelled swap inserts nothing";
    EXPECT_EQ(label(menu, "cyc.disk.eject"), "Insert DISK 1 SIDE A");
}

// The automatic swap takes the disk out without the drive control, and a
// state saved before any eject carries no side: the row still puts the
// first side in instead of offering a side that does not exist.
TEST_F(NesMenuDisk, InsertWithNoRememberedSideTakesTheFirst) {
    RuntimeMenu* menu = create();
    ASSERT_TRUE(fds_eject());
    ASSERT_EQ(disk_last_side(), -1);
    EXPECT_EQ(label(menu, "cyc.disk.eject"), "Insert DISK 1 SIDE A");
    adjust(menu, "cyc.disk.eject", 0, 1);
    EXPECT_EQ(fds_current_side(), 0);
}

// A remembered side must be one of the image's; the insert then takes it.
TEST_F(NesMenuDisk, ASetLastSideIsTheNextInsert) {
    RuntimeMenu* menu = create();
    ASSERT_TRUE(fds_eject());
    EXPECT_EQ(disk_set_last_side(2), 2);
    EXPECT_EQ(disk_set_last_side(-1), 2);
    EXPECT_EQ(disk_last_side(), -1) << "a side outside the image is not taken";
    EXPECT_EQ(disk_set_last_side(1), 2);
    EXPECT_EQ(disk_last_side(), 1);
    EXPECT_EQ(label(menu, "cyc.disk.eject"), "Insert DISK 1 SIDE B");
}

// The toggle source outranks the command line, and each toggle turns the
// setting the other way; a setting past the two only answers the text.
TEST_F(NesMenuDisk, HleToggleOutranksEverySource) {
    HleSources sources;
    sources.cli[1] = 1;
    set_hle_sources(sources, -1, -1);
    EXPECT_STREQ(fds_hle_status_text(), "HLE FAST");
    EXPECT_STREQ(fds_hle_toggle(1), "HLE OFF");
    EXPECT_EQ(fds_hle_sources()[fds_hle_toggle_source][1], 0);
    EXPECT_STREQ(fds_hle_status().fast_load_source, "toggle");
    EXPECT_STREQ(fds_hle_toggle(0), "HLE SWAP");
    EXPECT_STREQ(fds_hle_toggle(1), "HLE SWAP FAST");
    EXPECT_STREQ(fds_hle_toggle(2), "HLE SWAP FAST");
    EXPECT_EQ(fds_hle_sources()[fds_hle_cli][1], 1) << "the command line's byte stays as given";
    set_hle_sources({}, -1, -1);
}

TEST_F(NesMenuDisk, SwapRowSwapsAtOnce) {
    RuntimeMenu* menu = create();
    // The disk button's first press only shows the panel; the row swaps.
    adjust(menu, "cyc.disk.next", 0, 1);
    EXPECT_EQ(fds_current_side(), -1);
    EXPECT_EQ(value_text(menu, "cyc.disk.side"), "Disk 1 Side B");
    run_frames(30);
    EXPECT_EQ(fds_current_side(), 1);

    // With the panel up (the insert shows it again) one press is one swap,
    // and a press while the target is pending steps it on.
    host_log.now_ms += 500;
    adjust(menu, "cyc.disk.next", 0, 1);
    EXPECT_EQ(value_text(menu, "cyc.disk.side"), "Disk 1 Side A");
    adjust(menu, "cyc.disk.next", 0, 1);
    EXPECT_EQ(value_text(menu, "cyc.disk.side"), "Disk 1 Side B");
}

TEST_F(NesMenuDisk, FeatureRowsFollowTheirSource) {
    const char* const swap_help = "Put in the side the game asks for.";
    const char* const fast_help = "Run disk loads at full speed.";
    const char* const no_anchor = "Unavailable: no disk-ID check anchor is known for this BIOS.";
    struct Case {
        const char* name;
        HleSources sources;
        int8_t user_swap, user_fast;
        std::string swap_text;
        bool swap_enabled;
        std::string fast_text;
        bool fast_enabled;
    };
    HleSources game_on, env_cli, unanchored, unanchored_game_on;
    game_on.game_toml[0] = game_on.game_toml[1] = 1;
    env_cli.env[0] = 1;
    env_cli.cli[1] = 0;
    unanchored.anchored = false;
    unanchored_game_on = game_on;
    unanchored_game_on.anchored = false;
    const std::string s = swap_help, f = fast_help;
    const Case cases[] = {
        {"nothing given", {}, -1, -1, s + " Now off (default).", true, f + " Now off (default).", true},
        {"the game's file", game_on, -1, -1, s + " Now on (the game's default).", true,
         f + " Now on (the game's default).", true},
        {"the user's settings", game_on, 0, 1, s + " Now off (your setting).", true, f + " Now on (your setting).",
         true},
        {"environment and command line", env_cli, 0, 1, s + " Now on (env).", false, f + " Now off (cli).", false},
        {"unavailable, the user asks", unanchored, 1, -1, no_anchor, true, f + " Now off (default).", true},
        {"unavailable, the game asks", unanchored_game_on, -1, -1, no_anchor, false,
         f + " Now on (the game's default).", true},
    };
    for (const Case& c : cases) {
        set_hle_sources(c.sources, c.user_swap, c.user_fast);
        RuntimeMenu* menu = create();
        settings.fds_auto_swap = c.user_swap;
        settings.fds_fast_load = c.user_fast;
        EXPECT_EQ(help(menu, "cyc.hle.0"), c.swap_text) << c.name;
        EXPECT_EQ(help(menu, "cyc.hle.1"), c.fast_text) << c.name;
        EXPECT_EQ(runtime_menu_item_enabled(menu, find(menu, "cyc.hle.0")), c.swap_enabled) << c.name;
        EXPECT_EQ(runtime_menu_item_enabled(menu, find(menu, "cyc.hle.1")), c.fast_enabled) << c.name;
        nes_menu_destroy();
    }
}

TEST_F(NesMenuDisk, FeatureChoiceStoresAndResolvesTheSetting) {
    RuntimeMenu* menu = create();
    struct Step {
        const char* shown;
        int8_t stored;
        bool active;
        const char* help;
    };
    const Step steps[] = {
        {"On", 1, true, "Put in the side the game asks for. Now on (your setting)."},
        {"Off", 0, false, "Put in the side the game asks for. Now off (your setting)."},
        {"Game default", -1, false, "Put in the side the game asks for. Now off (default)."},
    };
    int changes = 0;
    for (const Step& step : steps) {
        adjust(menu, "cyc.hle.0", +1, 0);
        ++changes;
        EXPECT_EQ(value_text(menu, "cyc.hle.0"), step.shown);
        EXPECT_EQ(settings.fds_auto_swap, step.stored) << step.shown;
        EXPECT_EQ(bool(fds_hle_status().auto_swap_active), step.active) << step.shown;
        EXPECT_EQ(help(menu, "cyc.hle.0"), step.help);
        EXPECT_EQ(host_log.applies, changes);
        EXPECT_EQ(host_log.saves, changes);
    }
    EXPECT_EQ(settings.fds_fast_load, -1) << "the other feature keeps its setting";
}

TEST_F(NesMenuDisk, NoticeShowsTheDrivePanelBeforeStateMessages) {
    window_state.disk_program = true;
    window_settings_defaults(window_state.settings);
    char binding[64];
    config_binding_text(window_state.settings.bindings.shortcut[shortcut_disk], binding, sizeof binding);
    window_state.notice = {"State saved", "Slot 1", 5000};
    disk_action(1000, 7);  // the first press shows the panel
    struct Case {
        uint64_t at_ms;
        bool disk_program;
        bool shown;
        const char* title;
        std::string body;
    };
    const Case cases[] = {
        {1000, true, true, "DISK 1 SIDE A",
         "MOTOR OFF\nSAVE: SAVING OFF\n" + std::string(binding) + " AGAIN: DISK 1 SIDE B"},
        {1000, false, true, "State saved", "Slot 1"},  // a cartridge has no drive panel
        {4000, true, true, "State saved", "Slot 1"},   // the panel is down after 3 s
        {5000, true, false, "", ""},
    };
    for (const Case& c : cases) {
        window_state.disk_program = c.disk_program;
        char title[window_notice_title_capacity], body[window_notice_body_capacity];
        EXPECT_EQ(window_notice_text(c.at_ms, title, sizeof title, body, sizeof body), c.shown) << c.at_ms;
        EXPECT_STREQ(title, c.title) << c.at_ms;
        EXPECT_EQ(body, c.body) << c.at_ms;
    }
}

}  // namespace
