/*
 * Translates SDL scancodes and controller buttons into navigation codes by scanning two constant
 * tables. Several inputs may share a code, as Return, Space and keypad Enter do, and an input in
 * neither table gives ui_nav_none, so callers can pass on whatever they receive.
 */
#include "ui_kit/ui_navigation.h"

namespace {

struct KeyNav {
    SDL_Scancode key;
    UiNav nav;
};
constexpr KeyNav key_navs[] = {
    {SDL_SCANCODE_RETURN, ui_nav_accept}, {SDL_SCANCODE_SPACE, ui_nav_accept}, {SDL_SCANCODE_KP_ENTER, ui_nav_accept},
    {SDL_SCANCODE_ESCAPE, ui_nav_back},   {SDL_SCANCODE_BACKSPACE, ui_nav_back}, {SDL_SCANCODE_RIGHT, ui_nav_right},
    {SDL_SCANCODE_LEFT, ui_nav_left},     {SDL_SCANCODE_DOWN, ui_nav_down},      {SDL_SCANCODE_UP, ui_nav_up},
};

struct ButtonNav {
    int button;
    UiNav nav;
};
constexpr ButtonNav button_navs[] = {
    {SDL_CONTROLLER_BUTTON_A, ui_nav_accept},       {SDL_CONTROLLER_BUTTON_B, ui_nav_back},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, ui_nav_up},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ui_nav_down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ui_nav_left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ui_nav_right},
};

}  // namespace

UiNav ui_nav_for_key(SDL_Scancode key) {
    for (const KeyNav& row : key_navs)
        if (row.key == key) return row.nav;
    return ui_nav_none;
}

UiNav ui_nav_for_button(int button) {
    for (const ButtonNav& row : button_navs)
        if (row.button == button) return row.nav;
    return ui_nav_none;
}

// Relies on the four directions being consecutive, 2 to 5, with back at 1 and accept at 6 outside
// the range.
bool ui_nav_is_direction(UiNav nav) { return nav >= ui_nav_up && nav <= ui_nav_right; }
