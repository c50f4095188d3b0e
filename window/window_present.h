// Drawing one picture in the window: the streaming texture, window sizing,
// integer scaling, the Zapper crosshair, and screenshots of the picture and
// of the window.
#pragma once

#include <cstdint>

struct CurrentPicture {
    const uint32_t* pixels;  // 0xFFRRGGBB, stride = width
    int width;
    int height;
};

// The game's picture when it gives a valid one, else the runtime's.
CurrentPicture window_current_picture();
void window_fit_size(int display, int* width, int* height);
bool window_ensure_texture(int width, int height);
void window_update_integer_scale();
void window_apply_settings();
void window_draw_frame();
void window_to_nes_coords(int window_x, int window_y, int* nes_x, int* nes_y, int* cross_x, int* cross_y);
// The Zapper on the mouse, before the frame runs.
void window_zapper_by_mouse();
// After the menu closes, the trigger stays up until the button is released.
void window_zapper_wait_release();
// Draws take the Zapper from this snapshot while it is set (null: the
// machine's own status).
struct ZapperStatus;
void window_zapper_use_snapshot(const ZapperStatus* status);
