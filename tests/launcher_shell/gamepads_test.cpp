// The launcher's controller slots with SDL's virtual game controllers:
// the list, idle and buttons, and a controller that goes away.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "launcher/shell/gamepads.h"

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

}  // namespace
