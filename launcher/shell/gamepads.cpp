/*
 * Keeps SDL game controllers open across frames and reports them as plain records. Each poll walks
 * the connected devices, opens those without a slot, reads the gyroscope if wanted and closes
 * slots whose device was not listed. Button and idle queries look in those same slots, so a pad
 * answers only after a poll has opened it. The separate listed array holds the last refresh, or a
 * list set from outside, and the lookups by GUID read only that.
 */
#include "launcher/shell/gamepads.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

struct PuiGamepadSlot {
    int32_t instance_id;
    SDL_GameController* handle;  // null: free
    int32_t motion_enabled;      // this slot switched the gyroscope on
};

PuiGamepadSlot slots[pui_max_gamepads];
PuiGamepadInfo listed[pui_max_gamepads];
int listed_count = 0;

constexpr int last_button = 20;  // touchpad
// Axis values from -7999 to 7999 count as rest; 8000 is already movement.
constexpr int idle_band = 7999;

PuiGamepadSlot* open_slot(int32_t instance_id) {
    for (PuiGamepadSlot& slot : slots)
        if (slot.handle && slot.instance_id == instance_id) return &slot;
    return nullptr;
}

PuiGamepadSlot* free_slot() {
    for (PuiGamepadSlot& slot : slots)
        if (!slot.handle) return &slot;
    return nullptr;
}

void release(PuiGamepadSlot& slot) {
    // The sensor is switched off before the close because the handle is invalid afterwards.
    // Clearing the whole slot then marks it free.
    if (slot.motion_enabled) SDL_GameControllerSetSensorEnabled(slot.handle, SDL_SENSOR_GYRO, SDL_FALSE);
    SDL_GameControllerClose(slot.handle);
    slot = {};
}

void report_opened(const PuiGamepadInfo& info, SDL_GameController* handle) {
    // SDL allocates this string for the caller, so it has to be freed here; it may also be null.
    char* mapping = SDL_GameControllerMapping(handle);
    std::fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n",
                 unsigned(info.instance_id), info.name[0] ? info.name : "Gamepad",
                 info.guid[0] ? info.guid : "unknown", mapping ? mapping : "");
    if (mapping) SDL_free(mapping);
}

void follow_motion(PuiGamepadSlot& slot, PuiGamepadInfo& info, bool want_motion) {
    if (!want_motion) {
        if (slot.motion_enabled) SDL_GameControllerSetSensorEnabled(slot.handle, SDL_SENSOR_GYRO, SDL_FALSE);
        slot.motion_enabled = 0;
        return;
    }
    // The flag is set only when SDL accepts, so a failed switch-on is tried again at the next
    // poll. Once on, the sensor is not enabled anew each time.
    if (!slot.motion_enabled && SDL_GameControllerHasSensor(slot.handle, SDL_SENSOR_GYRO) &&
        SDL_GameControllerSetSensorEnabled(slot.handle, SDL_SENSOR_GYRO, SDL_TRUE) == 0)
        slot.motion_enabled = 1;
    // motion_valid stays 0, from the poll's clearing, unless a reading succeeds, so a rate of 0
    // can be told from no reading. Only the third gyroscope value is reported.
    float rates[3] = {};
    if (slot.motion_enabled && SDL_GameControllerGetSensorData(slot.handle, SDL_SENSOR_GYRO, rates, 3) == 0) {
        info.motion_valid = 1;
        info.motion_rate = rates[2];
    }
}

}  // namespace

int pui_gamepads_poll(PuiGamepadInfo* out, int capacity, bool want_motion) {
    if (!out || capacity < 1) return 0;
    const int n = capacity < pui_max_gamepads ? capacity : pui_max_gamepads;
    std::memset(out, 0, sizeof out[0] * size_t(n));
    int written = 0;
    // The device index is good only for this walk, since it shifts as pads come and go; slots are
    // therefore matched by instance id.
    for (int device = 0; device < SDL_NumJoysticks() && written < n; ++device) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        if (!SDL_IsGameController(device) || id < 0) continue;
        PuiGamepadInfo& info = out[written];
        info.instance_id = id;
        const char* name = SDL_GameControllerNameForIndex(device);
        std::snprintf(info.name, sizeof info.name, "%s", name ? name : "Gamepad");
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), info.guid, sizeof info.guid);
        PuiGamepadSlot* slot = open_slot(id);
        // A pad is still listed when no slot is free or opening fails, but its buttons then read 0
        // and it counts as idle. After a failed open the handle is null, so the slot remains free
        // and the next poll tries again.
        if (!slot && (slot = free_slot())) {
            slot->instance_id = id;
            slot->handle = SDL_GameControllerOpen(device);
            if (slot->handle) report_opened(info, slot->handle);
        }
        if (slot && slot->handle) follow_motion(*slot, info, want_motion);
        ++written;
    }
    // Anything not in out is closed, including pads left out because capacity was too small. A
    // poll with a capacity of 1 thus closes all but the first listed pad.
    for (PuiGamepadSlot& slot : slots) {
        if (!slot.handle) continue;
        bool listed_now = false;
        for (int i = 0; i < written; ++i) listed_now = listed_now || out[i].instance_id == slot.instance_id;
        if (!listed_now) release(slot);
    }
    return written;
}

void pui_gamepads_close_all() {
    for (PuiGamepadSlot& slot : slots)
        if (slot.handle) release(slot);
    listed_count = 0;
}

uint32_t pui_gamepad_buttons(int32_t instance_id) {
    const PuiGamepadSlot* slot = open_slot(instance_id);
    uint32_t bits = 0;
    // Bit b stands for SDL button number b, so buttons 0 and 3 held together give 9.
    for (int b = 0; slot && b <= last_button && b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (SDL_GameControllerGetButton(slot->handle, static_cast<SDL_GameControllerButton>(b))) bits |= 1u << b;
    return bits;
}

// A pad that is not open counts as idle, so one that was unplugged cannot hold up a wait for
// release.
int pui_gamepad_is_idle(int32_t instance_id) {
    const PuiGamepadSlot* slot = open_slot(instance_id);
    if (!slot) return 1;
    if (pui_gamepad_buttons(instance_id)) return 0;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        const int v = SDL_GameControllerGetAxis(slot->handle, static_cast<SDL_GameControllerAxis>(a));
        if (v < -idle_band || v > idle_band) return 0;
    }
    return 1;
}

int pui_refresh_gamepads(bool want_motion) {
    listed_count = pui_gamepads_poll(listed, pui_max_gamepads, want_motion);
    return listed_count;
}

void pui_set_gamepads(const PuiGamepadInfo* list, int count) {
    // A null list or a count below 1 empties the list, and a larger count is cut to the array
    // size. The open slots are left as they are.
    listed_count = list && count > 0 ? (count < pui_max_gamepads ? count : pui_max_gamepads) : 0;
    if (listed_count) std::memcpy(listed, list, sizeof listed[0] * size_t(listed_count));
}

// The pointer leads into the shared array, whose contents change with the next refresh or set;
// entries from count onwards may be left over from an earlier list.
const PuiGamepadInfo* pui_gamepads(int* count) {
    if (count) *count = listed_count;
    return listed;
}

const PuiGamepadInfo* pui_gamepad_with_guid(const char* guid) {
    if (!guid || !*guid) return nullptr;
    // Pads of the same model can share a GUID; the first one in the list is returned.
    for (int i = 0; i < listed_count; ++i)
        if (std::strcmp(listed[i].guid, guid) == 0) return &listed[i];
    return nullptr;
}
