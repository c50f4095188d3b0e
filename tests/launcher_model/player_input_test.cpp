/*
 * Drives the launcher model through choosing input sources, binding keys, pads, assists and
 * hotkeys, and toggling the zapper and skip-launcher options, then checks the resulting fields.
 * model_for builds a model for a named system, and feed plays the part of the page that stores a
 * code and then moves on or ends the capture. A capture has to be begun before a code is stored.
 * zapper_writes is shared by the whole file, so the test that reads it clears it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "launcher/model/player_input.h"
#include "launcher_test_support.h"

// The binding front's writer of the NES light-gun options, faked: the
// model calls it only when the host keeps no bindings in the settings.
static std::vector<std::pair<int, int>> zapper_writes;
void binds_save_zapper_options(int mouse, int crosshair) { zapper_writes.emplace_back(mouse, crosshair); }

namespace {

// The descriptor offers what the tests below need: two players, port types, eight assists and pad
// slot 2 for chords. Passing false for input_in_settings sends the zapper options to the binding
// front instead of the settings.
std::unique_ptr<LauncherModel> model_for(const char* system, bool input_in_settings = true) {
    LaunchDescriptor d = {};
    d.system_name = system;
    d.max_players = 2;
    d.host_input_in_settings = input_in_settings;
    d.zapper_present = 1;
    d.port_types_offered = 1;
    d.analog_pads_allowed = 1;
    d.assist_count = 8;
    d.chord_slot = 2;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, nullptr);
    return model;
}

// What the controller page does with the events of one capture.
enum class Event { key, pad };
void feed(LauncherModel* model, Event event, int code) {
    if (event == Event::key)
        launcher_model_store_captured_key(model, code);
    else
        launcher_model_store_captured_pad(model, code);
    // In a map-all run, storing a code leaves the target in place, so the caller asks for the next
    // one; a single capture is ended here.
    if (model->capture.map_all)
        launcher_model_capture_next(model);
    else
        launcher_model_cancel_capture(model);
}

}  // namespace

TEST(PlayerInput, SourcesLabelsAndPortTypes) {
    LauncherSandbox sandbox;
    auto model = model_for("SUPER NINTENDO");
    launcher_model_set_player_source(model.get(), 0, 2, 4, nullptr, nullptr);
    EXPECT_STREQ(launcher_model_get_player_source_label(model.get(), 0), "Gamepad");
    // Device numbers are stored one higher than passed, so device 4 becomes 5.
    EXPECT_EQ(model->settings.gamepad_device[0], 5);
    launcher_model_set_player_source(model.get(), 0, 2, 1, "Gamepad", "03000000abcd");
    EXPECT_STREQ(launcher_model_get_player_source_label(model.get(), 0), "03000000abcd");
    EXPECT_EQ(model->settings.port_type[0], 1);
    launcher_model_set_player_source(model.get(), 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(model->settings.port_type[1], 2);
    launcher_model_set_port_type(model.get(), 1, 1);  // a keyboard port stays digital
    EXPECT_EQ(model->settings.port_type[1], 2);
    // Player 9 and source -4 are both out of range; the call must not spill into player 1, which
    // still reads Keyboard.
    launcher_model_set_player_source(model.get(), 9, -4, 0, nullptr, nullptr);
    EXPECT_STREQ(launcher_model_get_player_source_label(model.get(), 7), "None");
    EXPECT_STREQ(launcher_model_get_player_source_label(model.get(), 1), "Keyboard");
}

TEST(PlayerInput, KeyAndPadCaptureStoreIntoTheSelectedPlayer) {
    LauncherSandbox sandbox;
    auto model = model_for("NINTENDO ENTERTAINMENT SYSTEM");
    model->selected_player = 1;
    launcher_model_begin_key_capture(model.get(), 4);
    EXPECT_TRUE(model->capture.capturing);
    EXPECT_TRUE(model->capture.mouse_buttons_allowed);
    launcher_model_store_captured_pad(model.get(), 77);  // a pad code during a key capture: ignored
    feed(model.get(), Event::key, 29);
    EXPECT_EQ(model->settings.key_binds[1][4], 29);
    EXPECT_EQ(model->settings.pad_binds[1][4], 0);
    EXPECT_FALSE(model->capture.capturing);

    launcher_model_begin_key_capture(model.get(), 20);  // beyond the NES's 8 buttons
    EXPECT_FALSE(model->capture.capturing);
    // Forces the state that launcher_model_begin_key_capture has just refused, to show that
    // storing checks the target again by itself.
    model->capture.capturing = 1;
    model->capture.target = 20;
    launcher_model_store_captured_key(model.get(), 5);
    EXPECT_EQ(model->settings.key_binds[1][20], 0);

    launcher_model_begin_pad_capture(model.get(), 7);
    feed(model.get(), Event::pad, 12);
    EXPECT_EQ(model->settings.pad_binds[1][7], 12);

    launcher_model_begin_assist_capture(model.get(), 3, 1);
    EXPECT_TRUE(model->capture.shortcut_capture);
    // Assist 3 is captured from a pad slot that is not the chord slot, so button 5 gets the plain
    // code 5 + 1 = 6.
    feed(model.get(), Event::pad, launcher_model_pad_chord_code(model.get(), 3, 5));
    EXPECT_EQ(model->settings.assist_pad_binds[3], 6);
}

TEST(PlayerInput, ChordCodes) {
    LauncherSandbox sandbox;
    auto model = model_for("NINTENDO ENTERTAINMENT SYSTEM");
    EXPECT_EQ(launcher_model_pad_chord_code(model.get(), 1, 3), 1008);  // the chord slot (1-based 2)
    // Outside the chord slot the code is the button plus one, 3 + 1 = 4, which keeps 0 free for no
    // binding; button 40 is out of range and yields that 0.
    EXPECT_EQ(launcher_model_pad_chord_code(model.get(), 0, 3), 4);
    EXPECT_EQ(launcher_model_pad_chord_code(model.get(), 1, 40), 0);
}

TEST(PlayerInput, MapAllVisitsTheFixedOrderOnce) {
    LauncherSandbox sandbox;
    auto model = model_for("PLAYSTATION");
    launcher_model_begin_map_all(model.get());
    std::vector<int> targets;
    // The bound of 24 stops a run that fails to end; the checks after the loop show that the 24th
    // round ended it. The target is read before feed, because feed moves it on.
    for (int step = 0; step < 24 && model->capture.map_all; ++step) {
        targets.push_back(model->capture.target);
        feed(model.get(), Event::key, 100 + step);
    }
    EXPECT_EQ(targets, (std::vector<int>{0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15,
                                         12, 13}));
    EXPECT_FALSE(model->capture.map_all);
    EXPECT_FALSE(model->capture.capturing);
    // Codes count up from 100 by step, so a bind tells when its target was visited: 16 comes fifth
    // and gets 104, 13 comes last and gets 123.
    EXPECT_EQ(model->settings.key_binds[0][16], 104);
    EXPECT_EQ(model->settings.key_binds[0][13], 123);
    auto nes = model_for("NINTENDO ENTERTAINMENT SYSTEM");
    launcher_model_begin_map_all(nes.get());
    EXPECT_FALSE(nes->capture.map_all);  // the PlayStation pages only
}

TEST(PlayerInput, HotkeyAndCameraCapturesEndTheOthers) {
    LauncherSandbox sandbox;
    auto model = model_for("NINTENDO ENTERTAINMENT SYSTEM");
    launcher_model_begin_key_capture(model.get(), 1);
    // Beginning this capture ends the key capture in progress, so one input cannot land in two
    // binds.
    launcher_model_begin_hotkey_capture(model.get(), 19);
    EXPECT_FALSE(model->capture.capturing);
    EXPECT_TRUE(model->capture.hotkey_capture);
    launcher_model_begin_camera_capture(model.get(), 11);
    EXPECT_TRUE(model->capture.camera_capture);
    EXPECT_FALSE(model->capture.hotkey_capture);
    launcher_model_begin_hotkey_capture(model.get(), 20);  // no such hotkey
    EXPECT_FALSE(model->capture.hotkey_capture);
    launcher_model_end_camera_capture(model.get());
    EXPECT_FALSE(model->capture.camera_capture);
    EXPECT_STREQ(launcher_hotkey_name(19), "Quick load");
    // A number past the last hotkey gives an empty string, not null, which EXPECT_STREQ tells
    // apart.
    EXPECT_STREQ(launcher_hotkey_name(20), "");
    EXPECT_STREQ(launcher_page_name(7), "Lobby");
    EXPECT_STREQ(launcher_pad_button_label(12), "");
}

TEST(PlayerInput, ZapperTogglesGoToSettingsOrTheBindingFiles) {
    LauncherSandbox sandbox;
    auto model = model_for("NINTENDO ENTERTAINMENT SYSTEM");
    // The mouse starts switched on, so the toggle has to store an explicit off, which is -1; the
    // crosshair starts off and becomes 1.
    model->zapper_mouse = 1;
    zapper_writes.clear();
    launcher_model_toggle_zapper_mouse(model.get());
    EXPECT_EQ(model->settings.zapper_mouse, -1);
    launcher_model_toggle_zapper_crosshair(model.get());
    EXPECT_EQ(model->settings.zapper_crosshair, 1);
    EXPECT_TRUE(zapper_writes.empty());
    auto files = model_for("NINTENDO ENTERTAINMENT SYSTEM", false);
    launcher_model_toggle_zapper_crosshair(files.get());
    // One toggle writes both options, the untouched mouse as 0 and the crosshair as 1.
    EXPECT_EQ(zapper_writes, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST(PlayerInput, SkipLauncherAsksFirst) {
    LauncherSandbox sandbox;
    auto model = model_for("NINTENDO ENTERTAINMENT SYSTEM");
    launcher_model_toggle_skip_launcher(model.get());
    EXPECT_TRUE(model->skip_launcher_confirm);
    EXPECT_EQ(model->settings.skip_launcher, 0);
    launcher_model_confirm_skip_launcher(model.get());
    EXPECT_EQ(model->settings.skip_launcher, 1);
    // Switching the option off asks no question and takes effect at once.
    launcher_model_toggle_skip_launcher(model.get());
    EXPECT_EQ(model->settings.skip_launcher, 0);
}
