// The game window's operations as the runtime main calls them: the
// window-only options, the preparation before the game starts (config.ini,
// keybinds.ini), error boxes and the window run itself.
#pragma once

#include <cstdint>

constexpr int window_path_capacity = 1024;  // paths of at most 1023 characters

// What the window was told on the command line.
struct WindowOptions {
    char rom_path[window_path_capacity];
    uint8_t alt_enter_latch;  // Alt+Enter held: its Enter stays away from the game
    uint8_t pause_unfocused;
    uint8_t uncapped;
    uint8_t hidden;
    char virtual_pad[window_path_capacity];
    int64_t exit_after = -1;  // frame limit, -1 = none
    int32_t tcp_port;    // 0 = not given
    char config_path[window_path_capacity];
    char present_out[window_path_capacity];
    int64_t present_every;
    int32_t launcher_mode;  // 0 config.ini decides, 1 --launcher, 2 --no-launcher or --skip-launcher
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
// False when no video driver was chosen (SDL_VIDEODRIVER) and no real
// screen can be opened: SDL would fall back to drawing nowhere.
bool window_display_usable();
constexpr const char* window_no_display_message = "no display: run with --headless, or set DISPLAY";
// True when a box was shown.
bool window_error_box(const char* title, const char* text);
// True unless the window is hidden or SDL draws to no screen.
bool window_error_boxes_possible();
// Runs the game window until it quits; its exit status.
int window_backend(const char* title, int scale);
// config.ini beside the program (or beside the AppImage), in a static buffer.
const char* config_default_path();
// The folder of config_default_path, in a static buffer ("." when it has none).
const char* config_default_folder();
