/*
 * Keeps the command-line choices in one global, window_options, and answers what must be known
 * before a window exists: whether a display opens, whether an error box can appear, and where
 * config.ini lies. The setters have to run first, since the error box check reads the hidden flag.
 * The folder and path functions return static buffers that their next call overwrites.
 */
#include "window/window_ops.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "runtime/diagnostics_log.h"

WindowOptions window_options;

namespace {

// A null source empties the field, and a longer path is cut to fit with its terminator.
void copy_path(char (&destination)[window_path_capacity], const char* source) {
    std::snprintf(destination, sizeof destination, "%s", source ? source : "");
}

// Null or text without a number gives 0, so a bad --exit-after value sets a limit of 0, not the -1
// that means none.
int64_t read_decimal(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

}  // namespace

void window_cli_option(const char* option, const char* value) {
    if (std::strcmp(option, "--virtual-pad") == 0) copy_path(window_options.virtual_pad, value);
    else if (std::strcmp(option, "--exit-after") == 0) window_options.exit_after = read_decimal(value);
    else if (std::strcmp(option, "--config") == 0) copy_path(window_options.config_path, value);
    else if (std::strcmp(option, "--tcp") == 0) window_options.tcp_port = int32_t(read_decimal(value));
    else if (std::strcmp(option, "--hidden") == 0) window_options.hidden = 1;
    else if (std::strcmp(option, "--uncapped") == 0) window_options.uncapped = 1;
    else if (std::strcmp(option, "--pause-unfocused") == 0) window_options.pause_unfocused = 1;
}

void window_set_present_out(const char* path, int64_t interval) {
    copy_path(window_options.present_out, path);
    window_options.present_every = interval;
}

void window_set_rom_path(const char* rom_path) { copy_path(window_options.rom_path, rom_path); }

bool window_error_boxes_possible() {
    if (window_options.hidden) return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !(driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0));
}

bool window_display_usable() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // An explicit driver is accepted untested, even one that draws nowhere.
    if (chosen && *chosen) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return false;
    // A display named but not reachable: SDL then picks its offscreen driver.
    // Without a Wayland display only X is tried, so that Wayland's client
    // library adds no complaint of its own to the one sentence.
    if (!(wayland && *wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Video is started only to learn which driver SDL picks, then stopped. The hint is reset
    // afterwards so that a later start is not tied to x11.
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    const bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return real;
}

bool window_error_box(const char* title, const char* text) {
    diag_log("error title=%s text=%s", title, text);
    if (!window_error_boxes_possible()) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0;
}

const char* config_default_folder() {
    static char folder[window_path_capacity];
    char file[900] = "";
    const char* appimage = std::getenv("APPIMAGE");
    // Inside an AppImage the running executable lies in a temporary mount, so the image's own path
    // is used, provided it is absolute and fits the buffer whole.
    if (appimage && appimage[0] == '/' && std::strlen(appimage) < 900) {
        std::snprintf(file, sizeof file, "%s", appimage);
    } else {
        // readlink writes no terminator, hence the byte held back; on failure the name becomes
        // empty and the folder ends as ".".
        const ssize_t length = readlink("/proc/self/exe", file, sizeof file - 1);
        file[length > 0 ? length : 0] = '\0';
    }
    char* slash = std::strrchr(file, '/');
    char* backslash = std::strrchr(file, '\\');
    // The later of the two separators wins: /opt/game/run is cut to /opt/game.
    if (backslash && (!slash || backslash > slash)) slash = backslash;
    if (slash) *slash = '\0';
    std::snprintf(folder, sizeof folder, "%s", slash ? file : ".");
    return folder;
}

const char* config_default_path() {
    static char path[window_path_capacity];
    std::snprintf(path, sizeof path, "%s/config.ini", config_default_folder());
    return path;
}
