#include "window/window_ops.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "runtime/diagnostics_log.h"
#include "runtime/game_adapter.h"

WindowOptions window_options;

namespace {

void copy_path(char (&destination)[window_path_capacity], const char* source) {
    std::snprintf(destination, sizeof destination, "%s", source ? source : "");
}

uint64_t read_decimal(const char* text) { return text ? std::strtoull(text, nullptr, 10) : 0; }

// The dummy and offscreen drivers have no screen to show a box on.
bool error_boxes_possible() {
    if (window_options.hidden) return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !(driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0));
}

}  // namespace

void window_cli_option(const char* option, const char* value) {
    if (std::strcmp(option, "--virtual-pad") == 0) copy_path(window_options.virtual_pad, value);
    else if (std::strcmp(option, "--exit-after") == 0) window_options.exit_after = read_decimal(value);
    else if (std::strcmp(option, "--config") == 0) copy_path(window_options.config_path, value);
    else if (std::strcmp(option, "--tcp") == 0) window_options.tcp_port = uint32_t(read_decimal(value));
    else if (std::strcmp(option, "--hidden") == 0) window_options.hidden = 1;
    else if (std::strcmp(option, "--uncapped") == 0) window_options.uncapped = 1;
    else if (std::strcmp(option, "--pause-unfocused") == 0) window_options.pause_unfocused = 1;
}

void window_set_present_out(const char* path, int64_t interval) {
    copy_path(window_options.present_out, path);
    window_options.present_every = interval;
}

void window_set_rom_path(const char* rom_path) { copy_path(window_options.rom_path, rom_path); }

int window_prepare_start(const char** rom_path, const char*, uint8_t hle_settings[2], const char** bios_path) {
    vek_hooks();
    hle_settings[0] = hle_settings[1] = 0xFF;
    *bios_path = nullptr;
    (void)rom_path;  // no launcher yet: the command line's ROM stands
    return 0;
}

void window_error_box(const char* title, const char* text) {
    diag_log("error title=%s text=%s", title, text);
    if (error_boxes_possible()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

int window_backend(const char*, int) {
    if (window_options.uncapped && window_options.exit_after == 0) {
        std::fputs("--uncapped requires a positive --exit-after frame limit\n", stderr);
        return 2;
    }
    std::fputs("the game window is not part of this build yet; run headless with --headless or --frames N\n", stderr);
    return 1;
}

const char* config_default_path() {
    static char path[window_path_capacity + 16];
    char file[window_path_capacity] = "";
    const char* appimage = std::getenv("APPIMAGE");
    if (appimage && appimage[0] == '/' && std::strlen(appimage) < 900) {
        std::snprintf(file, sizeof file, "%s", appimage);
    } else {
        const ssize_t length = readlink("/proc/self/exe", file, sizeof file - 1);
        file[length > 0 ? length : 0] = '\0';
    }
    char* slash = std::strrchr(file, '/');
    if (slash) *slash = '\0';
    std::snprintf(path, sizeof path, "%s/config.ini", slash ? file : ".");
    return path;
}
