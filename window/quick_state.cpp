/*
 * Connects the session's quick save and load to what the player sees: each runs the session call,
 * then hands its outcome to show_state_message, which fills the window's one notice and prints a
 * line. The path depends on window_state.disk_program, so that must be set before the path is
 * asked for. The small functions at the end are callbacks for the overlay.
 */
#include "window/quick_state.h"

#include <SDL.h>
#include <cstdio>

#include "runtime/battery_save.h"
#include "session/session.h"
#include "window/window_state.h"

namespace {

constexpr uint64_t message_ms = 2500;

void show_state_message(const char* title, const char* error) {
    WindowNotice& notice = window_state.notice;
    std::snprintf(notice.title, sizeof notice.title, "%s", title);
    std::snprintf(notice.body, sizeof notice.body, "%s", error);
    // Measured on the same SDL clock that the frame loop passes when it asks for the notice text.
    // A newer message replaces the older one and starts the 2500 ms again.
    notice.deadline_ms = SDL_GetTicks64() + message_ms;
    std::printf("[cyc state] f=%ld %s%s%s\n", long(session_state.frame), title, *error ? ": " : "", error);
    std::fflush(stdout);
}

}  // namespace

bool window_quick_state_path(char* out, size_t capacity) {
    const char* rom = window_options.rom_path;
    const char* extension = window_state.disk_program ? "state" : "cycstate";
    char path[save_path_capacity];
    // The saves folder beside config.ini, where battery saves also go; a
    // read-only install falls back to the user's data folder.
    if (!default_save_path_in(config_default_folder(), *rom ? rom : "game", extension, path)) return false;
    // snprintf returns the full length, so a path that does not fit gives false, though out then
    // holds its cut-off start.
    return std::snprintf(out, capacity, "%s", path) < int(capacity);
}

bool window_quick_save() {
    const SessionResult saved = session_quick_save();
    show_state_message(saved.ok ? "STATE SAVED" : "STATE NOT SAVED", saved.message);
    return saved.ok;
}

bool window_quick_load() {
    const SessionResult loaded = session_quick_load();
    show_state_message(loaded.ok ? "STATE LOADED" : "STATE NOT LOADED", loaded.message);
    return loaded.ok;
}

void window_host_quit() { session_quit(); }
int64_t window_host_frame() { return session_state.frame; }
uint64_t window_host_clock_ms() { return SDL_GetTicks64(); }
bool window_host_states_allowed() { return true; }
