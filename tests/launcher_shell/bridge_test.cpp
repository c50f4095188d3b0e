// The game window's settings through the launcher's record and back: the
// forward mapping, the clamps on the way back, and the assist rows.
#include <gtest/gtest.h>

#include "window/launch_bridge.h"

namespace {

// Row codes for player 1's game bindings, clear of the shortcut indices 0 to 6 that share the same
// list.
constexpr int game_l = 100, game_r = 101;

// Both kinds of program get eight rows. A disk program's list starts with shortcut 0, which leaves
// no room for the game R row.
TEST(LaunchBridge, AssistRowsDependOnTheProgramKind) {
    int rows[launcher_assist_slots];
    ASSERT_EQ(bridge_assist_rows(false, rows), 8);
    const int cartridge[8] = {1, 2, 3, 4, 5, 6, game_l, game_r};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rows[i], cartridge[i]) << i;
    ASSERT_EQ(bridge_assist_rows(true, rows), 8);
    const int disk[8] = {0, 1, 2, 3, 4, 5, 6, game_l};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rows[i], disk[i]) << i;
}

TEST(LaunchBridge, SettingsGoOutAndComeBack) {
    int rows[launcher_assist_slots];
    const int count = bridge_assist_rows(false, rows);
    WindowSettings settings;
    window_settings_defaults(settings);
    settings.vsync = 0;
    settings.zapper_mouse = 1;
    settings.zapper_crosshair = 0;
    settings.bindings.nes[0][4] = {82, 12};  // Up
    settings.bindings.nes[0][0] = {27, 1};   // A
    settings.bindings.shortcut[0] = {61, 0};
    settings.bindings.game[0][1] = {21, 9};
    LauncherSettings out{};
    // Both directions need the same row list: row r of the record means whatever rows[r] names.
    // Row 7 carries game R here, but with a disk program's list it would carry game L.
    bridge_settings_to_launcher(settings, out, rows, count);
    EXPECT_EQ(out.vsync_mode, 2);
    EXPECT_EQ(out.zapper_mouse, 1);
    EXPECT_EQ(out.zapper_crosshair, -1);
    EXPECT_EQ(out.key_binds[0][0], 82);  // slot 0 is Up
    EXPECT_EQ(out.pad_binds[0][4], 1);   // slot 4 is A
    EXPECT_EQ(out.assist_key_binds[7], 21);  // player 1's game R is the last row
    EXPECT_EQ(out.assist_pad_binds[7], 9);

    // Every assist row comes back to its own binding; the disk shortcut of
    // a cartridge program never left and keeps its value.
    for (int r = 0; r < count; ++r) out.assist_key_binds[r] = 40 + r;
    // The record's modes are not the setting's own values: vsync 0 went out as mode 2, and mode 3
    // comes back as 1. The crosshair's off state travels as -1, while a mouse value of 0 still
    // comes back as 1.
    out.vsync_mode = 3;
    out.zapper_mouse = 0;
    out.zapper_crosshair = -1;
    bridge_settings_from_launcher(out, settings, rows, count);
    EXPECT_EQ(settings.vsync, 1);
    EXPECT_EQ(settings.zapper_mouse, 1);
    EXPECT_EQ(settings.zapper_crosshair, 0);
    EXPECT_EQ(settings.bindings.shortcut[0].key, 61);
    // Shortcut s sits in row s - 1, so shortcut 1 gets 40 and shortcut 6 gets 45; rows 6 and 7
    // then give the game bindings 46 and 47.
    for (int s = 1; s < 7; ++s) EXPECT_EQ(settings.bindings.shortcut[s].key, 40 + s - 1) << s;
    EXPECT_EQ(settings.bindings.game[0][0].key, 46);
    EXPECT_EQ(settings.bindings.game[0][1].key, 47);
    EXPECT_EQ(settings.bindings.nes[0][4].key, 82);
}

TEST(LaunchBridge, ValuesComingBackAreClamped) {
    int rows[launcher_assist_slots];
    const int count = bridge_assist_rows(false, rows);
    struct Case {
        int32_t scale, vsync_mode, rewind, volume;
        int32_t want_scale, want_vsync, want_rewind, want_volume;
    };
    // Scale is held to 1..8, rewind to 4..240 and volume to 0..100, so a rewind of 300 becomes 240
    // and one of 2 becomes 4. Vsync mode 4 falls back to 0, although mode 3 gives 1.
    const Case cases[] = {
        {12, 1, 50, 150, 8, 1, 50, 100},
        {-1, 4, 300, -3, 1, 0, 240, 0},
        {3, 2, 2, 40, 3, 0, 4, 40},
    };
    for (const Case& c : cases) {
        WindowSettings settings;
        window_settings_defaults(settings);
        LauncherSettings in{};
        // Fills the whole record from the defaults first, so the fields not overwritten below, the
        // bindings among them, go back with ordinary values.
        bridge_settings_to_launcher(settings, in, rows, count);
        in.window_scale = c.scale;
        in.vsync_mode = c.vsync_mode;
        in.rewind_buffer = c.rewind;
        in.volume = c.volume;
        in.fullscreen = 7;
        in.player_source[1] = 9;
        bridge_settings_from_launcher(in, settings, rows, count);
        EXPECT_EQ(settings.window_scale, c.want_scale);
        EXPECT_EQ(settings.vsync, c.want_vsync);
        EXPECT_EQ(settings.rewind_depth, c.want_rewind);
        EXPECT_EQ(settings.volume, c.want_volume);
        EXPECT_EQ(settings.fullscreen, 2);
        EXPECT_EQ(settings.bindings.source[1], 2);
    }
    // Letter case is ignored, but the whole text has to match: one extra character is enough to
    // fail.
    EXPECT_TRUE(bridge_text_is_nes("NeS"));
    EXPECT_FALSE(bridge_text_is_nes("nes2"));
}

// A cartridge selected in the launcher needs no disk-system BIOS.
TEST(LaunchBridge, CartridgeNeedsNoBios) {
    // The path names no real file, so the answer cannot hang on reading the cartridge. A null
    // record is answered with 0.
    BridgeBiosRecord record{};
    BiosStatusInfo info{};
    EXPECT_EQ(bridge_validate_fds_bios(&record, "", "/nonexistent/game.nes", &info), 1);
    EXPECT_EQ(info.usable, 1);
    EXPECT_EQ(info.not_needed, 1);
    EXPECT_EQ(bridge_validate_fds_bios(nullptr, "", "", &info), 0);
}

}  // namespace
