// The console families the launcher knows: one fixed row per family with
// its buttons, controller types, pictures, file patterns and section lists.
// The host's system name picks the row (launcher_model_init).
#pragma once

#include <cstdint>

struct LauncherModel;
struct DiscDescription;

struct ConsoleButton {
    const char* name;
    int32_t index;
    int32_t reserved;
};

struct ControllerType {
    int32_t type_id;
    const char* name;
    int32_t button_count;
};

struct ConsoleProfile {
    const char* id;
    const char* display_name;
    const char* short_id;  // null for smsgg, vb and snes
    const char* content_noun;
    const ConsoleButton* buttons;
    int32_t button_count;  // at most 24
    const char* pad_image;
    const char* pad_image_analog;
    const char* pad_image_digital;
    int32_t max_players;
    int32_t profile_word_a;  // carried; read by nothing in the launcher
    int32_t profile_word_b;
    const ControllerType* controller_types;
    int32_t controller_type_count;
    int32_t profile_word_c;
    const int32_t* profile_table;
    int32_t profile_table_count_a;
    int32_t profile_table_count_b;
    int32_t paks_on_every_port;
    int32_t save_slot_count;
    int32_t save_word;
    bool (*memcard_default_masks)(LauncherModel* model, int slot);
    int32_t option_word_a;
    int32_t cells_option;  // the "cells" option is offered
    int32_t disc_kind;     // 1: a disc-based system
    int32_t option_word_b;
    bool (*describe_disc_fallback)(LauncherModel* model, DiscDescription* description);
    int32_t hotkey_mask;  // bit i: launcher hotkey i applies
    const char* const* dashboard_sections;  // null-terminated section ids
    const char* const* settings_sections;
    const char* const* controller_sections;
    const char* const* screen_models;
    int32_t screen_model_count;
    const char* const* file_patterns;
    int32_t file_pattern_count;
    const char* file_filter_label;
    const char* renderer_labels[2];
    int32_t audio_option;
    const char* brand_image;
    const char* wordmark_image;
};

constexpr int console_profile_count = 11;
// The fixed table, in the order smsgg, vb, nds, gbc, gb, genesis, nes, n64,
// gba, psx, snes.
const ConsoleProfile* console_profiles();
// The row with that id; null for an unknown id.
const ConsoleProfile* console_profile_by_id(const char* id);
// The row a host's system name answers to (ASCII case ignored); null when
// the name matches none.
const ConsoleProfile* console_profile_for_system(const char* system_name);
