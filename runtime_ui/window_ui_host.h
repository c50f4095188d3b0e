// What the game window hands the in-game menu, the overlay and the
// save-state browser: pointers to its settings and the game's hooks, and
// callbacks into the window. The receivers copy it at start.
#pragma once

#include <cstddef>
#include <cstdint>

struct WindowSettings;
struct WindowOptions;
struct GameHooks;
struct PlinthLauncherCModProvider;

struct WindowUiHost {
    WindowSettings* settings;
    const GameHooks* hooks;  // may be null
    uint64_t disk_program;   // a disk image is loaded
    void (*apply_settings)();
    void (*save_settings)();
    void (*quit)();
    int64_t (*frame)();      // the window's frame counter
    uint64_t (*clock_ms)();  // milliseconds
    const char* title;
    bool (*save_state)();    // the quick state
    bool (*load_state)();
    const PlinthLauncherCModProvider* mod_catalog;  // null in this program
    WindowOptions* options;
    void (*mods_changed)();
    const char* quick_state_path;  // the slots sit beside it
    // An image of the whole machine in a new buffer the caller frees with
    // std::free; on failure a sentence in error.
    bool (*save_to_memory)(uint8_t** data, size_t* size, char* error, size_t error_capacity);
    bool (*load_from_memory)(const uint8_t* data, size_t size, char* error, size_t error_capacity);
    bool (*states_allowed)();  // null counts as allowed
    double seconds_per_frame;
};
