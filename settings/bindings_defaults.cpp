// The built-in bindings and the game's binding profile.
#include <SDL.h>

#include "settings/bindings.h"

namespace {

// The added one keeps SDL's button 0 apart from code 0, which means unbound.
constexpr int32_t button(SDL_GameControllerButton b) { return int32_t(b) + 1; }
// The right trigger is axis 5, so it gives 100 + 10 + 1 = 111.
constexpr int32_t axis_plus(SDL_GameControllerAxis a) { return pad_code_axis_first + 2 * int32_t(a) + 1; }
constexpr int32_t chord(SDL_GameControllerButton a, SDL_GameControllerButton b) {
    return pad_code_chord + int32_t((1u << a) | (1u << b));
}

constexpr int32_t default_nes_keys[8] = {SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_RETURN,
                                         SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,      SDL_SCANCODE_RIGHT};
constexpr int32_t default_nes_pads[8] = {
    button(SDL_CONTROLLER_BUTTON_A),      button(SDL_CONTROLLER_BUTTON_X),
    button(SDL_CONTROLLER_BUTTON_BACK),   button(SDL_CONTROLLER_BUTTON_START),
    button(SDL_CONTROLLER_BUTTON_DPAD_UP), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)};
// In Shortcut order. A pad code of 0 leaves screenshot and fullscreen on the keyboard alone.
constexpr BindingPair default_shortcuts[binding_shortcut_count] = {
    {SDL_SCANCODE_D, button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)},
    {SDL_SCANCODE_ESCAPE, button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)},
    {SDL_SCANCODE_TAB, axis_plus(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)},
    {SDL_SCANCODE_F12, 0},
    {SDL_SCANCODE_F11, 0},
    {SDL_SCANCODE_F7, chord(SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_LEFTSTICK)},
    {SDL_SCANCODE_F8, chord(SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_RIGHTSTICK)},
};

// Null or unreadable text keeps the present binding, while "none" parses to 0 and removes it.
void parse_pad_into(const char* text, int32_t& code) {
    int32_t parsed;
    if (text && binding_parse_pad(text, &parsed)) code = parsed;
}

void parse_key_into(const char* text, int32_t& code) {
    int32_t parsed;
    if (text && binding_parse_key(text, &parsed)) code = parsed;
}

}  // namespace

// Clears the whole set first, which leaves the game buttons unbound, accepts any controller and
// disables no shortcut. A profile therefore has to be applied after this call, or its bindings are
// lost.
void bindings_defaults(BindingSet& set) {
    set = BindingSet{};
    set.source[0] = 1;
    set.source[1] = 2;
    set.deadzone[0] = set.deadzone[1] = 30;
    for (int i = 0; i < 8; ++i) {
        set.nes[0][i] = {default_nes_keys[i], default_nes_pads[i]};
        // Player 2 starts on a controller and gets no keys, so one key press cannot drive both
        // players.
        set.nes[1][i] = {0, default_nes_pads[i]};
    }
    for (int i = 0; i < binding_shortcut_count; ++i) set.shortcut[i] = default_shortcuts[i];
}

// Overlays only the bindings the profile names. Game button keys go to player 1 alone, while the
// pad codes go to both players, whose controllers are evaluated separately.
void bindings_apply_profile(BindingSet& set, const BindingProfile* profile) {
    if (!profile) return;
    parse_key_into(profile->key_l, set.game[0][0].key);
    parse_key_into(profile->key_r, set.game[0][1].key);
    for (int p = 0; p < 2; ++p) {
        parse_pad_into(profile->pad_l, set.game[p][0].pad);
        parse_pad_into(profile->pad_r, set.game[p][1].pad);
    }
    for (int i = 0; i < binding_shortcut_count; ++i) parse_pad_into(profile->shortcut_pads[i], set.shortcut[i].pad);
}
