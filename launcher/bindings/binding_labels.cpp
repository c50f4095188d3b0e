/*
 * Turns key codes, pad bindings and packed pad codes into the texts that pages and binding files
 * use, and turns key names back into codes. The names come from SDL behind range checks, so codes
 * outside SDL's tables end in a fallback text such as "(unbound)", "None", "axis" or "button".
 * Functions with an out buffer hand their text to ini_copy together with the buffer's size.
 */
#include "launcher/bindings/binding_labels.h"

#include "launcher/bindings/ini_text.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace {

// Never returns null: an out-of-range or unnamed code gives "", so callers can test the first
// character directly.
const char* sdl_scancode_name(int32_t code) {
    if (code < 1 || code >= SDL_NUM_SCANCODES) return "";
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    return name ? name : "";
}

struct KeyAlias {
    // Must be lower case, because the lookup lowers the user's text before comparing.
    const char* name;
    int32_t code;
    bool playstation_only;
};

// Names SDL does not know but users write. "None" and the mouse names read
// back what the PlayStation writer stores.
constexpr KeyAlias key_aliases[] = {
    {"enter", 40, false},     {"return", 40, false},    {"tab", 43, false},       {"space", 44, false},
    {"lshift", 225, false},   {"rshift", 229, false},   {"lctrl", 224, false},    {"rctrl", 228, false},
    {"backslash", 49, false}, {"escape", 41, false},    {"esc", 41, false},       {"backspace", 42, false},
    {"lalt", 226, true},      {"ralt", 230, true},      {"mouse1", 513, true},    {"mouse2", 514, true},
    {"mouse3", 515, true},    {"mouse4", 516, true},    {"mouse5", 517, true},    {"lmb", 513, true},
    {"mmb", 514, true},       {"rmb", 515, true},
};

}  // namespace

void binds_key_label(int32_t code, char* out, size_t size) {
    // "Mouse5" needs seven bytes with its terminator, and the range test below allows only one
    // digit.
    char mouse[8];
    const char* text = "(unbound)";
    if (code > binds_mouse_code_base && code <= binds_mouse_code_base + 5) {
        std::snprintf(mouse, sizeof mouse, "Mouse%d", code - binds_mouse_code_base);
        text = mouse;
    } else if (*sdl_scancode_name(code)) {
        text = sdl_scancode_name(code);
    }
    ini_copy(out, size, text);
}

std::string binds_key_file_text(int32_t code, bool with_mouse) {
    // Without with_mouse a code such as 513 falls through to the scancode lookup, which is out of
    // range there, and is written as "None".
    if (with_mouse && code > binds_mouse_code_base && code <= binds_mouse_code_base + 5)
        return "Mouse" + std::to_string(code - binds_mouse_code_base);
    const char* name = sdl_scancode_name(code);
    return *name ? name : "None";
}

int32_t binds_key_from_name(std::string_view name, bool with_mouse) {
    if (name.empty() || name.size() > 63) return 0;
    std::string text(name);
    SDL_Scancode code = SDL_GetScancodeFromName(text.c_str());
    // SDL's own names win, so an alias can never hide one of them.
    if (code != SDL_SCANCODE_UNKNOWN) return code;
    std::string lower = ini_lower(text.substr(0, 31));
    // The mouse names and the two alt aliases match only when with_mouse is set.
    for (const KeyAlias& alias : key_aliases)
        if ((with_mouse || !alias.playstation_only) && lower == alias.name) return alias.code;
    return 0;
}

std::string binds_axis_source_text(int32_t axis, bool negative) {
    const char* name = nullptr;
    if (axis >= 0 && axis < SDL_CONTROLLER_AXIS_MAX)
        name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis));
    return std::string(name && *name ? name : "axis") + (negative ? '-' : '+');
}

static const char* sdl_button_name(int32_t button) {
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return nullptr;
    return SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
}

void binds_pad_binding_label(int32_t kind, int32_t code, int32_t direction, char* out, size_t size) {
    if (kind == 1) {
        const char* name = sdl_button_name(code);
        ini_copy(out, size, name && *name ? name : "(unbound)");
    } else if (kind == 2) {
        // Only a negative direction gives "-"; zero counts as positive.
        ini_copy(out, size, binds_axis_source_text(code, direction < 0));
    } else {
        ini_copy(out, size, "(unbound)");
    }
}

// Renames five of SDL's names and passes the others through. The returned text is not the caller's
// to free.
const char* pad_button_short_name(int32_t button) {
    static constexpr struct {
        const char* sdl;
        const char* shown;
    } renamed[] = {{"back", "select"},      {"leftstick", "l3"},     {"rightstick", "r3"},
                   {"leftshoulder", "l1"}, {"rightshoulder", "r1"}};
    const char* name = sdl_button_name(button);
    if (!name || !*name) return "button";
    for (const auto& r : renamed)
        if (std::strcmp(name, r.sdl) == 0) return r.shown;
    return name;
}

void pad_code_label(int32_t code, char* out, size_t size) {
    std::string text = "(unbound)";
    if (code >= 1 && code <= 99) {
        // Buttons are stored one higher so that 0 can mean unbound: code 1 is button 0.
        text = pad_button_short_name(code - 1);
    } else if (code >= 100 && code <= 999) {
        // Undoes 100 + 2 * axis + sign: 103 gives 51 - 50 = axis 1 and, being odd, "+", while 102
        // is the same axis with "-".
        text = binds_axis_source_text((code >> 1) - 50, (code & 1) == 0);
    } else if (code >= 1000) {
        // Each set bit is one button of the chord: 1003 leaves 3, bits 0 and 1, shown as "a + b".
        // Code 1000 has no bits and stays "(unbound)".
        uint32_t bits = static_cast<uint32_t>(code - 1000);
        std::string joined;
        for (int b = 0; b < 32; ++b) {
            if (!(bits & (1u << b))) continue;
            if (!joined.empty()) joined += " + ";
            joined += pad_button_short_name(b);
        }
        if (!joined.empty()) text = joined.substr(0, 95);
    }
    ini_copy(out, size, text);
}
