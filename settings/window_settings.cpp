/*
 * Gives a settings record its starting values, lays a game's pad shortcuts over them, and turns
 * the text of settings into numbers and switches. Defaults come before a profile, because they
 * replace the whole record, including the profile name that marks the merge as done. The number
 * and switch parsers report failure by their result and leave the caller's value as it was.
 */
#include "settings/window_settings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

void window_settings_defaults(WindowSettings& s) {
    s = WindowSettings{};
    s.window_scale = 3;
    s.integer_scale = 1;
    s.vsync = 1;
    s.audio_enabled = 1;
    s.volume = 100;
    s.rewind_depth = 100;
    s.rewind_interval = 4;
    s.zapper_mouse = 1;
    s.zapper_crosshair = 1;
    s.hd_pack_enabled = 1;
    s.fds_auto_swap = -1;
    s.fds_fast_load = -1;
    bindings_defaults(s.bindings);
}

void window_settings_apply_profile(WindowSettings& s, const BindingProfile* profile) {
    if (!profile || !profile->name || std::strcmp(profile->name, s.game_profile) == 0) return;
    BindingSet built_in;
    bindings_defaults(built_in);
    BindingSet with_profile = built_in;
    // The profile is laid over a copy, so the user's set can take single shortcut pads from it and
    // nothing else it changes.
    bindings_apply_profile(with_profile, profile);
    // Only shortcuts the user never changed take the game's choice.
    for (int i = 0; i < binding_shortcut_count; ++i) {
        if (profile->shortcut_pads[i] && s.bindings.shortcut[i].pad == built_in.shortcut[i].pad)
            s.bindings.shortcut[i].pad = with_profile.shortcut[i].pad;
    }
    // The stored name makes a later call with this profile return early, so a shortcut the user
    // puts back to its built-in pad stays there.
    std::snprintf(s.game_profile, sizeof s.game_profile, "%s", profile->name);
}

bool config_parse_int(const char* text, int32_t* value) {
    if (!text) return false;
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so a stale ERANGE would fail a
    // valid number.
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end) return false;
    *value = int32_t(parsed);
    return true;
}

bool config_parse_switch(const char* text, bool* on) {
    for (const char* yes : {"true", "on", "yes", "1"})
        if (text_equals_nocase(text, yes)) return *on = true;
    for (const char* no : {"false", "off", "no", "0"})
        if (text_equals_nocase(text, no)) {
            *on = false;
            return true;
        }
    return false;
}

bool text_equals_nocase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}
