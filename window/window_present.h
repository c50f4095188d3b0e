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
// The window size for the picture at WindowScale on the display, reduced
// until it fits; the whole scale in effect.
int window_fit_size(int display, int* width, int* height);
// The start-up window of the fit view for a game whose picture is wide_width
// across at height 240: that width (even, 256..864) at the picture's height,
// times the scale. False, and nothing set, for another view mode or a game
// without a wide picture.
bool window_fit_view_size(int view_mode, int wide_width, int picture_height, int scale, int* width, int* height);
// A window size made no larger than the window's display can show.
void window_clamp_to_display(int* width, int* height);
// Moves the window back onto its display after it grew past an edge.
void window_keep_on_screen();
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
