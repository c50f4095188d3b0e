/*
 * Holds the bindings in one table in memory and mirrors it to a text file. A read lays down the
 * built-in defaults and then lets each well-formed line replace one entry, so a short or damaged
 * file still gives a full table. The getter, the setter and the device reset load the table on
 * first use; the last two then write the whole file from it, which is why loading has to come
 * before a change. Turning a binding into display text uses none of this state.
 */
#include "launcher/bindings/n64_input_cfg.h"

#include "launcher/bindings/ini_text.h"
#include "launcher/bindings/pad_binds_store.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct N64Binding {
    int32_t type;
    int32_t code;
};

struct N64InputCfg {
    N64Binding table[n64_input_devices][n64_input_count][n64_input_slots];
    bool loaded = false;
};

// One table serves all callers whatever path they pass, and nothing here locks it.
N64InputCfg n64;

constexpr const char* device_names[n64_input_devices] = {"kb", "pad"};
constexpr const char* input_names[n64_input_count] = {
    "A",      "B",    "Z",     "START",   "DPAD_UP",  "DPAD_DOWN",  "DPAD_LEFT",  "DPAD_RIGHT", "L",
    "R",      "C_UP", "C_DOWN", "C_LEFT", "C_RIGHT",  "STICK_UP",   "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT"};
// Code -1 keeps an unset binding apart from code 0, which is a real button and axis number.
constexpr N64Binding unset = {n64_binding_none, -1};
constexpr N64Binding key(int32_t c) { return {n64_binding_key, c}; }
constexpr N64Binding button(int32_t c) { return {n64_binding_button, c}; }
constexpr N64Binding axis_pos(int32_t c) { return {n64_binding_axis_positive, c}; }
constexpr N64Binding axis_neg(int32_t c) { return {n64_binding_axis_negative, c}; }

// SDL's numbers: buttons 0 A, 1 B, 6 start, 9 and 10 the shoulders, 11..14
// the d-pad; axes 0 and 1 the left stick, 2 and 3 the right, 4 and 5 the
// triggers.
constexpr N64Binding defaults[n64_input_devices][n64_input_count][n64_input_slots] = {
    {{key(27), unset}, {key(29), unset}, {key(225), key(44)}, {key(40), key(88)}, {key(82), unset}, {key(81), unset},
     {key(80), unset}, {key(79), unset}, {key(20), unset}, {key(8), unset}, {key(12), unset}, {key(14), unset},
     {key(13), unset}, {key(15), unset}, {key(26), unset}, {key(22), unset}, {key(4), unset}, {key(7), unset}},
    {{button(0), unset}, {button(1), unset}, {axis_pos(4), axis_pos(5)}, {button(6), unset}, {button(11), unset},
     {button(12), unset}, {button(13), unset}, {button(14), unset}, {button(9), unset}, {button(10), unset},
     {axis_neg(3), unset}, {axis_pos(3), unset}, {axis_neg(2), unset}, {axis_pos(2), unset}, {axis_neg(1), unset},
     {axis_pos(1), unset}, {axis_neg(0), unset}, {axis_pos(0), unset}}};

// Ties a file prefix to its binding type. parse_field and field_text both walk the one list below,
// so a type added there can be both read and written.
struct FieldKind {
    const char* prefix;
    N64BindingType type;
};
constexpr FieldKind field_kinds[] = {
    {"key", n64_binding_key},           {"button", n64_binding_button},
    {"axis+", n64_binding_axis_positive}, {"axis-", n64_binding_axis_negative},
    {"joybtn", n64_binding_joy_button}, {"joyaxis+", n64_binding_joy_axis_positive},
    {"joyaxis-", n64_binding_joy_axis_negative},
};

bool in_range(int device, int input, int slot) {
    return device >= 0 && device < n64_input_devices && input >= 0 && input < n64_input_count && slot >= 0 &&
           slot < n64_input_slots;
}

void put_device_defaults(int device) {
    std::memcpy(n64.table[device], defaults[device], sizeof n64.table[device]);
}

int find_name(const char* const* names, int count, std::string_view name) {
    for (int i = 0; i < count; ++i)
        if (name == names[i]) return i;
    return -1;
}

// Splits at the first colon and needs the whole prefix to match: "axis-:3" gives the prefix
// "axis-" and the number 3, so {n64_binding_axis_negative, 3}. On failure out is untouched and the
// caller drops the line.
bool parse_field(std::string_view value, N64Binding& out) {
    if (value == "none") {
        out = unset;
        return true;
    }
    size_t colon = value.find(':');
    long number;
    if (colon == std::string_view::npos || !ini_parse_int(value.substr(colon + 1), number)) return false;
    for (const FieldKind& kind : field_kinds)
        if (value.substr(0, colon) == kind.prefix) {
            out = {kind.type, static_cast<int32_t>(number)};
            return true;
        }
    return false;
}

// Takes the text between the first and last dot as the input name. "kb.Z.1=key:44" has its dots at
// 2 and 4, so it sets table[0][2][1] to key 44. Everything is checked before the table is touched,
// so a bad line leaves the entry as it was.
void read_line(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    std::string_view key = line.substr(0, eq);
    size_t first = key.find('.'), last = key.rfind('.');
    if (first == std::string_view::npos || first == last) return;
    int device = find_name(device_names, n64_input_devices, key.substr(0, first));
    int input = find_name(input_names, n64_input_count, key.substr(first + 1, last - first - 1));
    long slot;
    N64Binding binding;
    if (device < 0 || input < 0 || !ini_parse_int(key.substr(last + 1), slot) || slot < 0 || slot > 1 ||
        !parse_field(line.substr(eq + 1), binding))
        return;
    n64.table[device][input][slot] = binding;
    // A slot-0 line stands for the whole input: slot 1 follows it or is unset.
    if (slot == 0) n64.table[device][input][1] = unset;
}

std::string field_text(const N64Binding& b) {
    for (const FieldKind& kind : field_kinds)
        if (b.type == kind.type) return std::string(kind.prefix) + ":" + std::to_string(b.code);
    return "none";
}

// The path counts only for the first load; after that the table stands in for the file, and
// outside edits are not seen until the file is read again by a direct call.
void load_if_needed(const char* path) {
    if (!n64.loaded) n64_input_cfg_load(path);
}

}  // namespace

// Starts from full defaults each time, so nothing from an earlier read survives, and an unreadable
// file simply leaves them in force. It does not set loaded, which is left to n64_input_cfg_load.
void n64_input_cfg_read(const char* path) {
    put_device_defaults(0);
    put_device_defaults(1);
    std::vector<std::string> lines;
    if (!ini_read_lines(path, lines)) return;
    for (const std::string& line : lines)
        if (!line.empty() && line.front() != '#') read_line(line);
}

bool n64_input_cfg_write(const char* path) {
    std::string t =
        "# Orrevale input bindings - managed by the launcher's\n"
        "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
        "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
        "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";
    // Slot 0 has to be written before slot 1 of the same input, because reading a slot 0 line
    // clears slot 1. With 2 devices and 18 inputs the file gets 36 to 72 binding lines.
    for (int d = 0; d < n64_input_devices; ++d)
        for (int i = 0; i < n64_input_count; ++i)
            for (int s = 0; s < n64_input_slots; ++s) {
                const N64Binding& b = n64.table[d][i][s];
                // An unset slot 1 reads back as unset without a line; an unset
                // slot 0 needs its "none", or the next load restores the default.
                if (s == 1 && field_text(b) == "none") continue;
                t += std::string(device_names[d]) + "." + input_names[i] + "." + std::to_string(s) + "=" +
                     field_text(b) + "\n";
            }
    return ini_write_text(path, t);
}

void n64_input_cfg_load(const char* path) {
    n64_input_cfg_read(path);
    n64.loaded = true;
}

void n64_input_cfg_get(const char* path, int device, int input, int slot, int32_t* type, int32_t* code) {
    // Set first, so that a caller with an out-of-range index gets an unset binding. Either pointer
    // may be null.
    if (type) *type = 0;
    if (code) *code = -1;
    if (!in_range(device, input, slot)) return;
    load_if_needed(path);
    if (type) *type = n64.table[device][input][slot].type;
    if (code) *code = n64.table[device][input][slot].code;
}

void n64_input_cfg_set(const char* path, int device, int input, int slot, int32_t type, int32_t code) {
    if (!in_range(device, input, slot)) return;
    // Needed before the change: the write below puts out the whole table, and an unloaded one
    // would replace the user's other bindings.
    load_if_needed(path);
    n64.table[device][input][slot] = type == n64_binding_none ? unset : N64Binding{type, code};
    n64_input_cfg_write(path);
}

void n64_input_cfg_reset_device(const char* path, int device) {
    if (device < 0 || device >= n64_input_devices) return;
    load_if_needed(path);
    // Only this device's rows go back to the defaults; the other device's rows are written out
    // again as they stand.
    put_device_defaults(device);
    n64_input_cfg_write(path);
}

void n64_input_binding_label(int32_t type, int32_t code, char* out, size_t size) {
    if (!out || size == 0) return;
    static constexpr const char* buttons[] = {"A",  "B",  "X",  "Y",        "Back",       "Guide",      "Start",
                                              "L3", "R3", "LB", "RB",       "D-Pad Up",   "D-Pad Down", "D-Pad Left",
                                              "D-Pad Right"};
    static constexpr const char* positive_axes[] = {"L-Stick Right", "L-Stick Down", "R-Stick Right",
                                                    "R-Stick Down",  "LT",           "RT"};
    // The triggers carry the same names in both tables, so axis 4 or 5 reads as LT or RT for
    // either sign.
    static constexpr const char* negative_axes[] = {"L-Stick Left", "L-Stick Up", "R-Stick Left",
                                                    "R-Stick Up",   "LT",         "RT"};
    const char* name = nullptr;
    switch (type) {
    case n64_binding_key:
        // SDL gives an empty name for a scancode it cannot name. That and an out-of-range code
        // both end as the number, such as "Key 0" for code 0.
        name = code >= 1 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : "";
        if (name && *name) return ini_copy(out, size, name);
        std::snprintf(out, size, "Key %d", code);
        return;
    case n64_binding_button: return ini_copy(out, size, code >= 0 && code <= 14 ? buttons[code] : "Button");
    case n64_binding_axis_positive: return ini_copy(out, size, code >= 0 && code <= 5 ? positive_axes[code] : "Axis+");
    case n64_binding_axis_negative: return ini_copy(out, size, code >= 0 && code <= 5 ? negative_axes[code] : "Axis-");
    case n64_binding_joy_button: std::snprintf(out, size, "Btn %d", code); return;
    case n64_binding_joy_axis_positive: std::snprintf(out, size, "Axis %d+", code); return;
    case n64_binding_joy_axis_negative: std::snprintf(out, size, "Axis %d-", code); return;
    default: return ini_copy(out, size, "\u2014");
    }
}

void n64_pad_binds_path(const char* base, char* out, size_t size) {
    binds_sibling_path(base, "input.ini", out, size);
}
