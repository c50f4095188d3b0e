// One frame's evaluation of the bindings: shortcuts first (the inputs they
// use are then ignored for the players), controllers assigned to players,
// pad bytes with the player's deadzone, the left stick as a D-pad, and
// opposite directions cancelling each other.
#include <SDL.h>
#include <algorithm>
#include <cstring>

#include "settings/bindings.h"

namespace {

// Resolves one input snapshot in an order the later steps rely on. Shortcut handling records the
// inputs it consumed in a Used; controller assignment then writes out.controller; the per-player
// step runs last, reading both to build the pad byte and the game bits. Nothing is kept between
// calls, so a held shortcut is reported again on each call. A controller index of -1 means the
// player has none.
constexpr int half_travel = 16383;

struct Used {
    uint8_t keys[binding_key_count];
    uint32_t buttons[binding_max_controllers];
    int32_t axis_code[binding_max_controllers];  // the axis half a shortcut used, 0 none
};

// The clamp keeps controller loops inside the fixed-size arrays of Used; a negative count becomes
// 0.
int controllers_considered(const InputSnapshot& in) { return std::clamp(in.controller_count, 0, binding_max_controllers); }

// The tests run left to right and guard the lookup, so a snapshot without a key array reads as
// nothing held.
bool key_down(const InputSnapshot& in, int32_t code) {
    return binding_key_code_valid(code) && code < in.key_count && in.keys && in.keys[code];
}

bool is_button(int32_t code) { return code >= 1 && code <= binding_button_count; }
bool is_axis(int32_t code) { return code >= pad_code_axis_first && code <= pad_code_axis_last; }
// The part of the code above pad_code_chord is itself the button mask: pad_code_chord + 5 asks for
// bits 0 and 2.
uint32_t chord_mask(int32_t code) { return uint32_t(code - pad_code_chord); }
// Two codes share an axis: 102 and 103 both give index 1, because the division drops the low bit,
// which axis_beyond reads as the direction (odd is positive).
int16_t axis_value(const InputSnapshot& in, int c, int32_t code) { return in.axes[c][code / 2 - 50]; }

bool axis_beyond(int16_t value, int32_t code, int threshold) {
    return code & 1 ? value >= threshold : value <= -threshold;
}

// A shortcut's controller input on controller c; marks what it uses.
bool shortcut_pad_down(const InputSnapshot& in, int c, int32_t code, Used& used) {
    if (!binding_pad_code_valid(code)) return false;
    if (is_button(code)) {
        if (!(in.buttons[c] >> (code - 1) & 1)) return false;
        used.buttons[c] |= 1u << (code - 1);
        return true;
    }
    if (is_axis(code)) {
        const int16_t value = axis_value(in, c, code);
        // Shortcuts ignore the player's deadzone: 16384 fires, 16383 does not.
        if (!(code & 1 ? value > half_travel : value < -half_travel)) return false;
        used.axis_code[c] = code;
        return true;
    }
    const uint32_t mask = chord_mask(code);
    if ((in.buttons[c] & mask) != mask) return false;
    used.buttons[c] |= mask;
    return true;
}

// A player's controller input on controller c.
bool player_pad_down(const InputSnapshot& in, int c, int32_t code, int threshold, const Used& used) {
    if (c < 0 || !binding_pad_code_valid(code)) return false;
    if (is_button(code)) {
        const uint32_t bit = 1u << (code - 1);
        return (in.buttons[c] & bit) && !(used.buttons[c] & bit);
    }
    if (is_axis(code)) return axis_beyond(axis_value(in, c, code), code, threshold) && used.axis_code[c] != code;
    const uint32_t mask = chord_mask(code);
    // The chord needs all its buttons held, yet a single consumed one blocks it.
    return (in.buttons[c] & mask) == mask && !(used.buttons[c] & mask);
}

bool player_input_down(const InputSnapshot& in, int source, int c, const BindingPair& pair, int threshold,
                       const Used& used) {
    // Source 1 listens to keyboard and controller, source 2 to the controller only. key_down comes
    // first so that used.keys is indexed only with a code that passed its checks.
    if (source == 1 && key_down(in, pair.key) && !used.keys[pair.key]) return true;
    return (source == 1 || source == 2) && player_pad_down(in, c, pair.pad, threshold, used);
}

void press_alt_enter(const InputSnapshot& in, BindingResult& out, Used& used) {
    const bool alt = key_down(in, SDL_SCANCODE_LALT) || key_down(in, SDL_SCANCODE_RALT);
    const bool enter = key_down(in, SDL_SCANCODE_RETURN) || key_down(in, SDL_SCANCODE_KP_ENTER);
    if (!alt || !enter) return;
    out.shortcuts[shortcut_fullscreen] = 1;
    // Both Alts and both Enters are marked, whichever pair is held. This shortcut runs ahead of
    // the disabled_shortcuts test, so that mask does not switch it off.
    for (int key : {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) used.keys[key] = 1;
}

void press_shortcuts(const BindingSet& set, const InputSnapshot& in, BindingResult& out, Used& used) {
    press_alt_enter(in, out, used);
    for (int s = 0; s < binding_shortcut_count; ++s) {
        // A disabled shortcut marks nothing as used, so its key or button still reaches the
        // players.
        if (set.disabled_shortcuts >> s & 1) continue;
        const BindingPair& pair = set.shortcut[s];
        if (key_down(in, pair.key)) {
            out.shortcuts[s] = 1;
            used.keys[pair.key] = 1;
        }
        for (int c = 0; c < controllers_considered(in); ++c)
            if (shortcut_pad_down(in, c, pair.pad, used)) out.shortcuts[s] = 1;
    }
}

void cancel_opposites(uint8_t& pad) {
    if ((pad & 0x0C) == 0x0C) pad &= uint8_t(~0x0C);
    if ((pad & 0x03) == 0x03) pad &= uint8_t(~0x03);
}

void evaluate_player(const BindingSet& set, const InputSnapshot& in, int p, const Used& used, BindingResult& out) {
    const int source = set.source[p];
    const int c = out.controller[p];
    // Deadzone 25 gives 25 * 32767 / 100 = 8191. The lower clamp matters: with a threshold of 0 a
    // centred stick would satisfy all four direction tests below.
    const int threshold = std::clamp(set.deadzone[p], 5, 95) * 32767 / 100;
    uint8_t pad = 0;
    // Binding i sets bit 0x80 >> i, so bindings 4 to 7 share the bits 0x08, 0x04, 0x02 and 0x01
    // that the stick sets.
    for (int i = 0; i < 8; ++i)
        if (player_input_down(in, source, c, set.nes[p][i], threshold, used)) pad |= uint8_t(0x80 >> i);
    if (c >= 0 && (source == 1 || source == 2)) {
        const int16_t x = in.axes[c][SDL_CONTROLLER_AXIS_LEFTX];
        const int16_t y = in.axes[c][SDL_CONTROLLER_AXIS_LEFTY];
        if (y <= -threshold) pad |= 0x08;
        if (y >= threshold) pad |= 0x04;
        if (x <= -threshold) pad |= 0x02;
        if (x >= threshold) pad |= 0x01;
    }
    cancel_opposites(pad);
    out.pads[p] = pad;
    for (int g = 0; g < 2; ++g)
        if (player_input_down(in, source, c, set.game[p][g], threshold, used)) out.game[p] |= 1u << g;
}

}  // namespace

void bindings_assign_controllers(const BindingSet& set, const InputSnapshot& in, int32_t out[2]) {
    const int count = controllers_considered(in);
    bool taken[binding_max_controllers] = {};
    out[0] = out[1] = -1;
    auto take_first_free = [&](int p, const char* guid) {
        for (int c = 0; c < count; ++c) {
            if (taken[c] || (guid && (!in.guid[c] || std::strcmp(in.guid[c], guid) != 0))) continue;
            taken[c] = true;
            out[p] = c;
            return;
        }
    };
    // Named devices are served before anyone takes a free one. If player 1 names controller 0,
    // player 0 falls back to controller 1. Two players naming the same GUID get two different
    // controllers, if two match.
    for (int p = 0; p < 2; ++p)
        if (set.source[p] == 2 && set.device[p][0]) take_first_free(p, set.device[p]);
    // A named device that is not connected also ends up here and gets the first free controller.
    // Source 1 gets a controller for player 0 only.
    if ((set.source[0] == 1 || set.source[0] == 2) && out[0] < 0) take_first_free(0, nullptr);
    if (set.source[1] == 2 && out[1] < 0) take_first_free(1, nullptr);
}

void bindings_evaluate(const BindingSet& set, const InputSnapshot& in, BindingResult& out) {
    out = BindingResult{};
    Used used = {};
    press_shortcuts(set, in, out, used);
    bindings_assign_controllers(set, in, out.controller);
    for (int p = 0; p < 2; ++p) evaluate_player(set, in, p, used, out);
}
