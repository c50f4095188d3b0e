// The few entry points and records of the libretro core interface that the
// peer benchmark drives. Declared here from the interface's published
// contract so the benchmark needs no development package; the core itself
// is a Debian package loaded at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace libretro {

struct GameInfo {
    const char* path;
    const void* data;
    size_t size;
    const char* meta;
};

using Environment = bool (*)(unsigned command, void* data);
using VideoRefresh = void (*)(const void* data, unsigned width, unsigned height, size_t pitch);
using AudioSample = void (*)(int16_t left, int16_t right);
using AudioSampleBatch = size_t (*)(const int16_t* data, size_t frames);
using InputPoll = void (*)();
using InputState = int16_t (*)(unsigned port, unsigned device, unsigned index, unsigned id);

constexpr unsigned environment_get_system_directory = 9;
constexpr unsigned environment_set_pixel_format = 10;
constexpr unsigned environment_get_save_directory = 31;
constexpr unsigned pixel_format_xrgb8888 = 1;
constexpr unsigned device_joypad = 1;

// Joypad button ids.
constexpr unsigned joypad_b = 0, joypad_select = 2, joypad_start = 3, joypad_up = 4, joypad_down = 5,
                   joypad_left = 6, joypad_right = 7, joypad_a = 8;

}  // namespace libretro
