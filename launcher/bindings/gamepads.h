// The connected game controllers as the binding pages see them. The
// launcher's run loop refreshes the list once a frame; the pages and the
// binding capture read it and ask SDL about one controller's state.
#pragma once

#include <cstdint>

struct PuiGamepadInfo {
    int32_t instance_id;  // SDL joystick instance id
    char name[64];
    char guid[40];
    uint8_t has_gyro;
    float gyro_rate;  // rad/s
};

constexpr int pui_max_gamepads = 8;

// Opens every attached game controller SDL knows and lists at most 8.
int pui_refresh_gamepads();
// Replaces the list (tests, or a run loop that enumerates on its own).
void pui_set_gamepads(const PuiGamepadInfo* list, int count);
const PuiGamepadInfo* pui_gamepads(int* count);
// The first listed controller with that GUID, or null.
const PuiGamepadInfo* pui_gamepad_with_guid(const char* guid);
// Bit n set while SDL controller button n (0..20) is held; 0 for an unknown id.
uint32_t pui_gamepad_buttons(int32_t instance_id);
// 1 when no button is held and every axis lies within -7999..7999, or when
// no open controller has that id.
int pui_gamepad_is_idle(int32_t instance_id);
