/*
 * Draws each frame either from the game's layers or from a single picture uploaded to a streaming
 * texture, then puts the crosshair and the QA overlay on top. The texture size in window_state is
 * the common measure: window fitting, integer scaling and the mouse conversion all read it, so it
 * must be current before they run. Mouse aiming happens before the frame and leaves the crosshair
 * position behind for the later draw.
 */
#include "window/window_present.h"

#include <algorithm>

#include "cartridge/zapper.h"
#include "machine/machine.h"
#include "runtime/present.h"
#include "runtime_ui/nes_menu.h"
#include "runtime_ui/states.h"
#include "session/session.h"
#include "window/qa_holds.h"
#include "window/window_qa.h"
#include "window/window_layers.h"
#include "window/window_state.h"

namespace {

// Written by window_zapper_by_mouse and left alone while a QA command aims, when draw_crosshair
// takes the aim from the Zapper status instead.
int crosshair_x = -1, crosshair_y = -1;  // picture coordinates, -1 none
bool trigger_waits_for_release = false;
const ZapperStatus* zapper_snapshot = nullptr;  // while the emulation thread owns the machine

// Where the 256-pixel console picture starts inside a wider picture.
int native_offset(int picture_width) {
    // Without a runtime picture the console part is centred: a width of 400 gives 200 - 128 = 72.
    if (picture_width <= 256) return 0;
    return window_state.runtime_picture ? present_native_offset(picture_width) : picture_width / 2 - 128;
}

// SDL keeps the scale mode per texture, so this must run again for each new texture as well as
// after a settings change.
void set_texture_filter() {
    if (window_state.texture)
        SDL_SetTextureScaleMode(window_state.texture,
                                window_state.settings.linear_filter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

bool menu_captures_input() { return window_state.overlay_started && nes_menu_captures_input(); }

// The crosshair sits where the Zapper aims: the QA command's aim when it
// aims it (none while that is off screen), else the mouse's; the menu
// hides it while it takes the input.
void draw_crosshair(int picture_width) {
    ZapperStatus zapper;
    if (zapper_snapshot) zapper = *zapper_snapshot;
    else machine_zapper_status(zapper);
    if (zapper.port == 0 || !window_state.settings.zapper_crosshair || menu_captures_input()) return;
    int x = crosshair_x, y = crosshair_y;
    if (qa_zapper_by_command) {
        // The QA aim is in console pixels and the crosshair in picture pixels: x 100 in a centred
        // 400-pixel picture is drawn at 172.
        x = zapper.x < 0 ? -1 : zapper.x + native_offset(picture_width);
        y = zapper.y;
    }
    // Testing x is enough for the mouse, as window_to_nes_coords gives a position outside the
    // picture as -1 in both.
    if (x < 0 || x >= picture_width) return;
    SDL_Renderer* r = window_state.renderer;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    // Black bars three pixels thick lie under one-pixel white lines, so the cross stands out on
    // light and dark pictures alike.
    const SDL_Rect bars[2] = {{x - 5, y - 1, 11, 3}, {x - 1, y - 5, 3, 11}};
    SDL_RenderFillRects(r, bars, 2);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderDrawLine(r, x - 4, y, x + 4, y);
    SDL_RenderDrawLine(r, x, y - 4, x, y + 4);
}

}  // namespace

CurrentPicture window_current_picture() {
    const SessionPicture picture = session_snapshot();
    // native_offset depends on this flag, so taking a picture also decides how mouse and crosshair
    // positions are converted.
    window_state.runtime_picture = picture.from_runtime ? 1 : 0;
    return {picture.pixels, picture.width, picture.height};
}

namespace {

// The part of the display a window may cover, less room for its title bar;
// false when SDL knows no such display.
bool usable_area(int display, SDL_Rect& usable) {
    if (display < 0 || display >= SDL_GetNumVideoDisplays() || SDL_GetDisplayUsableBounds(display, &usable) != 0 ||
        usable.w <= 0 || usable.h <= 0)
        return false;
    // window_keep_on_screen adds the same 48 back; the two must change together.
    usable.h -= 48;
    return usable.h > 0;
}

}  // namespace

int window_fit_size(int display, int* width, int* height) {
    // Uses the size of the last texture, not a fresh snapshot, so that size must be set
    // beforehand.
    const CurrentPicture picture = {nullptr, window_state.texture_width, window_state.texture_height};
    int scale = window_state.settings.window_scale;
    int w = picture.width * scale, h = picture.height * scale;
    SDL_Rect usable;
    if (usable_area(display, usable)) {
        // For a 256x240 picture at scale 5 and 1920x1032 usable, 1280x1200 is too high, so scale 4
        // with 1024x960 is taken.
        while (scale >= 2 && (w > usable.w || h > usable.h)) {
            scale -= 1;
            w = picture.width * scale;
            h = picture.height * scale;
        }
        // Even the smallest scale is too large: both sides shrink by the tighter ratio, which
        // keeps the shape, while the returned scale stays as it is.
        if (w > usable.w || h > usable.h) {
            const double shrink = std::min(double(usable.w) / w, double(usable.h) / h);
            w = int(w * shrink);
            h = int(h * shrink);
        }
    }
    *width = w;
    *height = h;
    return scale;
}

bool window_fit_view_size(int view_mode, int wide_width, int picture_height, int scale, int* width, int* height) {
    if (view_mode != present_mode_fit || wide_width <= 0) return false;
    // The width is converted from height 240 to the picture's height, with 120 added for rounding.
    // A wide_width of 427 becomes 426; at height 240 and scale 3 the window is 1278x720.
    const int even = std::clamp(wide_width & ~1, 256, 864);
    *width = (even * picture_height + 120) / 240 * scale;
    *height = picture_height * scale;
    return true;
}

// Each side is limited on its own, so the proportions can change. Without a window or a known
// display both values stay.
void window_clamp_to_display(int* width, int* height) {
    SDL_Rect usable;
    if (!window_state.window || !usable_area(SDL_GetWindowDisplayIndex(window_state.window), usable)) return;
    *width = std::min(*width, usable.w);
    *height = std::min(*height, usable.h);
}

void window_keep_on_screen() {
    SDL_Window* window = window_state.window;
    SDL_Rect usable;
    if (!window || !usable_area(SDL_GetWindowDisplayIndex(window), usable)) return;
    int x = 0, y = 0, width = 0, height = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    // usable_area kept room for the title bar below the window.
    const int low_x = usable.x + left, high_x = std::max(low_x, usable.x + usable.w - width - right);
    // The max keeps the upper bound from falling below the lower one, which std::clamp requires. A
    // window larger than the area is therefore placed at its top left corner.
    const int low_y = usable.y + top, high_y = std::max(low_y, usable.y + usable.h + 48 - height - bottom);
    const int to_x = std::clamp(x, low_x, high_x), to_y = std::clamp(y, low_y, high_y);
    if (to_x != x || to_y != y) SDL_SetWindowPosition(window, to_x, to_y);
}

bool window_ensure_texture(int width, int height) {
    WindowState& ws = window_state;
    // A failed creation still records the new size, but the null texture makes the next call try
    // again.
    if (!ws.texture || ws.texture_width != width || ws.texture_height != height) {
        if (ws.texture) SDL_DestroyTexture(ws.texture);
        ws.texture = SDL_CreateTexture(ws.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        ws.texture_width = width;
        ws.texture_height = height;
        set_texture_filter();
    }
    // The recorded size must be updated before this point, because the integer scale check
    // compares the output with it.
    SDL_RenderSetLogicalSize(ws.renderer, width, height);
    window_update_integer_scale();
    return ws.texture != nullptr;
}

void window_update_integer_scale() {
    WindowState& ws = window_state;
    if (!ws.renderer) return;
    int output_w = 0, output_h = 0;
    SDL_GetRendererOutputSize(ws.renderer, &output_w, &output_h);
    // SDL's integer scaling does not go below 1, so an output smaller than the picture would crop
    // it; there the setting is overridden and the picture shrinks freely.
    const int on = ws.settings.integer_scale && output_w >= ws.texture_width && output_h >= ws.texture_height;
    if (on == ws.integer_scale_on) return;
    ws.integer_scale_on = on;
    SDL_RenderSetIntegerScale(ws.renderer, on ? SDL_TRUE : SDL_FALSE);
}

void window_apply_settings() {
    WindowState& ws = window_state;
    // With a device open, audio is enabled again at the same rate and the queue is emptied, so
    // that samples from the previous synthesis are not played out.
    if (machine_audio_synthesis() != ws.settings.audio_synthesis) {
        machine_set_audio_synthesis(ws.settings.audio_synthesis);
        if (ws.audio_device && ws.audio_rate) {
            machine_audio_enable(ws.audio_rate);
            SDL_ClearQueuedAudio(ws.audio_device);
        }
    }
    if (!ws.window) return;
    const Uint32 flags = SDL_GetWindowFlags(ws.window);
    // The desktop fullscreen flag includes the plain fullscreen bit, so the masked value tells
    // three states apart: 0 is a window, and the other two equal their own constants.
    const Uint32 mode = flags & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (ws.settings.fullscreen == 1) {
        if (mode != SDL_WINDOW_FULLSCREEN_DESKTOP) SDL_SetWindowFullscreen(ws.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (ws.settings.fullscreen == 2) {
        if (mode != SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(ws.window, SDL_WINDOW_FULLSCREEN);
    } else {
        const bool was_fullscreen = mode != 0;
        if (was_fullscreen) SDL_SetWindowFullscreen(ws.window, 0);
        int width, height;
        // A scale the screen cannot hold is shown, and kept, as the one in effect.
        ws.settings.window_scale = window_fit_size(SDL_GetWindowDisplayIndex(ws.window), &width, &height);
        // A size the user dragged stays while the scale gives the same fit.
        if (was_fullscreen || width != ws.windowed_width || height != ws.windowed_height) {
            SDL_SetWindowSize(ws.window, width, height);
            // Remembers the size asked for, not the one the user drags to, so the next call can
            // tell whether the fit itself has changed.
            ws.windowed_width = width;
            ws.windowed_height = height;
            window_keep_on_screen();
        }
    }
    // Done in each mode, since a different output size can turn integer scaling on or off.
    SDL_RenderSetLogicalSize(ws.renderer, ws.texture_width, ws.texture_height);
    window_update_integer_scale();
    set_texture_filter();
}

void window_draw_frame() {
    WindowState& ws = window_state;
    if (window_draw_layers()) {
        // The layers are no thumbnail; the browser opened from the menu
        // takes the plain picture behind them.
        if (menu_captures_input()) {
            const CurrentPicture picture = window_current_picture();
            states_capture_thumbnail(picture.pixels, picture.width, picture.height);
        }
        draw_crosshair(ws.texture_width);
        window_draw_qa_overlay();
        return;
    }
    // The thumbnail is taken from the picture's pixels, so the crosshair and the QA overlay are
    // not in it.
    const CurrentPicture picture = window_current_picture();
    states_capture_thumbnail(picture.pixels, picture.width, picture.height);
    if (!picture.pixels || !window_ensure_texture(picture.width, picture.height)) return;
    // The pitch is in bytes, four for each ARGB pixel.
    SDL_UpdateTexture(ws.texture, nullptr, picture.pixels, picture.width * 4);
    SDL_SetRenderDrawColor(ws.renderer, 0, 0, 0, 255);
    // Clears the whole output, including the bars beside the picture that the copy does not cover.
    SDL_RenderClear(ws.renderer);
    const SDL_Rect whole = {0, 0, picture.width, picture.height};
    SDL_RenderCopy(ws.renderer, ws.texture, nullptr, &whole);
    draw_crosshair(picture.width);
    window_draw_qa_overlay();
}

// Gives two positions: the crosshair's in the whole picture and the aim in the 256x240 console
// part. In a centred picture 400 wide, x 172 gives 172 and 100, while x 50 gives 50 and -1.
void window_to_nes_coords(int window_x, int window_y, int* nes_x, int* nes_y, int* cross_x, int* cross_y) {
    float x = 0, y = 0;
    SDL_RenderWindowToLogical(window_state.renderer, window_x, window_y, &x, &y);
    const int width = window_state.texture_width, height = window_state.texture_height;
    // The range is tested on the floats, because int(-0.5) is 0 and would count as inside.
    const bool inside = x >= 0 && x < width && y >= 0 && y < height;
    if (cross_x) *cross_x = inside ? int(x) : -1;
    if (cross_y) *cross_y = inside ? int(y) : -1;
    x -= float(native_offset(width));
    const bool on_console = x >= 0 && x < 256 && y >= 0 && y < 240;
    *nes_x = on_console ? int(x) : -1;
    *nes_y = on_console ? int(y) : -1;
}

void window_zapper_by_mouse() {
    ZapperStatus zapper;
    machine_zapper_status(zapper);
    if (zapper.port == 0 || qa_zapper_by_command) return;
    int mouse_x = 0, mouse_y = 0;
    const Uint32 buttons = SDL_GetMouseState(&mouse_x, &mouse_y);
    bool trigger = buttons & SDL_BUTTON_LMASK;
    // The frame in which the button comes up clears the flag; the next press then fires.
    if (trigger_waits_for_release) {
        if (!trigger) trigger_waits_for_release = false;
        trigger = false;
    }
    int x = -1, y = -1;
    // With the mouse setting off or the pointer outside the window, the aim goes off screen and
    // the trigger is up.
    if (window_state.settings.zapper_mouse && SDL_GetMouseFocus() == window_state.window) {
        window_to_nes_coords(mouse_x, mouse_y, &x, &y, &crosshair_x, &crosshair_y);
    } else {
        crosshair_x = crosshair_y = -1;
        trigger = false;
    }
    machine_zapper_aim(x, y, trigger);
}

void window_zapper_wait_release() { trigger_waits_for_release = true; }

// Only the pointer is kept, so the status must stay alive until null is set again.
void window_zapper_use_snapshot(const ZapperStatus* status) { zapper_snapshot = status; }
