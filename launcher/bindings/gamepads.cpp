/*
 * Keeps a fixed list of connected controllers that callers share by pointer. A refresh rebuilds it
 * in place from SDL's devices, or a caller supplies its own list; either way, entries behind a
 * pointer handed out earlier change. Button and idle queries bypass the list and ask SDL by
 * instance id, so they need a controller that is already open.
 */
#include "launcher/bindings/gamepads.h"

#include "launcher/bindings/ini_text.h"

#include <SDL.h>
#include <cstring>

namespace {

PuiGamepadInfo listed[pui_max_gamepads];
int listed_count = 0;

}  // namespace

int pui_refresh_gamepads() {
    listed_count = 0;
    for (int i = 0; i < SDL_NumJoysticks() && listed_count < pui_max_gamepads; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // Reuses the handle opened by an earlier refresh. SDL counts opens, so opening again at
        // each refresh would keep raising that count.
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
        if (!pad) pad = SDL_GameControllerOpen(i);  // stays open for the launcher run
        if (!pad) continue;
        PuiGamepadInfo& info = listed[listed_count++];
        // Clearing the reused entry leaves gyro_rate at 0 when there is no gyro or its read fails.
        std::memset(&info, 0, sizeof info);
        info.instance_id = id;
        const char* name = SDL_GameControllerName(pad);
        ini_copy(info.name, sizeof info.name, name ? name : "");
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), info.guid, sizeof info.guid);
        info.has_gyro = SDL_GameControllerHasSensor(pad, SDL_SENSOR_GYRO) ? 1 : 0;
        if (info.has_gyro) {
            SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_GYRO, SDL_TRUE);
            float rates[3] = {};
            // SDL orders gyro values x, y, z, so index 1 is the turn around the vertical axis.
            if (SDL_GameControllerGetSensorData(pad, SDL_SENSOR_GYRO, rates, 3) == 0) info.gyro_rate = rates[1];
        }
    }
    return listed_count;
}

void pui_set_gamepads(const PuiGamepadInfo* list, int count) {
    // A null list or a count of 0 or less empties the list; a count of 12 keeps the first 8.
    listed_count = list && count > 0 ? (count < pui_max_gamepads ? count : pui_max_gamepads) : 0;
    if (listed_count) std::memcpy(listed, list, sizeof listed[0] * listed_count);
}

const PuiGamepadInfo* pui_gamepads(int* count) {
    if (count) *count = listed_count;
    return listed;
}

const PuiGamepadInfo* pui_gamepad_with_guid(const char* guid) {
    if (!guid || !*guid) return nullptr;
    for (int i = 0; i < listed_count; ++i)
        if (std::strcmp(listed[i].guid, guid) == 0) return &listed[i];
    return nullptr;
}

uint32_t pui_gamepad_buttons(int32_t instance_id) {
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(instance_id);
    uint32_t bits = 0;
    // A null pad ends the loop at once. Buttons 0 and 6 held together give 1 + 64 = 65.
    for (int b = 0; pad && b <= 20 && b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b))) bits |= 1u << b;
    return bits;
}

int pui_gamepad_is_idle(int32_t instance_id) {
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(instance_id);
    if (!pad) return 1;
    if (pui_gamepad_buttons(instance_id)) return 0;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        int v = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(a));
        if (v < -7999 || v > 7999) return 0;
    }
    return 1;
}
