// The texts the binding pages and files show for key codes, pad bindings
// and pad codes, and the key names the files accept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Key codes: 0 unbound, 1..511 an SDL scancode, 513..517 mouse buttons 1..5.
constexpr int32_t binds_mouse_code_base = 512;
constexpr size_t binds_label_size = 32;  // every label slot of the model

// "(unbound)", "Mouse1".."Mouse5" or SDL's scancode name.
void binds_key_label(int32_t code, char* out, size_t size);
// The text a binding file stores for a key: SDL's scancode name, or "None"
// for 0 and for codes SDL cannot name. Mouse codes are written as
// "Mouse1".."Mouse5" only where the file can read them back (with_mouse).
std::string binds_key_file_text(int32_t code, bool with_mouse);
// The key code of a name in a binding file: SDL's scancode names first,
// then the short aliases users write by hand ("enter", "lshift", "esc").
// The PlayStation file also knows "lalt", "ralt", "mouse1".."mouse5",
// "lmb", "mmb" and "rmb" (with_mouse). 0 for anything else.
int32_t binds_key_from_name(std::string_view name, bool with_mouse);

// Pad binding of the binding files: kind 0 none, 1 button, 2 axis.
void binds_pad_binding_label(int32_t kind, int32_t code, int32_t direction, char* out, size_t size);
// SDL's name of a controller axis, or "axis"; with "+" or "-".
std::string binds_axis_source_text(int32_t axis, bool negative);

// Pad codes of the settings record: 0 unbound, 1..99 button + 1, 100..999
// axis direction (100 + 2 * axis, + 1 positive), 1000 + button bits a chord.
void pad_code_label(int32_t code, char* out, size_t size);
// SDL's controller button name as the pages show it ("select", "l1", ...).
const char* pad_button_short_name(int32_t button);
