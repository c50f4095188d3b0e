/*
 * Merges SDL's keyboard state, QA-held keys and noted taps into one key array, then adds the open
 * controllers' buttons and axes. Tap flags outlive a snapshot and go only at
 * window_input_frame_read, so that call belongs after the snapshot that must see them. The
 * Alt+Enter latch lives in window_options between snapshots.
 */
#include "window/window_input.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

#include "window/controllers.h"
#include "window/qa_holds.h"
#include "window/window_ops.h"

namespace {

uint8_t key_state[binding_key_count];
// Keys that went down since the last frame's snapshot: a tap shorter than a
// frame is gone from SDL's keyboard state by the time the frame reads it.
uint8_t key_pressed_since[binding_key_count];

}  // namespace

// The latch follows Enter while Alt is down. If Alt goes up first, the latch stays 1 and both
// Enter keys read 0 until released; the next press passes.
void alt_enter_filter(uint8_t* keys, uint8_t& latch) {
    const bool alt = keys[SDL_SCANCODE_LALT] || keys[SDL_SCANCODE_RALT];
    const bool enter = keys[SDL_SCANCODE_RETURN] || keys[SDL_SCANCODE_KP_ENTER];
    if (alt) {
        latch = enter;
    } else if (!enter) {
        latch = 0;
    } else if (latch) {
        keys[SDL_SCANCODE_RETURN] = keys[SDL_SCANCODE_KP_ENTER] = 0;
    }
}

void window_input_note_event(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat) return;
    const int code = event.key.keysym.scancode;
    if (code >= 0 && code < binding_key_count) key_pressed_since[code] = 1;
}

void window_input_frame_read() { std::memset(key_pressed_since, 0, sizeof key_pressed_since); }

void window_input_snapshot(InputSnapshot& out) {
    int count = 0;
    const Uint8* sdl_keys = SDL_GetKeyboardState(&count);
    // Keys past SDL's count stay 0 when its array is shorter.
    std::memset(key_state, 0, sizeof key_state);
    std::memcpy(key_state, sdl_keys, size_t(std::clamp(count, 0, binding_key_count)));
    for (int k = 0; k < binding_key_count; ++k)
        if (qa_key_held(k) || key_pressed_since[k]) key_state[k] = 1;
    alt_enter_filter(key_state, window_options.alt_enter_latch);
    out = InputSnapshot{};
    // Borrowed, not copied: the next snapshot overwrites these keys.
    out.keys = key_state;
    out.key_count = binding_key_count;
    out.controller_count = open_controllers.count;
    for (int c = 0; c < open_controllers.count; ++c) {
        SDL_GameController* controller = open_controllers.handles[c];
        for (int b = 0; b < binding_button_count; ++b)
            if (SDL_GameControllerGetButton(controller, SDL_GameControllerButton(b))) out.buttons[c] |= 1u << b;
        for (int a = 0; a < binding_axis_count; ++a)
            out.axes[c][a] = SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(a));
        out.guid[c] = open_controllers.guid[c];
    }
}
