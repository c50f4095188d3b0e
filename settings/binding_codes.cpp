// Binding codes and their text forms: SDL scancode names for keys, SDL
// controller button and axis names (an axis half with "+" or "-", a chord
// of buttons joined by "+") for controllers, and the short upper-case
// display text the menu shows.
#include <SDL.h>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "settings/bindings.h"
#include "settings/window_settings.h"

namespace {

// Indexed like BindingSet::nes, so the order of both button tables must match it.
const char* const nes_button_keys[8] = {"a", "b", "select", "start", "up", "down", "left", "right"};
const char* const nes_button_labels[8] = {"A", "B", "Select", "Start", "Up", "Down", "Left", "Right"};
// Indexed by the Shortcut enum; a new shortcut needs its entry at the same position here and in
// the labels.
const char* const shortcut_keys[binding_shortcut_count] = {"disk", "menu", "fast_forward", "screenshot",
                                                           "fullscreen", "state_menu", "rewind"};
const char* const shortcut_labels[binding_shortcut_count] = {
    "Disk (show / swap side)", "Menu", "Fast-forward (hold)", "Screenshot", "Fullscreen", "Save-state menu", "Rewind"};
const char* const game_button_keys[2] = {"l", "r"};
const char* const game_button_labels[2] = {"Game L", "Game R"};

// An index outside the table gives an empty string, not null, so callers can print the result
// directly.
const char* pick(const char* const* table, int count, int index) { return index >= 0 && index < count ? table[index] : ""; }

const char* skip_blanks(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

constexpr uint32_t all_buttons_mask = (1u << binding_button_count) - 1;

// SDL answers -1 for an unknown or empty name. The upper bound keeps the result usable as a bit
// number in a chord mask.
int parse_button(const char* name) {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name);
    return button >= 0 && button < binding_button_count ? int(button) : -1;
}

}  // namespace

bool binding_key_code_valid(int32_t code) { return code >= 1 && code < binding_key_count; }

bool binding_pad_code_valid(int32_t code) {
    if (code >= 1 && code <= binding_button_count) return true;
    if (code >= pad_code_axis_first && code <= pad_code_axis_last) return true;
    // The strict comparison refuses 1000, a chord of no buttons, and the mask test refuses bits
    // above button 20. The codes between the ranges, 22..99 and 112..1000, are invalid too.
    return code > pad_code_chord && (uint32_t(code - pad_code_chord) & ~all_buttons_mask) == 0;
}

// Key and pad are judged separately, so a bad controller code does not cost the pair its keyboard
// binding.
void bindings_drop_invalid_codes(BindingSet& set) {
    auto drop = [](BindingPair& pair) {
        if (!binding_key_code_valid(pair.key)) pair.key = 0;
        if (!binding_pad_code_valid(pair.pad)) pair.pad = 0;
    };
    for (auto& player : set.nes)
        for (BindingPair& pair : player) drop(pair);
    for (auto& player : set.game)
        for (BindingPair& pair : player) drop(pair);
    for (BindingPair& pair : set.shortcut) drop(pair);
}

const char* binding_nes_button_key(int index) { return pick(nes_button_keys, 8, index); }
const char* binding_nes_button_label(int index) { return pick(nes_button_labels, 8, index); }
const char* binding_shortcut_key(int index) { return pick(shortcut_keys, binding_shortcut_count, index); }
const char* config_shortcut_label(int index) { return pick(shortcut_labels, binding_shortcut_count, index); }
const char* binding_game_button_key(int index) { return pick(game_button_keys, 2, index); }
const char* binding_game_button_label(int index) { return pick(game_button_labels, 2, index); }

void binding_key_name(int32_t code, char* buffer, size_t size) {
    const char* name = binding_key_code_valid(code) ? SDL_GetScancodeName(SDL_Scancode(code)) : "";
    std::snprintf(buffer, size, "%s", name && *name ? name : "None");
}

// Missing, blank or "none" text succeeds with 0, which unbinds; unknown text returns false and
// leaves code as it was.
bool binding_parse_key(const char* text, int32_t* code) {
    text = skip_blanks(text ? text : "");
    if (!*text || text_equals_nocase(text, "none")) {
        *code = 0;
        return true;
    }
    const SDL_Scancode scancode = SDL_GetScancodeFromName(text);
    if (scancode != SDL_SCANCODE_UNKNOWN && binding_key_code_valid(scancode)) {
        *code = scancode;
        return true;
    }
    // Short spellings that SDL does not know, since its own names are "Return", "Escape", "Left
    // Shift" and so on. The numbers are SDL scancodes, and the list is tried only after SDL's
    // names.
    static const struct {
        const char* name;
        int32_t code;
    } aliases[] = {{"enter", 40}, {"esc", 41}, {"lshift", 225}, {"rshift", 229}, {"lctrl", 224}, {"rctrl", 228}};
    for (const auto& alias : aliases) {
        if (text_equals_nocase(text, alias.name)) {
            *code = alias.code;
            return true;
        }
    }
    return false;
}

void binding_pad_name(int32_t code, char* buffer, size_t size) {
    // Written first so that an invalid code can return at once with a readable result.
    std::snprintf(buffer, size, "none");
    if (!binding_pad_code_valid(code)) return;
    if (code <= binding_button_count) {
        const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(code - 1));
        std::snprintf(buffer, size, "%s", name ? name : "none");
    } else if (code <= pad_code_axis_last) {
        // Reverses the axis code: 109 / 2 - 50 is axis 4, and the odd code means the positive
        // half, giving "lefttrigger+".
        const int axis = code / 2 - 50;
        const char* name = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(axis));
        std::snprintf(buffer, size, "%s%c", name ? name : "?", code & 1 ? '+' : '-');
    } else {
        const uint32_t mask = uint32_t(code - pad_code_chord);
        size_t used = 0;
        buffer[0] = '\0';
        for (int b = 0; b < binding_button_count; ++b) {
            if (!(mask >> b & 1)) continue;
            const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b));
            // snprintf returns the length the text would need, so used can pass size when the
            // buffer is short; the remaining room is then given as 0 and nothing more is written.
            // Code 1144 has mask 16 + 128 and reads "back+leftstick".
            const int n = std::snprintf(buffer + used, used < size ? size - used : 0, "%s%s", used ? "+" : "",
                                        name ? name : "?");
            if (n > 0) used += size_t(n);
        }
    }
}

// Reads up to the first comma and works on a lower-case copy, because the splitting below writes
// terminators into the word. The result is stored only on success, so a refused text leaves code
// alone.
bool binding_parse_pad(const char* text, int32_t* code) {
    text = skip_blanks(text ? text : "");
    char word[128];
    size_t length = 0;
    while (text[length] && text[length] != ',' && length < sizeof word - 1) {
        word[length] = char(std::tolower(static_cast<unsigned char>(text[length])));
        ++length;
    }
    while (length > 0 && (word[length - 1] == ' ' || word[length - 1] == '\t')) --length;
    word[length] = '\0';
    if (!*word || std::strcmp(word, "none") == 0) {
        *code = 0;
        return true;
    }
    const char last = word[length - 1];
    // A sign at the very end marks an axis half, so this test must come before the split at "+".
    // "lefttrigger+" becomes 100 + 2 x 4 + 1 = 109, while "back+" is taken for an axis and
    // refused.
    if (last == '+' || last == '-') {
        word[length - 1] = '\0';
        const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(word);
        if (axis < 0 || axis >= binding_axis_count) return false;
        *code = pad_code_axis_first + 2 * int32_t(axis) + (last == '+' ? 1 : 0);
        return true;
    }
    uint32_t mask = 0;
    for (char* name = word; name;) {
        char* plus = std::strchr(name, '+');
        if (plus) *plus = '\0';
        const int button = parse_button(name);
        // One unknown or empty name, as in "a++b", refuses the whole chord instead of binding
        // fewer buttons.
        if (button < 0) return false;
        mask |= 1u << button;
        name = plus ? plus + 1 : nullptr;
    }
    // A mask with a single bit becomes the plain button code, so "a" and "a+a" both give 1. Two
    // buttons such as "back+leftstick" give 1000 + 16 + 128 = 1144.
    if ((mask & (mask - 1)) == 0) {
        for (int b = 0; b < binding_button_count; ++b)
            if (mask == 1u << b) *code = b + 1;
    } else {
        *code = pad_code_chord + int32_t(mask);
    }
    return true;
}

// Joins both halves for the menu: key D with pad code 10 reads "D / LB". A pair with neither half
// bound reads "DISK".
void config_binding_text(const BindingPair& pair, char* buffer, size_t size) {
    char key[64] = "";
    char pad[160] = "";
    if (pair.key != 0) binding_key_name(pair.key, key, sizeof key);
    static const char* const short_buttons[] = {"BACK", "GUIDE", "START", "L3", "R3", "LB", "RB"};  // codes 5..11
    // Codes are button numbers plus one, so 5 is SDL's button 4, Back. Codes 109 and 111 below are
    // the positive halves of the two trigger axes.
    if (pair.pad >= 5 && pair.pad <= 11) std::snprintf(pad, sizeof pad, "%s", short_buttons[pair.pad - 5]);
    else if (pair.pad == 109) std::snprintf(pad, sizeof pad, "LT");
    else if (pair.pad == 111) std::snprintf(pad, sizeof pad, "RT");
    else if (pair.pad != 0) binding_pad_name(pair.pad, pad, sizeof pad);
    if (*key && *pad) std::snprintf(buffer, size, "%s / %s", key, pad);
    else if (*key || *pad) std::snprintf(buffer, size, "%s", *key ? key : pad);
    else std::snprintf(buffer, size, "DISK");
    for (char* c = buffer; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
}
