// The launcher's table of mod-provider callbacks, as far as the diagnostics
// log wraps it. This program's launch bridge supplies no provider.
#pragma once

#include <cstdint>

// One mod feature as the provider reports it.
struct ModFeatureRecord {
    const char* feature_id;
    const char* package_id;
    const char* version;
    uint8_t enabled;
};

// User data first; the slots the session log uses. "further arguments" of
// commit and feature-enable are the provider's own and pass through as a
// va_list-free trailing pointer.
struct PlinthLauncherCModProvider {
    void* user_data;
    int (*commit)(void* user, void* arguments);
    const char* (*last_error)(void* user);
    int (*feature_count)(void* user);
    bool (*feature_get)(void* user, int index, ModFeatureRecord* out);
    int (*feature_enable)(void* user, const char* package, const char* feature, int enabled, void* arguments);
};
