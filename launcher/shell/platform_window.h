// The launcher's one SDL2 window with its OpenGL 3.3 core context: opened
// before the run loop, its sizes and desktop scale kept in step every frame,
// closed after it.
#pragma once

#include <SDL.h>

#include <cstdint>

struct PuiPlatform {
    SDL_Window* window;
    SDL_GLContext gl_context;
    int32_t logical_width, logical_height;    // what ImGui takes as the display size
    int32_t drawable_width, drawable_height;  // GL framebuffer pixels
    float ui_scale;
    float pointer_ratio;  // window coordinates per logical unit
    uint8_t quit_requested;
};

// 1 when the window and its context are ready; width and height are the
// wanted logical size (either at or below 0 skips the fits).
int pui_platform_open(PuiPlatform* platform, const char* title, int width, int height);
void pui_platform_close(PuiPlatform* platform);
void pui_platform_swap(PuiPlatform* platform);
void pui_platform_update_scale(PuiPlatform* platform);
void pui_platform_set_icon(PuiPlatform* platform, const char* path);
// While set (the default) the platform shuts SDL down at close and after a
// failed open; a host that keeps SDL clears it.
void pui_platform_set_owns_sdl(bool owns);
