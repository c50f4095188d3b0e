// The gamepad mapping store behind the consoles' input.ini files: a global
// [mapping] of each console action to an SDL game-controller source, and a
// [mapping.<guid>] section per controller the user has used, with its own
// deadzone, name and mapping. The console runtimes read the same files;
// what differs between consoles comes in a PadBindsSpec.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PUI_PAD_MAX_STORES = 4;
constexpr int pad_binds_max_actions = 24;
constexpr int pad_binds_max_pads = 16;

struct PadBindsSpec {
    const char* const* action_names;     // file key of each action, lower case
    const char* const* default_sources;  // may be null: no default
    int32_t action_count;                // only the first 24 are used
    int32_t dpad_repair_span;
    int32_t default_deadzone;            // percent
    int32_t name_column_width;           // below 1: the longest name, at least 11
    const char* header;                  // top of a new file, or null
    const char* const* marker_prefixes;  // null-terminated, or null
    int32_t dpad_repair_start;
};

struct PadBindsPad {
    char guid[40];
    char name[64];
    int32_t name_custom;
    int32_t deadzone;
    char mapping[pad_binds_max_actions][48];
    int32_t in_use;
};

struct PadBindsStore {
    const PadBindsSpec* spec;  // null: slot free
    char mapping[pad_binds_max_actions][48];
    PadBindsPad pads[pad_binds_max_pads];
    int32_t loaded;
    char path[1024];
};

PadBindsStore* pad_binds_get_store(const PadBindsSpec* spec, const char* path);
void pad_binds_reload(const PadBindsSpec* spec, const char* path);
void pad_binds_register_pad(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                            int32_t deadzone);
void pad_binds_set_pad_profile(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                               int32_t custom, int32_t deadzone);
void pad_binds_rename_pad(const PadBindsSpec* spec, const char* path, const char* guid, const char* name);
void pad_binds_forget_pad(const PadBindsSpec* spec, const char* path, const char* guid);
void pad_binds_binding_text(const PadBindsSpec* spec, const char* path, const char* guid, int action, char* out,
                            size_t size);
void pad_binds_set_binding(const PadBindsSpec* spec, const char* path, const char* guid, int action, int32_t kind,
                           int32_t code, int32_t direction);
void pad_binds_reset_pad(const PadBindsSpec* spec, const char* path, const char* guid);
int pad_binds_pad_count(const PadBindsSpec* spec, const char* path);
int pad_binds_pad_at(const PadBindsSpec* spec, const char* path, int n, char* guid_out, size_t guid_size,
                     char* name_out, size_t name_size);
void pad_binds_pad_name(const PadBindsSpec* spec, const char* path, const char* guid, char* out, size_t size);
bool pad_binds_pad_name_is_custom(const PadBindsSpec* spec, const char* path, const char* guid);
int32_t pad_binds_pad_deadzone(const PadBindsSpec* spec, const char* path, const char* guid);

// name in the folder of base (up to its last "/"), or name alone.
void binds_sibling_path(const char* base, const char* name, char* out, size_t size);
