#include "records/frame_signals.h"
#include "window/quick_state.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

#include "records/evring.h"
#include "runtime/battery_save.h"
#include "runtime/cyc_state.h"
#include "runtime/game_adapter.h"
#include "window/window_audio.h"
#include "window/window_state.h"

namespace {

constexpr uint64_t message_ms = 2500;

void show_state_message(const char* title, const char* error) {
    WindowNotice& notice = window_state.notice;
    std::snprintf(notice.title, sizeof notice.title, "%s", title);
    std::snprintf(notice.body, sizeof notice.body, "%s", error);
    notice.deadline_ms = SDL_GetTicks64() + message_ms;
    std::printf("[cyc state] f=%ld %s%s%s\n", long(window_state.frame), title, *error ? ": " : "", error);
    std::fflush(stdout);
}

void after_state_load() {
    window_state.frame = machine_frame_number;
    vek_state_loaded();
    window_audio_clear();
}

}  // namespace

bool window_quick_state_path(char* out, size_t capacity) {
    const char* rom = window_options.rom_path;
    const char* extension = window_state.disk_program ? "state" : "cycstate";
    char path[save_path_capacity];
    // The saves folder beside config.ini, where battery saves also go; a
    // read-only install falls back to the user's data folder.
    if (!default_save_path_in(config_default_folder(), *rom ? rom : "game", extension, path)) return false;
    return std::snprintf(out, capacity, "%s", path) < int(capacity);
}

bool window_quick_save() {
    char error[256] = "";
    const bool ok = window_state.quick_state_path[0]
                        ? state_save_file(window_state.quick_state_path, error, sizeof error)
                        : (std::snprintf(error, sizeof error, "no folder for saves"), false);
    show_state_message(ok ? "STATE SAVED" : "STATE NOT SAVED", ok ? "" : error);
    return ok;
}

bool window_quick_load() {
    char error[256] = "";
    const bool ok = window_state.quick_state_path[0]
                        ? state_load_file(window_state.quick_state_path, error, sizeof error)
                        : (std::snprintf(error, sizeof error, "no folder for saves"), false);
    if (ok) after_state_load();
    show_state_message(ok ? "STATE LOADED" : "STATE NOT LOADED", ok ? "" : error);
    return ok;
}

bool window_load_state_memory(const uint8_t* data, size_t size, char* error, size_t error_capacity) {
    if (!state_load_memory(data, size, error, error_capacity)) return false;
    after_state_load();
    return true;
}

void window_host_quit() { window_state.running = 0; }
int64_t window_host_frame() { return window_state.frame; }
uint64_t window_host_clock_ms() { return SDL_GetTicks64(); }
bool window_host_states_allowed() { return true; }
