/*
 * Drives the capture of a new binding with hand-made SDL events and checks where the result lands:
 * in the settings record, in the labels or in the binding files. Each test starts a capture on the
 * model, feeds events through one handler, and reads its result, where 1 means the event was used
 * up and 0 leaves it to the UI. A capture stays open until a fitting input, Backspace or Escape
 * ends it. File-backed tests call binds_load before they start a capture. The auto-map step and
 * the capture index are globals, checked beside the model.
 */
#include "launcher/bindings/binds_capture.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/shell/gamepads.h"
#include "launcher/bindings/n64_input_cfg.h"
#include "launcher/model/player_input.h"

#include "model_fixture.h"
#include "temp_files.h"

#include <SDL.h>
#include <unistd.h>

namespace {

// Fills both the scancode and the keycode: bindings are stored as scancodes, and Escape and
// Backspace carry their real keycodes.
SDL_Event key_down(SDL_Scancode scancode, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scancode;
    // The keycodes of a US layout, without the video subsystem's keymap.
    e.key.keysym.sym = scancode == SDL_SCANCODE_ESCAPE      ? SDLK_ESCAPE
                       : scancode == SDL_SCANCODE_BACKSPACE ? SDLK_BACKSPACE
                                                            : SDL_SCANCODE_TO_KEYCODE(scancode);
    e.key.repeat = repeat;
    return e;
}

// which is the controller's instance id, the number a player's source is matched against.
SDL_Event pad_button(int32_t which, int button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<uint8_t>(button);
    return e;
}

SDL_Event pad_axis(int32_t which, int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = static_cast<uint8_t>(axis);
    e.caxis.value = static_cast<int16_t>(value);
    return e;
}

SDL_Event mouse_down(int button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = static_cast<uint8_t>(button);
    return e;
}

// Taking the event by value lets a test pass a temporary, which then has an address to hand to the
// handler.
int feed(LauncherModel* m, SDL_Event e) { return binds_handle_capture_event(m, &e); }

TEST(Capture, NoCaptureLeavesEventsToTheUi) {
    ModelFixture f("nes", true);
    EXPECT_EQ(feed(f.model, key_down(SDL_SCANCODE_A)), 0);
    EXPECT_EQ(feed(f.model, mouse_down(1)), 0);
    EXPECT_EQ(controller_config_capture_index, -1);
}

TEST(Capture, SettingsRecordModeKeysAndPads) {
    ModelFixture f("nes", true);
    LauncherModel* m = f.model;
    launcher_model_begin_key_capture(m, 2);
    EXPECT_EQ(controller_config_capture_index, -1);  // updated by the next event or frame
    EXPECT_EQ(feed(m, mouse_down(1)), 0);            // a click still reaches the page
    EXPECT_EQ(controller_config_capture_index, 2);
    EXPECT_EQ(feed(m, key_down(SDL_SCANCODE_A)), 1);
    EXPECT_EQ(m->settings.key_binds[0][2], SDL_SCANCODE_A);
    EXPECT_FALSE(m->capture.capturing);
    EXPECT_EQ(controller_config_capture_index, -1);

    // Player 0 gets source 2, a controller, with instance id 5; only events from that id may fill
    // the pad captures that follow.
    launcher_model_set_player_source(m, 0, 2, 5, "Pad", "03000000aaaa");
    launcher_model_begin_pad_capture(m, 4);
    EXPECT_EQ(feed(m, key_down(SDL_SCANCODE_B)), 1);  // a key is no controller input
    EXPECT_EQ(feed(m, pad_button(6, 0)), 1);          // another controller
    EXPECT_TRUE(m->capture.capturing);
    EXPECT_EQ(feed(m, pad_button(5, 1)), 1);
    EXPECT_EQ(m->settings.pad_binds[0][4], 2);  // button 1, plus 1

    // An axis counts from 20000 in either direction. Axis 1 is stored as 100 + 2 * 1 = 102 for the
    // negative side and 103 for the positive one.
    const struct {
        int value;
        int32_t stored;  // 0: still capturing
    } axes[] = {{19999, 0}, {-19999, 0}, {-20000, 102}, {20000, 103}};
    for (const auto& a : axes) {
        // Each round starts its own capture, because an accepted value ends it, and clears the
        // slot, so that 0 can only mean nothing was stored.
        launcher_model_begin_pad_capture(m, 5);
        m->settings.pad_binds[0][5] = 0;
        feed(m, pad_axis(5, 1, a.value));
        EXPECT_EQ(m->settings.pad_binds[0][5], a.stored) << a.value;
        EXPECT_EQ(m->capture.capturing != 0, a.stored == 0) << a.value;
    }
    launcher_model_cancel_capture(m);

    // Backspace clears; its repeats then belong to the UI again.
    launcher_model_begin_key_capture(m, 2);
    EXPECT_EQ(feed(m, key_down(SDL_SCANCODE_BACKSPACE)), 1);
    EXPECT_EQ(m->settings.key_binds[0][2], 0);
    EXPECT_EQ(feed(m, key_down(SDL_SCANCODE_BACKSPACE, true)), 0);
}

TEST(Capture, EscapeEndsEveryCaptureAndAutoMap) {
    ModelFixture f("nes", true);
    LauncherModel* m = f.model;
    // A binding set beforehand shows that Escape keeps the old key, where Backspace would clear
    // it.
    m->settings.key_binds[0][0] = 82;
    // The auto-map globals are set by hand, as if a run were at its fourth step for player 0.
    auto_map_step = 3;
    auto_map_player = 0;
    launcher_model_begin_key_capture(m, 0);
    m->capture.hotkey_capture = m->capture.camera_capture = 1;
    EXPECT_EQ(feed(m, key_down(SDL_SCANCODE_ESCAPE)), 1);
    EXPECT_FALSE(m->capture.capturing || m->capture.hotkey_capture || m->capture.camera_capture);
    EXPECT_EQ(auto_map_step, -1);
    EXPECT_EQ(auto_map_player, -1);
    EXPECT_EQ(m->settings.key_binds[0][0], 82);
    EXPECT_EQ(controller_config_capture_index, -1);
}

TEST(Capture, ShortcutChordsAndSingleButtons) {
    ModelFixture f("nes", true);
    LauncherModel* m = f.model;
    m->assist_count = 8;
    // Shortcut 2 is the chord slot: it stores even a single button as a mask, while the others
    // store button + 1.
    m->chord_slot = 2;
    launcher_model_begin_assist_capture(m, 0, 1);
    EXPECT_EQ(feed(m, pad_button(9, SDL_CONTROLLER_BUTTON_BACK)), 1);  // Select alone waits
    EXPECT_TRUE(m->capture.capturing);
    EXPECT_EQ(feed(m, pad_button(9, SDL_CONTROLLER_BUTTON_Y)), 1);
    // Pad 9 exists only in these events, so no held Select can be read from it, and Y is stored as
    // a plain button: 3 + 1 = 4.
    EXPECT_EQ(m->settings.assist_pad_binds[0], SDL_CONTROLLER_BUTTON_Y + 1);
    launcher_model_begin_assist_capture(m, 2, 1);
    feed(m, pad_button(9, SDL_CONTROLLER_BUTTON_A));
    // Button A is bit 0, so the mask form is 1000 + 1 = 1001.
    EXPECT_EQ(m->settings.assist_pad_binds[2], 1000 + 1);
    launcher_model_begin_assist_capture(m, 1, 1);
    feed(m, pad_axis(9, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
    // The right trigger is axis 5, which gives 100 + 10 + 1 = 111.
    EXPECT_EQ(m->settings.assist_pad_binds[1], 100 + 2 * SDL_CONTROLLER_AXIS_TRIGGERRIGHT + 1);
    // The last argument picks the device: 0 captures a key, 1 a controller input.
    launcher_model_begin_assist_capture(m, 3, 0);
    feed(m, key_down(SDL_SCANCODE_F6));
    EXPECT_EQ(m->settings.assist_key_binds[3], SDL_SCANCODE_F6);
}

// Needs a device whose buttons can really be held, because a chord joins the event's button with
// those the pad reports as down.
TEST(Capture, ChordFromAHeldButtonOnAVirtualPad) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    // Exactly one pad must be found, so that entry 0 below is the virtual one.
    ASSERT_EQ(pui_refresh_gamepads(), 1);
    int count = 0;
    int32_t id = pui_gamepads(&count)[0].instance_id;
    // SDL finds a joystick by instance id only once it has been opened, so this comes after the
    // refresh.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(id);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_BACK, 1);
    // A virtual button's new state becomes visible with the next update, so each change is
    // followed by one.
    SDL_GameControllerUpdate();
    EXPECT_EQ(pui_gamepad_buttons(id), 1u << SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(pui_gamepad_is_idle(id), 0);

    ModelFixture f("nes", true);
    LauncherModel* m = f.model;
    m->assist_count = 8;
    launcher_model_begin_assist_capture(m, 4, 1);
    // Only Back is held on the device; Y comes from the event alone. Together they give 1000 + 16
    // + 8 = 1024.
    feed(m, pad_button(id, SDL_CONTROLLER_BUTTON_Y));
    EXPECT_EQ(m->settings.assist_pad_binds[4],
              1000 + (1 << SDL_CONTROLLER_BUTTON_BACK) + (1 << SDL_CONTROLLER_BUTTON_Y));

    // A gamepad capture waiting for release ends its wait once the pad is idle.
    launcher_model_set_player_source(m, 0, 2, id, "Virtual", "guid");
    launcher_model_begin_pad_capture(m, 1);
    // Set by hand while Back is still down, so the press of A is ignored and the wait goes on.
    m->capture.wait_for_release = 1;
    feed(m, pad_button(id, SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(m->capture.wait_for_release);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_BACK, 0);
    SDL_GameControllerUpdate();
    // The wait is looked at again when an event arrives, so the release is sent as an event as
    // well as set on the device.
    SDL_Event up{};
    up.type = SDL_CONTROLLERBUTTONUP;
    up.cbutton.which = id;
    feed(m, up);
    EXPECT_FALSE(m->capture.wait_for_release);
    feed(m, pad_button(id, SDL_CONTROLLER_BUTTON_X));
    EXPECT_EQ(m->settings.pad_binds[0][1], SDL_CONTROLLER_BUTTON_X + 1);

    // The pad list and the SDL subsystem are shared by the whole process, so both are put back for
    // later tests.
    pui_set_gamepads(nullptr, 0);
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(Capture, FileModeGoesThroughTheBindingFiles) {
    TempFolder tmp;
    std::string psx_path = tmp.path("keybinds.ini");
    ModelFixture f("psx", true);  // the PlayStation profile always uses its files
    LauncherModel* m = f.model;
    std::string config_path = tmp.path("config.ini"), bindings_path = psx_path;  // binds_load keeps the pointers
    binds_load(m, config_path.c_str(), bindings_path.c_str());
    // Action 6 is Cross and slot 1 its alternate key; the line in the file must keep the primary X
    // beside the new mouse button.
    launcher_model_begin_key_capture_slot(m, 6, 1);
    EXPECT_EQ(feed(m, mouse_down(4)), 1);
    EXPECT_STREQ(m->key_labels_alternate[0][6], "Mouse4");
    EXPECT_NE(read_text(psx_path).find("cross     = X, Mouse4\n"), std::string::npos);

    // On "psx" the d-pad actions take only their own d-pad button.
    launcher_model_set_player_source(m, 0, 2, 3, "Pad", "0300aa");
    launcher_model_begin_pad_capture(m, 0);
    feed(m, pad_button(3, SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(m->capture.capturing);
    feed(m, pad_button(3, SDL_CONTROLLER_BUTTON_DPAD_UP));
    EXPECT_FALSE(m->capture.capturing);
    // The rule holds the other way too: Cross refuses a d-pad button and keeps waiting until B
    // arrives.
    launcher_model_begin_pad_capture(m, 6);
    feed(m, pad_button(3, SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    EXPECT_TRUE(m->capture.capturing);
    feed(m, pad_button(3, SDL_CONTROLLER_BUTTON_B));
    EXPECT_STREQ(m->pad_labels[0][6], "b");
    // Controller mappings go to input.ini in the same folder, under a section named by the pad's
    // GUID, not to the keyboard file.
    EXPECT_NE(read_text(tmp.path("input.ini")).find("[mapping.0300aa]"), std::string::npos);
}

TEST(Capture, GameBoyRefusesMouseButtonsWithAStatus) {
    TempFolder tmp;
    ModelFixture f("gb", false);
    LauncherModel* m = f.model;
    std::string config_path = tmp.path("config.ini"),
                bindings_path = tmp.path("runtime_prefs.ini");  // binds_load keeps the pointers
    binds_load(m, config_path.c_str(), bindings_path.c_str());
    launcher_model_begin_key_capture_slot(m, 4, 1);
    // A refused click returns 0 and leaves both the capture and the old label "J" in place, so the
    // next key can still finish it.
    EXPECT_EQ(feed(m, mouse_down(2)), 0);
    EXPECT_TRUE(m->capture.capturing);
    EXPECT_STRNE(m->status_line, "");
    EXPECT_STREQ(m->key_labels_alternate[0][4], "J");
    EXPECT_EQ(feed(m, key_down(SDL_SCANCODE_Q)), 1);
    EXPECT_STREQ(m->key_labels_alternate[0][4], "Q");
}

TEST(Capture, N64UnbindingIsWrittenAsNone) {
    TempFolder tmp;
    ModelFixture f("n64", false);
    LauncherModel* m = f.model;
    std::string cfg = tmp.path("input.cfg");
    std::string config_path = tmp.path("config.ini"), bindings_path = cfg;  // binds_load keeps the pointers
    binds_load(m, config_path.c_str(), bindings_path.c_str());
    launcher_model_begin_key_capture(m, 1);
    feed(m, key_down(SDL_SCANCODE_BACKSPACE));
    EXPECT_NE(read_text(cfg).find("kb.B.0=none\n"), std::string::npos);
    // Loading the file again makes the check read what was written, not what the capture left in
    // memory.
    n64_input_cfg_load(cfg.c_str());
    // The starting values differ from the expected 0 and -1, so outputs that were never written
    // fail the test.
    int32_t type = -1, code = 0;
    n64_input_cfg_get(cfg.c_str(), 0, 1, 0, &type, &code);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(code, -1);
    EXPECT_STREQ(m->key_labels[0][1], "\u2014");
}

}  // namespace
