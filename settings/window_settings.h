// The game window's settings record, its defaults and ranges, and the
// config.ini reader and writer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "settings/bindings.h"

struct WindowSettings {
    int32_t window_scale;      // 1..8
    int32_t fullscreen;        // 0 windowed, 1 desktop, 2 exclusive
    int32_t integer_scale;
    int32_t linear_filter;
    int32_t vsync;
    int32_t audio_enabled;
    int32_t volume;            // percent 0..100
    int32_t skip_launcher;
    int32_t rewind_enabled;
    int32_t rewind_depth;      // 4..240 snapshots
    int32_t rewind_interval;   // 1..60 frames
    char player_name[64];
    int32_t view_mode;         // 0..2
    int32_t zapper_mouse;
    int32_t zapper_crosshair;
    uint32_t zapper_keys_set;  // bit 0 Mouse, bit 1 Crosshair read from a file
    int32_t hd_pack_enabled;
    char hd_pack_dir[512];
    int8_t fds_auto_swap;      // 1 on, 0 off, -1 the game's own setting
    int8_t fds_fast_load;
    char fds_bios[512];
    BindingSet bindings;
    char game_profile[64];
    int32_t audio_synthesis;   // 0 legacy, 1 band-limited
};

// How the reader and writer reach the game's own [Game] keys.
struct GameConfigAdapter {
    uint64_t user;
    void (*read)(uint64_t user, const char* key, const char* value);
    void (*write)(uint64_t user, FILE* file);
};

void window_settings_defaults(WindowSettings& settings);
// Applies a game profile's replacements once per profile name.
void window_settings_apply_profile(WindowSettings& settings, const BindingProfile* profile);

// False only when the file cannot be read (missing, not a regular file,
// above settings_file_cap; a reason other than missing goes to messages). Keys the file lacks keep the
// record's values; bad values are reported on messages (when given).
bool window_settings_read(WindowSettings& settings, const char* path, FILE* messages,
                          const GameConfigAdapter* game);
// Merges the settings into the file (config_merge.h: the user's own lines
// stay) and writes it only when a value changed, through the atomic write.
// False, with the old file left as it was, when it cannot be written, when
// what it holds is not a settings file, or when a value cannot be stored so that
// reading it back gives the same value (a control character, blanks at
// either end, or a line over 1023 characters).
bool window_settings_write(const WindowSettings& settings, const char* path, const GameConfigAdapter* game);

bool config_parse_int(const char* text, int32_t* value);
// A switch of an INI file: exactly true/on/yes/1 or false/off/no/0, letter
// case aside; false for anything else, with on left as it was.
bool config_parse_switch(const char* text, bool* on);
bool text_equals_nocase(const char* a, const char* b);
