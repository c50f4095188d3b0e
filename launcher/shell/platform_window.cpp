/*
 * Opens and closes the SDL window with its GL context and works out how window coordinates,
 * framebuffer pixels and logical units relate. Opening fits the wanted size before the window
 * exists, measures the scale once it does, then sizes and places the window from that same first
 * fit. Scale measurements are stored in the caller's PuiPlatform, while the detected desktop scale
 * and the ownership of SDL are kept for the whole process.
 */
#include "launcher/shell/platform_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/shell/boot_timing.h"
#include "launcher/shell/textures.h"
#include "launcher/shell/window_fit.h"

namespace {

bool owns_sdl = true;
// Zero means not detected yet; once positive it is kept, so a desktop setting changed while the
// launcher runs is not picked up.
float cached_desktop_scale = 0;

using XOpenDisplayFn = void* (*)(const char*);
using XGetDefaultFn = char* (*)(void*, const char*, const char*);
using XCloseDisplayFn = int (*)(void*);

// Xft.dpi through libX11 loaded at run time, so the launcher needs no X
// development files and runs where X is absent. False without a value.
bool read_xft_dpi(char* out, size_t out_size) {
    void* library = SDL_LoadObject("libX11.so.6");
    if (!library) return false;
    bool found = false;
    auto open_display = reinterpret_cast<XOpenDisplayFn>(SDL_LoadFunction(library, "XOpenDisplay"));
    auto get_default = reinterpret_cast<XGetDefaultFn>(SDL_LoadFunction(library, "XGetDefault"));
    auto close_display = reinterpret_cast<XCloseDisplayFn>(SDL_LoadFunction(library, "XCloseDisplay"));
    if (open_display && get_default && close_display) {
        if (void* display = open_display(nullptr)) {
            if (const char* dpi = get_default(display, "Xft", "dpi")) {
                // Xlib owns the returned string, so it is copied before the display is closed and
                // the library unloaded.
                std::snprintf(out, out_size, "%s", dpi);
                found = true;
            }
            close_display(display);
        }
    }
    SDL_UnloadObject(library);
    return found;
}

float detect_desktop_scale(const char** source) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        *source = "no video driver";
        return 1.0f;
    }
    if (std::strcmp(driver, "x11") != 0) {
        *source = driver;
        return 1.0f;
    }
    char dpi[64];
    const bool have_dpi = read_xft_dpi(dpi, sizeof dpi);
    return pui_desktop_scale_from(have_dpi ? dpi : nullptr, std::getenv("GDK_SCALE"), source);
}

bool forced_area(PuiSize& area) { return pui_parse_area(std::getenv("KTZ_FORCE_USABLE_BOUNDS"), area); }

bool usable_area(int display, PuiArea& area) {
    PuiSize forced{};
    // A forced area is taken before the display index is looked at, so it applies even when SDL
    // returned -1.
    if (forced_area(forced)) {
        area = {0, 0, forced.width, forced.height};
        return true;
    }
    SDL_Rect bounds{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        return false;
    area = {bounds.x, bounds.y, bounds.w, bounds.h};
    return true;
}

void shut_down_sdl() {
    if (owns_sdl) SDL_Quit();
}

// Places the window once it exists and its ratio of window to logical
// units is known, from the same first fit the window was created at.
void place_window(PuiPlatform* p, PuiSize first_fit) {
    const float r = p->pointer_ratio > 0 ? p->pointer_ratio : 1.0f;
    PuiArea area{};
    // With no usable area there is nothing to fit against, so the first fit is only converted to
    // window units: 1000x600 at ratio 1.5 becomes 1500x900.
    if (!usable_area(SDL_GetWindowDisplayIndex(p->window), area)) {
        if (r != 1.0f) {
            SDL_SetWindowSize(p->window, int(float(first_fit.width) * r), int(float(first_fit.height) * r));
            SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            pui_platform_update_scale(p);
        }
        return;
    }
    PuiBorders borders{};
    if (SDL_GetWindowBordersSize(p->window, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
        borders = {};
    const PuiFinalFit fit = pui_fit_final(first_fit, r, area, borders);
    SDL_SetWindowSize(p->window, fit.size.width, fit.size.height);
    SDL_SetWindowPosition(p->window, fit.position.width, fit.position.height);
    if (fit.shrunk) SDL_MaximizeWindow(p->window);
    pui_platform_update_scale(p);
}

}  // namespace

void pui_platform_set_owns_sdl(bool owns) { owns_sdl = owns; }

// Resets *p first, so a platform that is still open must be closed before, or its handles are
// lost. A failure after SDL_Init destroys what was made and leaves both handles null.
int pui_platform_open(PuiPlatform* p, const char* title, int width, int height) {
    if (!p) return 0;
    *p = PuiPlatform{};
    pui_boot_mark("pui:platform_open:begin");
    // Without this SDL_Init can fail in a program whose main is not SDL's own.
    SDL_SetMainReady();
    SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5", "1");
    SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5_RUMBLE", "1");
    SDL_SetHint("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
        std::fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
        return 0;
    }
    SDL_version linked;
    SDL_GetVersion(&linked);
    std::fprintf(stderr, "[launcher] SDL runtime %u.%u.%u (%s)\n", linked.major, linked.minor, linked.patch,
                 SDL_GetRevision());
    // These take effect when the window and context are created, so they cannot move below
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    const bool sized = width > 0 && height > 0;
    PuiSize first_fit{width, height};
    if (sized) {
        PuiSize area{};
        SDL_Rect bounds{};
        // The comma expression stores the size and yields true, so either source leads to the fit;
        // with neither, the wanted size stays.
        if (forced_area(area) || (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0 &&
                                  (area = {bounds.w, bounds.h}, true)))
            first_fit = pui_fit_initial({width, height}, area);
    }
    PuiSize initial = first_fit;
    const float forced = pui_forced_scale(std::getenv("KTZ_FORCE_SCALE"));
    // A forced scale multiplies the wanted size, not the fitted one: 1000x600 at 2 opens at
    // 2000x1200, and place_window then resizes it from first_fit.
    if (sized && forced > 0) initial = {int(float(width) * forced), int(float(height) * forced)};

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    const bool hidden = std::getenv("KTZ_SCRIPT") && std::getenv("KTZ_TEST_HIDDEN");
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    p->window = SDL_CreateWindow(title ? title : "Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 initial.width, initial.height, flags);
    if (!p->window) {
        std::fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
        shut_down_sdl();
        return 0;
    }
    p->gl_context = SDL_GL_CreateContext(p->window);
    if (!p->gl_context) {
        std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
        SDL_DestroyWindow(p->window);
        p->window = nullptr;
        shut_down_sdl();
        return 0;
    }
    SDL_GL_MakeCurrent(p->window, p->gl_context);
    SDL_GL_SetSwapInterval(1);
    if (!hidden) SDL_RaiseWindow(p->window);
    // place_window converts with pointer_ratio, which is first measured here.
    pui_platform_update_scale(p);
    if (sized) place_window(p, first_fit);
    pui_boot_mark("pui:platform_open:window+gl_ready");
    return 1;
}

void pui_platform_close(PuiPlatform* p) {
    if (!p) return;
    // The context goes before the window it was made for; the nulled handles turn a later swap or
    // scale update into a no-op.
    if (p->gl_context) SDL_GL_DeleteContext(p->gl_context);
    p->gl_context = nullptr;
    if (p->window) SDL_DestroyWindow(p->window);
    p->window = nullptr;
    // SDL may live on in its host, so the 3.3 core request is cleared for any window opened later.
    SDL_GL_ResetAttributes();
    shut_down_sdl();
}

void pui_platform_swap(PuiPlatform* p) {
    if (p && p->window) SDL_GL_SwapWindow(p->window);
}

void pui_platform_update_scale(PuiPlatform* p) {
    if (!p || !p->window) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(p->window, &ww, &wh);
    SDL_GL_GetDrawableSize(p->window, &p->drawable_width, &p->drawable_height);
    const float ratio = ww > 0 && p->drawable_width > 0 ? float(p->drawable_width) / float(ww) : 1.0f;
    float scale = ratio;
    // A drawable wider than the window, such as 2880 pixels over 1440, already gives the scale.
    // Only at about 1 is the desktop scale asked for.
    if (ratio <= 1.001f) {
        if (cached_desktop_scale <= 0) {
            const char* source = "default";
            cached_desktop_scale = detect_desktop_scale(&source);
            std::fprintf(stderr, "[launcher] desktop scale %.2f (%s)\n", cached_desktop_scale, source);
        }
        scale = cached_desktop_scale > ratio ? cached_desktop_scale : ratio;
    }
    const float forced = pui_forced_scale(std::getenv("KTZ_FORCE_SCALE"));
    if (forced > 0) scale = forced;
    p->ui_scale = scale;
    p->pointer_ratio = 1.0f;
    p->logical_width = ww;
    p->logical_height = wh;
    // Where window units still equal pixels, or a scale is forced, the logical size is made
    // smaller than the window: 1920 at scale 1.5 gives 1280 and a pointer_ratio of 1.5. Otherwise
    // window units serve as logical units and the ratio stays 1.
    if (scale > 1.0f && ww > 0 && (p->drawable_width == ww || forced > 0)) {
        const int logical_width = int(float(p->drawable_width) / scale);
        const int logical_height = int(float(p->drawable_height) / scale);
        p->logical_width = logical_width;
        p->logical_height = logical_height;
        if (logical_width > 0) p->pointer_ratio = float(ww) / float(logical_width);
    }
}

void pui_platform_set_icon(PuiPlatform* p, const char* path) {
    if (!p || !p->window || !path || !*path) return;
    int width = 0, height = 0;
    unsigned char* pixels = pui_load_image_rgba(path, &width, &height);
    if (!pixels) return;
    // The surface borrows pixels without copying them, so they are freed only after the surface is
    // gone; SDL_SetWindowIcon keeps its own copy.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface) {
        SDL_SetWindowIcon(p->window, surface);
        SDL_FreeSurface(surface);
    }
    pui_free_image(pixels);
}
