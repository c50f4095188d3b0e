// The N64 profile's input.cfg: keyboard bindings and one gamepad layout
// shared by all controllers, two bindings per input. The N64 runtime reads
// the same file; the launcher writes it whole.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int n64_input_devices = 2;  // 0 "kb", 1 "pad"
constexpr int n64_input_count = 18;
constexpr int n64_input_slots = 2;

// Binding types; an unset binding is type 0 with code -1.
enum N64BindingType : int32_t {
    n64_binding_none = 0,
    n64_binding_key = 1,
    n64_binding_button = 2,
    n64_binding_axis_positive = 3,
    n64_binding_axis_negative = 4,
    n64_binding_joy_button = 5,
    n64_binding_joy_axis_positive = 6,
    n64_binding_joy_axis_negative = 7,
};

void n64_input_cfg_read(const char* path);
bool n64_input_cfg_write(const char* path);
void n64_input_cfg_load(const char* path);
void n64_input_cfg_get(const char* path, int device, int input, int slot, int32_t* type, int32_t* code);
void n64_input_cfg_set(const char* path, int device, int input, int slot, int32_t type, int32_t code);
void n64_input_cfg_reset_device(const char* path, int device);
void n64_input_binding_label(int32_t type, int32_t code, char* out, size_t size);
// The N64 gamepad store: input.ini in the folder of base.
void n64_pad_binds_path(const char* base, char* out, size_t size);
