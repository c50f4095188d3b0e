/*
 * Keeps a frames-left counter for each input that a command holds and feeds the held ones into the
 * window's normal input paths. Keys become SDL events, controller buttons go to the virtual
 * device, and the rest is merged into the evaluated bindings. The frame loop counts down first,
 * then applies, then delivers the waiting key events. The counters and waiting flags are file-wide
 * and have no lock.
 */
#include "window/qa_holds.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

#include "window/virtual_pad.h"
#include "window/window_state.h"

namespace {

struct QaHolds {
    int32_t keys[binding_key_count];
    int32_t pad_buttons[binding_button_count];
    int32_t nes[2][8];
    int32_t game[2][2];
    int32_t shortcuts[binding_shortcut_count];
};
QaHolds holds;
// Key events of held keys wait until the frame's shortcuts have acted, so
// that a key sent with the command that opens a panel or the menu reaches
// it as a press; a key-up never goes ahead of its key-down.
enum : uint8_t { press_waiting = 1, release_waiting = 2 };
// Both bits can be set at once, when a hold starts and runs out before the next delivery; the key
// then goes down and up in that order.
uint8_t waiting_events[binding_key_count];

void push_key_event(int scancode, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_Scancode(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
    event.key.windowID = window_state.window ? SDL_GetWindowID(window_state.window) : 0;
    SDL_PushEvent(&event);
}

// True only on the step that reaches zero, so a release is sent once per hold: 2 gives false, 1
// gives true, and 0 stays 0 and gives false.
bool count_down(int32_t& frames) {
    if (frames <= 0) return false;
    frames -= 1;
    return frames == 0;
}

}  // namespace

bool qa_zapper_by_command = false;

// Clamps before narrowing, since a large 64-bit request would otherwise lose its upper bits. 0
// becomes 1 and 40000 becomes 36000.
int32_t qa_hold_frames(int64_t requested) { return int32_t(std::clamp<int64_t>(requested, 1, qa_hold_max_frames)); }

bool qa_hold_key(int scancode, int32_t frames) {
    const bool held = holds.keys[scancode] > 0;
    // Assignment, not OR: a release still waiting from a hold that has just run out is dropped, so
    // the key stays down for the new hold. The scancode is not checked here and must be below
    // binding_key_count.
    if (!held) waiting_events[scancode] = press_waiting;
    holds.keys[scancode] = frames;
    return held;
}

bool qa_key_held(int scancode) { return scancode >= 0 && scancode < binding_key_count && holds.keys[scancode] > 0; }

void qa_hold_pad_button(int button, int32_t frames) {
    holds.pad_buttons[button] = frames;
    virtual_pad_set_button(button, true);
}

void qa_hold_nes_button(int player, int button, int32_t frames) { holds.nes[player][button] = frames; }
void qa_hold_game_button(int player, int button, int32_t frames) { holds.game[player][button] = frames; }
void qa_hold_shortcut(int shortcut, int32_t frames) { holds.shortcuts[shortcut] = frames; }
void qa_clear_game_holds() { std::memset(holds.game, 0, sizeof holds.game); }

void qa_holds_count_down() {
    for (int k = 0; k < binding_key_count; ++k)
        if (count_down(holds.keys[k])) {
            // The key-down has not gone out yet, so the release is queued behind it.
            if (waiting_events[k] & press_waiting) waiting_events[k] |= release_waiting;
            else push_key_event(k, false);
        }
    for (int b = 0; b < binding_button_count; ++b)
        if (count_down(holds.pad_buttons[b])) virtual_pad_set_button(b, false);
    for (auto& player : holds.nes)
        for (int32_t& frames : player) count_down(frames);
    for (auto& player : holds.game)
        for (int32_t& frames : player) count_down(frames);
    for (int32_t& frames : holds.shortcuts) count_down(frames);
}

void qa_holds_deliver_key_events() {
    for (int k = 0; k < binding_key_count; ++k) {
        if (waiting_events[k] & press_waiting) push_key_event(k, true);
        if (waiting_events[k] & release_waiting) push_key_event(k, false);
        waiting_events[k] = 0;
    }
}

void qa_holds_apply(BindingResult& input) {
    for (int p = 0; p < 2; ++p) {
        // NES buttons fill the byte from the top, button 0 as 0x80 and button 7 as 0x01, while
        // game buttons count up from bit 0.
        for (int b = 0; b < 8; ++b)
            if (holds.nes[p][b] > 0) input.pads[p] |= uint8_t(0x80 >> b);
        for (int g = 0; g < 2; ++g)
            if (holds.game[p][g] > 0) input.game[p] |= 1u << g;
    }
    for (int s = 0; s < binding_shortcut_count; ++s)
        if (holds.shortcuts[s] > 0) input.shortcuts[s] = 1;
}
