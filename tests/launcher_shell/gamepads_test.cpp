// The launcher's controller slots with SDL's virtual game controllers:
// the list, idle and buttons, and a controller that goes away.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "../bindings/model_fixture.h"
#include "../bindings/temp_files.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/model/player_input.h"
#include "launcher/shell/gamepads.h"
#include "launcher/shell/pad_capture_duty.h"

namespace {

int attach_pad() {
    return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                     SDL_CONTROLLER_BUTTON_MAX, 0);
}

TEST(Gamepads, SlotsFollowTheConnectedControllers) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    PuiGamepadInfo list[20];
    EXPECT_EQ(pui_gamepads_poll(list, 0, false), 0);
    EXPECT_EQ(pui_gamepads_poll(nullptr, 8, false), 0);

    std::vector<int> devices;
    for (int i = 0; i < 9; ++i) devices.push_back(attach_pad());
    ASSERT_GE(devices.back(), 0) << SDL_GetError();
    // Capacity 20 still lists at most 8.
    ASSERT_EQ(pui_gamepads_poll(list, 20, false), 8);
    const int32_t first = list[0].instance_id;
    EXPECT_STRNE(list[0].name, "");
    EXPECT_EQ(list[0].motion_valid, 0);  // no gyroscope on a virtual pad

    SDL_Joystick* stick = SDL_JoystickFromInstanceID(first);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 8000);
    SDL_GameControllerUpdate();
    EXPECT_EQ(pui_gamepad_buttons(first), 1u << SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(pui_gamepad_is_idle(first), 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 0);
    SDL_GameControllerUpdate();
    EXPECT_EQ(pui_gamepad_is_idle(first), 0);  // the axis is still past the band
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 7999);
    SDL_GameControllerUpdate();
    EXPECT_EQ(pui_gamepad_is_idle(first), 1);

    // Unplugged: its slot closes on the next poll.
    SDL_JoystickDetachVirtual(0);
    pui_gamepads_poll(list, 8, false);
    for (int i = 0; i < 8; ++i) EXPECT_NE(list[i].instance_id, first);
    EXPECT_EQ(pui_gamepad_buttons(first), 0u);
    EXPECT_EQ(pui_gamepad_is_idle(first), 1);

    pui_gamepads_close_all();
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The capture's per-frame duty: a D-pad direction already held is taken on
// the PlayStation (no new press comes for it), and a wait for release ends
// once the player's controller is let go.
TEST(Gamepads, CaptureDutyTakesAHeldDpadAndEndsTheReleaseWait) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    ASSERT_GE(attach_pad(), 0) << SDL_GetError();
    PuiGamepadInfo list[8];
    ASSERT_EQ(pui_gamepads_poll(list, 8, false), 1);
    pui_set_gamepads(list, 1);
    const int32_t pad = list[0].instance_id;
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(pad);
    auto hold = [&](int button, int down) {
        SDL_JoystickSetVirtualButton(stick, button, down);
        SDL_GameControllerUpdate();
    };

    TempFolder tmp;
    const std::string config_path = tmp.path("config.ini"), bindings_path = tmp.path("keybinds.ini");
    for (const char* console : {"nes", "psx"}) {
        ModelFixture f(console, false);
        LauncherModel* m = f.model;
        binds_load(m, config_path.c_str(), bindings_path.c_str());
        launcher_model_set_player_source(m, 0, 2, pad, "Pad", list[0].guid);
        const bool psx = std::string(console) == "psx";

        // Left held before the capture of Left starts (bound to A before).
        binds_set_pad_binding(m, 1, 2, 1, SDL_CONTROLLER_BUTTON_A, 0);
        hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
        launcher_model_begin_pad_capture(m, 2);
        ASSERT_TRUE(m->capture.capturing && m->capture.on_gamepad) << console;
        pui_gamepad_capture_duty(m);
        EXPECT_EQ(m->capture.capturing == 0, psx) << console;
        if (psx) {
            EXPECT_STREQ(m->pad_labels[0][2], "dpleft") << "the held direction was bound";
        }
        launcher_model_cancel_capture(m);

        // Waiting for release: not while Left is held, at once when let go.
        launcher_model_begin_pad_capture(m, 5);
        m->capture.wait_for_release = 1;
        pui_gamepad_capture_duty(m);
        EXPECT_TRUE(m->capture.wait_for_release) << console;
        hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
        pui_gamepad_capture_duty(m);
        EXPECT_FALSE(m->capture.wait_for_release) << console;
        EXPECT_TRUE(m->capture.capturing) << "the capture itself goes on";
        launcher_model_cancel_capture(m);
    }

    pui_gamepads_close_all();
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
