// The game window's operations as the runtime main calls them. The window
// itself is not built yet: these keep the window-only options, find
// config.ini and show error boxes; a window run ends in window_backend
// with a message and status 1.
#pragma once

#include <cstdint>

constexpr int window_path_capacity = 1024;  // paths of at most 1023 characters

// What the window was told on the command line.
struct WindowOptions {
    char virtual_pad[window_path_capacity];
    uint64_t exit_after;  // frame limit, 0 = none
    char config_path[window_path_capacity];
    uint32_t tcp_port;    // 0 = no command server
    uint8_t hidden;
    uint8_t uncapped;
    uint8_t pause_unfocused;
    char present_out[window_path_capacity];
    int64_t present_every;
    char rom_path[window_path_capacity];
};
extern WindowOptions window_options;

// "--virtual-pad" FILE, "--exit-after" N, "--config" FILE, "--tcp" PORT and
// the switches "--hidden", "--uncapped", "--pause-unfocused" (value ignored).
void window_cli_option(const char* option, const char* value);
void window_set_present_out(const char* path, int64_t interval);
void window_set_rom_path(const char* rom_path);

// 0 go on, 1 the user closed the launcher, anything else a failure. Hands
// back the two disk-system HLE setting bytes of config.ini [FDS] (0xFF: not
// given) and its BIOS path (null when empty).
int window_prepare_start(const char** rom_path, const char* fds_bios, uint8_t hle_settings[2],
                         const char** bios_path);
void window_error_box(const char* title, const char* text);
// Runs the game window until it quits; its exit status.
int window_backend(const char* title, int scale);
// config.ini beside the program (or beside the AppImage), in a static buffer.
const char* config_default_path();
