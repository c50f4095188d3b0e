// Game controllers: at most eight open in a fixed order (devices with a
// known layout first), gamecontrollerdb.txt and generic layouts for plain
// joysticks, and the virtual controller that --virtual-pad scripts drive.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "settings/bindings.h"

struct OpenControllers {
    SDL_GameController* handles[binding_max_controllers];
    int count;
    char guid[binding_max_controllers][binding_guid_capacity];
};
extern OpenControllers open_controllers;

// Builds a generic layout mapping for a joystick SDL has no layout for;
// false when the device is not one to give a layout (too few buttons or
// axes, or its name says it is no gamepad).
bool generic_layout_mapping(const char* guid, const char* name, int buttons, int axes, int hats, char* out,
                            size_t capacity);
void window_add_generic_layouts();
void window_open_controllers();
void window_close_controllers();
