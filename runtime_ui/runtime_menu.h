// The in-game settings menu as a model: a flat table of items becomes a list
// of sections, each with rows and nested sub-folders; the model keeps the
// open state, the cursor and the folder path, applies navigation, changes
// values through the owner's callbacks, and keeps a toast, a press-twice
// confirmation, a text-edit buffer and a notice. It draws nothing: the ImGui
// view and the software renderer read it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/menu_item.h"

struct RuntimeMenu;

struct RuntimeMenuConfig {
    const char* title;     // null: "Settings"
    const char* subtitle;  // right-aligned in the title line; null or empty: none
    const RuntimeMenuItem* items;
    uint64_t item_count;
    RuntimeMenuItemOps ops;
    void (*changed)(void* user);            // after every successful value change
    void (*on_open)(void* user, int open);  // 1 opened, 0 closed
    int (*get_text)(void* user, const RuntimeMenuItem* item, char* buffer, size_t size);
    int (*set_text)(void* user, const RuntimeMenuItem* item, const char* text, RuntimeMenu* menu);
    const char* console_code;  // "nes": the views pick their colours from it
    const char* accept_label;  // footer hint; null: "Select"
    const char* back_label;    // null: "Back"
    uint32_t layout_flags;     // bit 0: the large (television) layout
    uint8_t flags;             // bit 0: the cursor skips disabled rows
};

constexpr uint32_t runtime_menu_layout_large = 1u << 0;
constexpr uint8_t runtime_menu_skip_disabled = 1u << 0;
constexpr size_t runtime_menu_max_depth = 8;
constexpr size_t runtime_menu_path_capacity = 192;  // 191 characters
constexpr uint32_t runtime_menu_short_toast_ticks = 90;  // "Saved", "Done": 1.5 s at 60 ticks a second
constexpr uint32_t runtime_menu_toast_ticks = 180;       // every other toast: 3 s

struct RuntimeMenu {
    RuntimeMenuConfig config;
    char** sections;  // owned names, in order of first appearance
    uint64_t section_count;
    uint64_t section_index;
    uint64_t cursor;  // row inside the open section
    uint32_t open;
    uint32_t in_section;  // otherwise the section list is shown
    char path[runtime_menu_path_capacity];  // sub-folders inside the section, joined with "/"
    uint64_t depth;
    uint64_t cursor_stack[runtime_menu_max_depth];  // the cursor of each parent level
    uint32_t toast_ticks;  // 1/60 s
    float toast_fraction;  // sub-tick remainder carried between frames
    char toast_text[48];
    RuntimeMenuItem* owned_items;       // runtime_menu_create_standard's arrays, freed with the menu
    const char** owned_view_labels;
    int32_t* owned_view_values;
    const char** confirm_texts;         // one per item position, null: no confirmation
    const RuntimeMenuItem* pending_confirm;
    uint32_t editing_text;
    char edit_buffer[128];
    float dim;      // 0..1, how dark the game is drawn behind the menu
    float opacity;  // 0..1, panel opacity
    char notice_title[96];
    char notice_body[320];
};

// The family's standard items come first, chosen by a capability mask.
struct RuntimeMenuStandardConfig {
    RuntimeMenuConfig base;  // its items and item_count are replaced
    uint64_t capability_mask;
    uint32_t view_mode_mask;  // bit 1: fixed 16:9, bit 2: adaptive
    const char* native_label;
    const char* widescreen_label;
    const char* adaptive_label;
    int32_t window_scale_max;      // 0 or less: 8
    int32_t resolution_scale_max;  // 0 or less: 8
    const RuntimeMenuItem* extra_items;  // copied behind the standard items
    uint64_t extra_count;
    int32_t state_slot_max;  // 0 or less: 10
};

struct RuntimeMenuRowView {
    const RuntimeMenuItem* item;  // null for a section or sub-folder row
    char label[96];
    char value[96];
    uint32_t enabled;
};

enum RuntimeMenuNav : int32_t {
    RUNTIME_MENU_NAV_MENU = 0,
    RUNTIME_MENU_NAV_BACK = 1,
    RUNTIME_MENU_NAV_UP = 2,
    RUNTIME_MENU_NAV_DOWN = 3,
    RUNTIME_MENU_NAV_LEFT = 4,
    RUNTIME_MENU_NAV_RIGHT = 5,
    RUNTIME_MENU_NAV_ACCEPT = 6,
};

RuntimeMenu* runtime_menu_create(const RuntimeMenuConfig* config);
RuntimeMenu* runtime_menu_create_standard(const RuntimeMenuStandardConfig* config);
void runtime_menu_free(RuntimeMenu* menu);

bool runtime_menu_is_open(const RuntimeMenu* menu);
void runtime_menu_open(RuntimeMenu* menu);
void runtime_menu_close(RuntimeMenu* menu);
bool runtime_menu_open_section(RuntimeMenu* menu, const char* name);
void runtime_menu_enter_section(RuntimeMenu* menu, uint64_t index);
void runtime_menu_to_top(RuntimeMenu* menu);
bool runtime_menu_is_editing_text(const RuntimeMenu* menu);

uint64_t runtime_menu_row_count(const RuntimeMenu* menu);
uint64_t runtime_menu_section_row_count(const RuntimeMenu* menu);
uint64_t runtime_menu_selected_index(const RuntimeMenu* menu);
// The item of an item row; for a sub-folder row null, with its name in name.
const RuntimeMenuItem* runtime_menu_row(const RuntimeMenu* menu, uint64_t index, char* name, size_t size);
bool runtime_menu_row_view(const RuntimeMenu* menu, uint64_t index, RuntimeMenuRowView* view);
void runtime_menu_value_text(const RuntimeMenu* menu, const RuntimeMenuItem* item, char out[96]);
bool runtime_menu_item_value(const RuntimeMenu* menu, const RuntimeMenuItem* item, int32_t* value);
bool runtime_menu_item_enabled(const RuntimeMenu* menu, const RuntimeMenuItem* item);
void runtime_menu_item_text(const RuntimeMenu* menu, const RuntimeMenuItem* item, char* buffer, size_t size);
bool runtime_menu_apply_text(RuntimeMenu* menu, const RuntimeMenuItem* item, const char* text);
// "Video > Advanced"
void runtime_menu_path_text(const RuntimeMenu* menu, char* out, size_t size);
uint64_t runtime_menu_section_item_count(const RuntimeMenu* menu, uint64_t index);
const RuntimeMenuItem* runtime_menu_section_item(const RuntimeMenu* menu, uint64_t index, uint64_t n);

bool runtime_menu_enter_folder(RuntimeMenu* menu, uint64_t row);
bool runtime_menu_folder_up(RuntimeMenu* menu);

// False only for input on a closed menu that does not open it: the caller
// may then give it to the game.
bool runtime_menu_navigate(RuntimeMenu* menu, int32_t code, int pressed, int repeat);
void runtime_menu_adjust(RuntimeMenu* menu, int direction, int accept, int repeat);
void runtime_menu_toast(RuntimeMenu* menu, const char* text);
// True on the second press within the toast's time; else asks (text or
// "Press again to confirm") and returns false.
bool runtime_menu_confirm(RuntimeMenu* menu, const RuntimeMenuItem* item, const char* text);
void runtime_menu_set_notice(RuntimeMenu* menu, const char* title, const char* body);
bool runtime_menu_has_notice(const RuntimeMenu* menu);
void runtime_menu_set_backdrop(RuntimeMenu* menu, float dim, float opacity);
