// Keyboard and controller bindings: the codes and their text forms in
// config.ini, the built-in defaults, the game's binding profile, and the
// per-frame evaluation that turns one input snapshot into the two NES pad
// bytes, the game buttons and the window shortcuts.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int binding_key_count = 512;      // SDL scancodes 0..511
constexpr int binding_button_count = 21;    // SDL game-controller buttons 0..20
constexpr int binding_axis_count = 6;       // SDL game-controller axes 0..5
constexpr int binding_max_controllers = 8;
constexpr int binding_shortcut_count = 7;
constexpr int binding_guid_capacity = 40;

// Controller codes: 0 none, 1..21 a button (code - 1), 100..111 half an
// axis (100 + 2 x axis, +1 for the positive half), 1000 + mask a chord.
constexpr int32_t pad_code_axis_first = 100;
constexpr int32_t pad_code_axis_last = 100 + 2 * binding_axis_count - 1;
constexpr int32_t pad_code_chord = 1000;

enum Shortcut : int {
    shortcut_disk = 0,
    shortcut_menu = 1,
    shortcut_fast_forward = 2,
    shortcut_screenshot = 3,
    shortcut_fullscreen = 4,
    shortcut_state_menu = 5,
    shortcut_rewind = 6,
};

struct BindingPair {
    int32_t key;  // SDL scancode, 0 none
    int32_t pad;  // controller code, 0 none
};

struct BindingSet {
    int32_t source[2];  // 0 none, 1 keyboard (player 1 also gets a controller), 2 controller
    char device[2][binding_guid_capacity];  // wanted controller GUID, "" any
    int32_t deadzone[2];                    // percent 0..100
    BindingPair nes[2][8];                  // A B Select Start Up Down Left Right
    BindingPair shortcut[binding_shortcut_count];
    BindingPair game[2][2];                 // game buttons L, R
    uint32_t disabled_shortcuts;            // bit i: shortcut i never reported
};

// The game's default bindings; every text may be null.
struct BindingProfile {
    const char* name;
    const char* label_l;
    const char* label_r;
    const char* key_l;
    const char* key_r;
    const char* pad_l;
    const char* pad_r;
    const char* shortcut_pads[binding_shortcut_count];
};

struct InputSnapshot {
    const uint8_t* keys;  // binding_key_count bytes, 1 = down
    int32_t key_count;
    int32_t controller_count;
    uint32_t buttons[binding_max_controllers];  // bit b: button b down
    int16_t axes[binding_max_controllers][binding_axis_count];
    const char* guid[binding_max_controllers];
};

struct BindingResult {
    uint8_t pads[2];  // A 0x80 B 0x40 Select 0x20 Start 0x10 Up 0x08 Down 0x04 Left 0x02 Right 0x01
    uint8_t shortcuts[binding_shortcut_count];
    int32_t controller[2];  // controller index of each player, -1 none
    uint32_t game[2];       // bit 0 L, bit 1 R
};

void bindings_defaults(BindingSet& set);

// Codes outside their ranges (a launcher or an edited file may hand any
// number over) count as unbound everywhere.
bool binding_key_code_valid(int32_t code);
bool binding_pad_code_valid(int32_t code);
void bindings_drop_invalid_codes(BindingSet& set);

const char* binding_nes_button_key(int index);
const char* binding_nes_button_label(int index);
const char* binding_shortcut_key(int index);
const char* config_shortcut_label(int index);
const char* binding_game_button_key(int index);
const char* binding_game_button_label(int index);

void binding_key_name(int32_t code, char* buffer, size_t size);
bool binding_parse_key(const char* text, int32_t* code);
void binding_pad_name(int32_t code, char* buffer, size_t size);
bool binding_parse_pad(const char* text, int32_t* code);
void config_binding_text(const BindingPair& pair, char* buffer, size_t size);

void bindings_apply_profile(BindingSet& set, const BindingProfile* profile);

void bindings_assign_controllers(const BindingSet& set, const InputSnapshot& snapshot, int32_t out[2]);
void bindings_evaluate(const BindingSet& set, const InputSnapshot& snapshot, BindingResult& result);
