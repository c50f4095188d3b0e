// The mod provider: the C table of functions a host product hands the
// launcher so it can list, change and commit mods, and the fixed records
// that cross it. The provider fills records the launcher has zeroed; texts
// are NUL-terminated byte arrays, flags are signed 32-bit (non-zero set),
// integers little-endian. This program's launch bridge supplies no
// provider; the diagnostics log and the launcher are built against the
// table all the same, so a provider can be plugged in.
#pragma once

#include <cstddef>
#include <cstdint>

struct ModAuthorLink {
    char name[64];
    char url[256];  // the entry counts only when both texts are non-empty
};
static_assert(sizeof(ModAuthorLink) == 320);

// One switchable part of an installed mod package (feature_get).
struct ModFeatureRecord {
    char feature_id[96];
    char package_id[96];
    char package_version[32];
    char package_name[128];  // empty: the package id is shown instead
    char label[128];
    char author[96];
    ModAuthorLink author_links[8];
    int32_t author_link_count;  // 0..8
    char description[512];
    char source_label[128];  // empty: "Project page"
    char source_url[256];
    char group[96];  // empty: "General"
    char note[256];
    int32_t enabled;
    int32_t option_count;
    int32_t note_is_warning;
    int32_t live_camera_input;
    int32_t restricted;  // netplay-restricted
    int32_t maturity;    // 0 normal, 1 experimental, 2 developer
    int32_t quick;       // shown in Quick Mods
    int32_t vsync_off;   // the feature needs VSync off
};
static_assert(offsetof(ModFeatureRecord, package_id) == 96);
static_assert(offsetof(ModFeatureRecord, label) == 352);
static_assert(offsetof(ModFeatureRecord, author_links) == 576);
static_assert(offsetof(ModFeatureRecord, author_link_count) == 3136);
static_assert(offsetof(ModFeatureRecord, description) == 3140);
static_assert(offsetof(ModFeatureRecord, group) == 4036);
static_assert(offsetof(ModFeatureRecord, enabled) == 4388);
static_assert(offsetof(ModFeatureRecord, option_count) == 4392);
static_assert(offsetof(ModFeatureRecord, restricted) == 4404);
static_assert(offsetof(ModFeatureRecord, vsync_off) == 4416);
static_assert(sizeof(ModFeatureRecord) == 4420);

// One installed package (package_get).
struct ModPackageRecord {
    char package_id[96];
    char version[32];
    char display_name[128];
    char author[96];
    ModAuthorLink author_links[8];
    int32_t author_link_count;
    char description[512];
    char licence[64];
    char source_label[128];
    char source_url[256];
    char error_text[256];
    int32_t enabled;
    int32_t option_count;  // package-scoped options
    int32_t removable;
    int32_t has_error;
};
static_assert(offsetof(ModPackageRecord, author_link_count) == 2912);
static_assert(offsetof(ModPackageRecord, error_text) == 3876);
static_assert(offsetof(ModPackageRecord, enabled) == 4132);
static_assert(sizeof(ModPackageRecord) == 4148);

struct ModPackageVersion {
    char version[32];
    int32_t active;
    int32_t reserved;
};
static_assert(sizeof(ModPackageVersion) == 40);

// One option of a feature or package (feature_option_get, package_option_get).
struct PlinthLauncherCModOption {
    char option_id[96];
    char label[128];
    char help[512];  // tooltip
    char section[96];
    char value[128];
    char default_value[128];
    int32_t kind;  // 0 switch, 1 choice, 3 text, 4 binding, anything else a number
    int32_t unused;
    int64_t minimum;
    int64_t maximum;
    int64_t step;  // 0 or less counts as 1
    int32_t choice_count;
    int32_t locked;
    int32_t slider;
    int32_t wheel_bindable;
    int64_t scale;  // the stored integer is shown divided by it (1 or less: an integer)
};
static_assert(offsetof(PlinthLauncherCModOption, value) == 832);
static_assert(offsetof(PlinthLauncherCModOption, kind) == 1088);
static_assert(offsetof(PlinthLauncherCModOption, minimum) == 1096);
static_assert(offsetof(PlinthLauncherCModOption, choice_count) == 1120);
static_assert(offsetof(PlinthLauncherCModOption, locked) == 1124);
static_assert(offsetof(PlinthLauncherCModOption, scale) == 1136);
static_assert(sizeof(PlinthLauncherCModOption) == 1144);

struct ModOptionChoice {
    char value[128];
    char label[128];
};
static_assert(sizeof(ModOptionChoice) == 256);

// A file or folder a feature needs from the user (resource_get).
struct PlinthLauncherCModResource {
    char resource_id[96];
    char label[128];
    char help[512];
    char path[896];  // empty: nothing chosen yet
    char category[128];
    char status[256];
    char patterns[128];  // file patterns separated by ","
    char filter_name[128];
    int32_t required;
    int32_t satisfied;
    char kind[64];  // "directory" or "folder"; anything else is a file
    int32_t import;
};
static_assert(offsetof(PlinthLauncherCModResource, path) == 736);
static_assert(offsetof(PlinthLauncherCModResource, required) == 2272);
static_assert(offsetof(PlinthLauncherCModResource, kind) == 2280);
static_assert(offsetof(PlinthLauncherCModResource, import) == 2344);
static_assert(sizeof(PlinthLauncherCModResource) == 2348);

struct ModValidationRecord {
    int32_t severity;  // 2: a warning
    char resource[192];
    char message[512];
    char other_package[96];
    char other_feature[96];
};
static_assert(offsetof(ModValidationRecord, message) == 196);
static_assert(sizeof(ModValidationRecord) == 900);

// A package that could not be loaded (load_error_get).
struct ModLoadError {
    char bytes[900];
};

// The progress report a commit or import calls: 0 asks the provider to stop.
using ModProgressFunction = int (*)(void* report_user, const char* text, float fraction);

// User data first, then the slots in the host's order; a null slot is an
// operation the provider does not support. Every function gets the user
// data as its first argument.
struct PlinthLauncherCModProvider {
    void* user_data;
    int (*package_count)(void* user);
    int (*package_get)(void* user, int index, ModPackageRecord* out);
    int (*package_option_get)(void* user, const char* package_id, int index, PlinthLauncherCModOption* out);
    int (*package_option_choice_get)(void* user, const char* package_id, const char* option_id, int index,
                                     ModOptionChoice* out);
    int (*version_count)(void* user, const char* package_id);
    int (*version_get)(void* user, const char* package_id, int index, ModPackageVersion* out);
    int (*install_package)(void* user, const char* path);  // the launcher itself never calls it
    int (*remove_package)(void* user, const char* package_id, const char* version);
    int (*set_package_enabled)(void* user, const char* package_id, int enabled);
    int (*select_version)(void* user, const char* package_id, const ModPackageVersion* version);
    int (*set_package_option)(void* user, const char* package_id, const char* option_id, const char* value);
    int (*commit)(void* user, const char* target);
    const char* (*last_error)(void* user);
    int (*feature_count)(void* user);
    int (*feature_get)(void* user, int index, ModFeatureRecord* out);
    int (*feature_option_get)(void* user, const char* package_id, const char* feature_id, int index,
                              PlinthLauncherCModOption* out);
    int (*feature_option_choice_get)(void* user, const char* package_id, const char* feature_id,
                                     const char* option_id, int index, ModOptionChoice* out);
    int (*set_feature_enabled)(void* user, const char* package_id, const char* feature_id, int enabled);
    int (*set_feature_option)(void* user, const char* package_id, const char* feature_id, const char* option_id,
                              const char* value);
    int (*validation_count)(void* user, const char* package_id, const char* feature_id);
    int (*validation_get)(void* user, const char* package_id, const char* feature_id, int index,
                          ModValidationRecord* out);
    const char* package_extension;     // with its dot; null or empty: the mods page's own
    const char* package_filter_label;  // null or empty: the mods page's own
    int (*apply_lobby_mods)(void* user, const char* content_path);
    int (*resource_count)(void* user, const char* package_id, const char* feature_id, int start);
    int (*resource_get)(void* user, const char* package_id, const char* feature_id, int index,
                        PlinthLauncherCModResource* out);
    int (*resource_set)(void* user, const char* package_id, const char* feature_id, const char* resource_id,
                        const char* path);
    int (*load_error_count)(void* user);
    int (*load_error_get)(void* user, int index, ModLoadError* out);
    uint32_t restricted;    // a netplay session restricts mods
    uint32_t async_commit;  // the provider wants prepare, then a commit on a worker
    int (*prepare)(void* user, const char* target);  // 0 commit needed, 1 nothing to do, else failure
    void* (*prepare_target)(void* user);
    int (*set_feature_quick)(void* user, const char* package_id, const char* feature_id, int quick);
    int (*commit_with_progress)(void* user, const char* target, ModProgressFunction progress, void* report_user);
    int (*content_import)(void* user, const char* id_1, const char* id_2, const char* id_3, const char* value,
                          const char* game_path, ModProgressFunction progress, void* report_user, char* message,
                          int message_size);
};
static_assert(offsetof(PlinthLauncherCModProvider, package_extension) == 22 * 8);
static_assert(offsetof(PlinthLauncherCModProvider, restricted) == 30 * 8);
static_assert(offsetof(PlinthLauncherCModProvider, prepare) == 31 * 8);
static_assert(sizeof(PlinthLauncherCModProvider) == 288);
