// The connected game controllers, kept open for the launcher: the run loop
// polls them once a frame into the list the binding pages read, and the
// pages ask whether one is idle and which buttons it holds.
#pragma once

#include <cstdint>

struct PuiGamepadInfo {
    int32_t instance_id;  // SDL joystick instance id
    char name[64];        // "Gamepad" when SDL gives none
    char guid[40];
    int32_t motion_valid;  // motion_rate was read this poll
    float motion_rate;     // gyroscope Z rate, rad/s
};

constexpr int pui_max_gamepads = 8;

// Lists at most min(capacity, 8) controllers into out, opening new ones in
// the 8 slots and closing those that went away; the gyroscope is switched
// on while want_motion holds. Returns the count written.
int pui_gamepads_poll(PuiGamepadInfo* out, int capacity, bool want_motion);
void pui_gamepads_close_all();
// 1 when no button 0..20 is down and all six axes lie within -7999..7999,
// or when no open slot has that id.
int pui_gamepad_is_idle(int32_t instance_id);
// Bit n set while button n (0..20) is down; 0 for an id no slot has.
uint32_t pui_gamepad_buttons(int32_t instance_id);

// The launcher's list of the last poll, which the pages read.
int pui_refresh_gamepads(bool want_motion = false);
// Replaces the list (tests, or a host that enumerates on its own).
void pui_set_gamepads(const PuiGamepadInfo* list, int count);
const PuiGamepadInfo* pui_gamepads(int* count);
// The first listed controller with that GUID, or null.
const PuiGamepadInfo* pui_gamepad_with_guid(const char* guid);
