// The one form in which a settings table describes a setting to the in-game
// menu: the game module's settings, the NES menu's own rows and the model's
// standard items all use it. The owner keeps its items alive for the life of
// the menu; the menu keeps pointers to them and their texts, never copies.
#pragma once

#include <cstdint>

enum RuntimeMenuItemKind : int32_t {
    RUNTIME_MENU_TOGGLE = 0,
    RUNTIME_MENU_RANGE = 1,
    RUNTIME_MENU_CHOICE = 2,
    RUNTIME_MENU_ACTION = 3,
    RUNTIME_MENU_TEXT = 4,
};

struct RuntimeMenuItem {
    const char* key;      // dotted setting key ("display.fullscreen")
    const char* section;  // "Video" or "Video/Advanced"; null or empty: "Settings"
    const char* label;    // null shows as empty
    const char* help;     // one line for the selected row; null or empty: none
    int32_t kind;         // a RuntimeMenuItemKind
    int32_t min, max, step;
    const char* const* choice_labels;  // null when none
    uint64_t choice_count;
    const int32_t* choice_values;  // null: label i stands for min + i
};

// The value operations of one table of items. Each callback gets the owner's
// user data and the item; a missing is_enabled counts as enabled.
struct RuntimeMenuItemOps {
    void* user_data;
    int (*get)(void* user, const RuntimeMenuItem* item, int32_t* value);  // non-zero: value written
    int (*set)(void* user, const RuntimeMenuItem* item, int32_t value);   // non-zero: value taken
    int (*activate)(void* user, const RuntimeMenuItem* item);             // non-zero: success
    int (*is_enabled)(void* user, const RuntimeMenuItem* item);           // zero greys the row out
};
