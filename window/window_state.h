// The game window's module state: the SDL objects, the settings record, the
// frame counter and the flags the frame loop and its helpers share. All of
// it belongs to the main thread.
#pragma once

#include <SDL.h>
#include <cstdint>

#include "runtime/game_hooks.h"
#include "window/window_ops.h"
#include "settings/window_settings.h"

struct WindowNotice {
    char title[17];
    char body[128];
    uint64_t deadline_ms;  // SDL milliseconds; 0 none
};

struct WindowState {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int texture_width, texture_height;
    int windowed_width, windowed_height;  // the last windowed size the window set
    int integer_scale_on;
    SDL_AudioDeviceID audio_device;  // 0 none
    int audio_rate;                  // the rate the device was opened with
    bool disk_program;
    const GameHooks* hooks;
    uint8_t vsync_switchable;
    uint8_t vsync_active;
    uint8_t runtime_picture;  // the last picture came from present_frame
    uint8_t overlay_started;  // the in-game overlay runs (cyc_ui_init succeeded)
    WindowNotice notice;
    char title[256];
    WindowSettings settings;
};
extern WindowState window_state;

// The [Game] section adapter over the game hooks.
const GameConfigAdapter* window_game_config();
// Writes config.ini when a path is set; says so on standard error when it
// cannot.
void window_save_settings();
