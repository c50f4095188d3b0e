// The one table from SDL keys and controller buttons to what they mean to a
// menu or a browser panel; the in-game menu and the save-state browser both
// read it. The numbers are the runtime menu's navigation codes.
#pragma once

#include <SDL.h>
#include <cstdint>

enum UiNav : int32_t {
    ui_nav_none = -1,
    ui_nav_back = 1,
    ui_nav_up = 2,
    ui_nav_down = 3,
    ui_nav_left = 4,
    ui_nav_right = 5,
    ui_nav_accept = 6,
};

UiNav ui_nav_for_key(SDL_Scancode key);
UiNav ui_nav_for_button(int button);  // an SDL game-controller button
bool ui_nav_is_direction(UiNav nav);
