/*
 * Keeps the menu's state without drawing anything: the list of sections, the open section and
 * folder, the cursor, the toast and a pending confirmation. Setting values stay with the host and
 * are read and written through the callbacks in config. Input arrives through
 * runtime_menu_navigate or straight through runtime_menu_adjust, which changes the row under the
 * cursor and reports success with a toast. Rows are worked out on demand from the item array, the
 * section and the folder path, so a row index is valid only until one of those changes. Toast
 * ticks are set here but counted down by the caller.
 */
#include "runtime_ui/runtime_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime_ui/runtime_menu_rows.h"

namespace {

constexpr float default_dim = 150.0f / 255.0f;
constexpr size_t prefix_capacity = 512;

// Null becomes an empty string, and text that is too long is cut but still terminated.
void copy_text(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

// A missing key counts as empty, so two items without keys compare equal.
bool same_key(const RuntimeMenuItem* a, const RuntimeMenuItem* b) {
    return std::strcmp(a->key ? a->key : "", b->key ? b->key : "") == 0;
}

void set_toast(RuntimeMenu* menu, const char* text, uint32_t ticks) {
    copy_text(menu->toast_text, sizeof menu->toast_text, text);
    // Empty or null text takes the toast down instead of showing a blank one.
    menu->toast_ticks = menu->toast_text[0] ? ticks : 0;
    // Dropping the part tick left by the previous toast gives the new one its full time.
    menu->toast_fraction = 0.0f;
}

void notify_open(RuntimeMenu* menu, int open) {
    if (menu->config.on_open) menu->config.on_open(menu->config.ops.user_data, open);
}

// section_index is kept, so the list comes back with the section last used still highlighted.
void reset_to_list(RuntimeMenu* menu) {
    menu->in_section = 0;
    menu->cursor = 0;
    menu->path[0] = '\0';
    menu->depth = 0;
}

void end_after_change(RuntimeMenu* menu, const char* toast) {
    set_toast(menu, toast, runtime_menu_short_toast_ticks);
    // The toast just replaced may have been a confirmation prompt. Without its text on screen, the
    // next press must not count as the answer.
    menu->pending_confirm = nullptr;
}

bool row_usable(const RuntimeMenu* menu, uint64_t index) {
    // Only the returned item matters here, so a folder name cut to one character does no harm.
    char name[2];
    const RuntimeMenuItem* item = runtime_menu_row(menu, index, name, sizeof name);
    // A null item is a folder, which can always be stepped onto.
    return !item || runtime_menu_item_enabled(menu, item);
}

// Without the skip flag the cursor goes to row 0. It also ends there when no row is usable.
void cursor_to_first_usable(RuntimeMenu* menu) {
    menu->cursor = 0;
    if (menu->section_index >= menu->section_count || !(menu->config.flags & runtime_menu_skip_disabled)) return;
    const uint64_t rows = runtime_menu_section_row_count(menu);
    for (uint64_t i = 0; i < rows; ++i) {
        if (row_usable(menu, i)) {
            menu->cursor = i;
            return;
        }
    }
}

void step_cursor(RuntimeMenu* menu, int direction) {
    if (!menu->in_section) {
        if (menu->section_count == 0) {
            menu->section_index = 0;
            return;
        }
        // The count is added first so that a step of -1, which is a huge number once unsigned,
        // wraps back to the right value: section 0 of 5 going up gives (0 + 5 - 1) % 5 = 4.
        menu->section_index = (menu->section_index + menu->section_count + uint64_t(direction)) % menu->section_count;
        return;
    }
    if (menu->section_index >= menu->section_count) return;
    const uint64_t rows = runtime_menu_section_row_count(menu);
    if (rows == 0) return;
    uint64_t next = menu->cursor;
    const bool skip = menu->config.flags & runtime_menu_skip_disabled;
    // At most one full round, which ends on the starting row. If no row is usable, the loop runs
    // out and the cursor stays where it was.
    for (uint64_t tries = 0; tries < rows; ++tries) {
        next = (next + rows + uint64_t(direction)) % rows;
        if (!skip || row_usable(menu, next)) {
            menu->cursor = next;
            return;
        }
    }
}

void close_menu(RuntimeMenu* menu) {
    menu->editing_text = 0;
    // A waiting confirmation goes together with its prompt, so reopening the menu cannot run the
    // action on a single press. Other toasts are left to run out. This happens even when the menu
    // is already closed.
    if (menu->pending_confirm) {
        menu->pending_confirm = nullptr;
        menu->toast_ticks = 0;
        menu->toast_fraction = 0.0f;
        menu->toast_text[0] = '\0';
    }
    if (!menu->open) return;
    // Cleared before the host is told, so a callback that closes the menu again returns at the
    // check above instead of recursing.
    menu->open = 0;
    menu->in_section = 0;
    menu->path[0] = '\0';
    menu->depth = 0;
    notify_open(menu, 0);
}

// confirm_texts runs parallel to config.items, so an item's position in that array picks its text.
// Items from outside the array get no prompt.
const char* confirm_text_of(const RuntimeMenu* menu, const RuntimeMenuItem* item) {
    if (!menu->confirm_texts || item < menu->config.items || item >= menu->config.items + menu->config.item_count)
        return nullptr;
    return menu->confirm_texts[item - menu->config.items];
}

void run_action(RuntimeMenu* menu, const RuntimeMenuItem* item) {
    const char* confirm = confirm_text_of(menu, item);
    if (confirm) {
        // The first press shows the prompt and remembers the item. A second press runs the action
        // only for the same key and while the prompt is still up; otherwise the prompt starts
        // afresh.
        if (!(menu->pending_confirm && same_key(menu->pending_confirm, item) && menu->toast_ticks > 0)) {
            set_toast(menu, confirm, runtime_menu_toast_ticks);
            menu->pending_confirm = item;
            return;
        }
        menu->pending_confirm = nullptr;
    }
    // When activate returns zero, no "Done" appears and the current toast is left alone.
    if (menu->config.ops.activate(menu->config.ops.user_data, item)) end_after_change(menu, "Done");
}

int32_t next_choice(const RuntimeMenuItem* item, int32_t value, int direction) {
    // Without a count, the number of choices comes from the range. The sums are 64-bit, so a range
    // from a large negative min to a large max does not overflow.
    const int64_t n = item->choice_count ? int64_t(item->choice_count) : int64_t(item->max) - item->min + 1;
    // Guards the modulo operations below against a zero or negative divisor.
    if (n < 1) return value;
    if (item->choice_values) {
        // A value that is not in the table is treated as the first entry, so a step right goes to
        // the second.
        int64_t i = 0;
        for (int64_t k = 0; k < n; ++k) {
            if (item->choice_values[k] == value) {
                i = k;
                break;
            }
        }
        // Wraps at both ends: with 3 choices, left from index 0 gives (0 - 1 + 3) % 3 = 2.
        return item->choice_values[(i + (direction < 0 ? -1 : 1) + n) % n];
    }
    const int64_t offset = int64_t(value) - item->min + (direction < 0 ? -1 : 1);
    // With min 1 and 3 choices, right from 3 has offset 3 and wraps to 1. The second modulo lifts
    // a negative remainder, so a stored value below min also lands in range: left from -5 has
    // offset -7, which becomes 2 and gives 3.
    return int32_t(item->min + ((n + offset) % n + n) % n);
}

// Ranges stop at their ends instead of wrapping: 95 with step 10 and max 100 becomes 100. A step
// below 1 counts as 1, and the 64-bit sum cannot overflow before it is limited.
int32_t next_range(const RuntimeMenuItem* item, int32_t value, int direction) {
    const int64_t step = item->step < 1 ? 1 : item->step;
    int64_t next = int64_t(value) + (direction < 0 ? -step : step);
    if (next > item->max) next = item->max;
    if (next < item->min) next = item->min;
    return int32_t(next);
}

// Asks the host for the current value on each change, so the step starts from what is really set
// and not from a copy in the menu.
void change_value(RuntimeMenu* menu, const RuntimeMenuItem* item, int direction, int repeat) {
    const RuntimeMenuItemOps& ops = menu->config.ops;
    int32_t value = 0;
    if (!ops.set || !ops.get || !ops.get(ops.user_data, item, &value)) return;
    int32_t next;
    switch (item->kind) {
    case RUNTIME_MENU_TOGGLE:
        // A held key would otherwise flip the toggle back and forth. Choices and ranges do follow
        // key repeat.
        if (repeat) return;
        next = value == 0 ? 1 : 0;
        break;
    case RUNTIME_MENU_CHOICE: next = next_choice(item, value, direction); break;
    default: next = next_range(item, value, direction); break;
    }
    // At the end of a range the value stays the same, so nothing is written and no "Saved"
    // appears. A refused write ends here too, which means changed is called only after a
    // successful one.
    if (next == value || !ops.set(ops.user_data, item, next)) return;
    end_after_change(menu, "Saved");
    if (menu->config.changed) menu->config.changed(ops.user_data);
}

bool add_section(RuntimeMenu* menu, const char* section) {
    // The part before the first slash is the section and the rest is a folder path:
    // "Video/Colours" belongs to "Video".
    const size_t length = std::strcspn(section, "/");
    // Comparing the length as well keeps "Video" apart from "Video 2". A section already listed
    // counts as success, and false is left for a failed allocation.
    for (uint64_t i = 0; i < menu->section_count; ++i)
        if (std::strlen(menu->sections[i]) == length && std::strncmp(menu->sections[i], section, length) == 0)
            return true;
    char* name = static_cast<char*>(std::malloc(length + 1));
    if (!name) return false;
    std::memcpy(name, section, length);
    name[length] = '\0';
    menu->sections[menu->section_count++] = name;
    return true;
}

}  // namespace

RuntimeMenu* runtime_menu_create(const RuntimeMenuConfig* config) {
    if (!config || !config->items || config->item_count == 0) return nullptr;
    // Zeroed memory already describes a closed menu with an empty path, no toast and no owned
    // arrays.
    auto* menu = static_cast<RuntimeMenu*>(std::calloc(1, sizeof(RuntimeMenu)));
    if (!menu) return nullptr;
    // Copies the structure but not what its pointers refer to, so the items and strings must
    // outlive the menu.
    menu->config = *config;
    // Each item adds at most one section, so one slot per item is enough and add_section needs no
    // bounds check.
    menu->sections = static_cast<char**>(std::calloc(config->item_count, sizeof(char*)));
    if (!menu->sections) {
        std::free(menu);
        return nullptr;
    }
    for (uint64_t i = 0; i < config->item_count; ++i) {
        const char* section = menu_item_section(config->items[i]);
        // An item whose section is not valid is passed over without failing the whole menu.
        if (menu_section_valid(section) && !add_section(menu, section)) {
            // section_count covers only names that were stored, so a half-built menu can be freed
            // in the normal way.
            runtime_menu_free(menu);
            return nullptr;
        }
    }
    menu->dim = default_dim;
    menu->opacity = 1.0f;
    return menu;
}

void runtime_menu_free(RuntimeMenu* menu) {
    if (!menu) return;
    // The host hears of the closing while the menu's memory still exists, so each opening it was
    // told about is paired with a closing.
    if (menu->open) notify_open(menu, 0);
    for (uint64_t i = 0; i < menu->section_count; ++i) std::free(menu->sections[i]);
    std::free(menu->sections);
    // These arrays stay null unless something was assigned to them, and free accepts null.
    std::free(menu->owned_items);
    std::free(menu->owned_view_labels);
    std::free(menu->owned_view_values);
    std::free(menu->confirm_texts);
    std::free(menu);
}

bool runtime_menu_is_open(const RuntimeMenu* menu) { return menu && menu->open; }

void runtime_menu_open(RuntimeMenu* menu) {
    if (!menu) return;
    // Runs for an open menu too: opening it again returns to the section list but does not notify
    // the host a second time.
    reset_to_list(menu);
    if (menu->open) return;
    menu->open = 1;
    notify_open(menu, 1);
}

void runtime_menu_close(RuntimeMenu* menu) {
    if (menu) close_menu(menu);
}

bool runtime_menu_open_section(RuntimeMenu* menu, const char* name) {
    if (!menu || !name) return false;
    for (uint64_t i = 0; i < menu->section_count; ++i) {
        if (std::strcmp(menu->sections[i], name) != 0) continue;
        // Must come before entering the section, because opening resets to the section list.
        runtime_menu_open(menu);
        runtime_menu_enter_section(menu, i);
        return true;
    }
    return false;
}

void runtime_menu_enter_section(RuntimeMenu* menu, uint64_t index) {
    if (!menu || index >= menu->section_count) return;
    menu->section_index = index;
    menu->in_section = 1;
    menu->path[0] = '\0';
    menu->depth = 0;
    cursor_to_first_usable(menu);
}

void runtime_menu_to_top(RuntimeMenu* menu) {
    if (menu) reset_to_list(menu);
}

bool runtime_menu_is_editing_text(const RuntimeMenu* menu) { return menu && menu->open && menu->editing_text; }

uint64_t runtime_menu_row_count(const RuntimeMenu* menu) {
    if (!menu) return 0;
    // Counts what the cursor moves over at present: rows inside a section, sections outside it.
    return menu->in_section ? runtime_menu_section_row_count(menu) : menu->section_count;
}

uint64_t runtime_menu_section_row_count(const RuntimeMenu* menu) {
    char prefix[prefix_capacity];
    if (!menu || !menu_open_prefix(*menu, prefix, sizeof prefix)) return 0;
    return menu_rows_at(*menu, prefix);
}

uint64_t runtime_menu_selected_index(const RuntimeMenu* menu) {
    if (!menu) return 0;
    return menu->in_section ? menu->cursor : menu->section_index;
}

// Gives three answers: an item; null with a name for a folder; null with an empty name when there
// is no such row. runtime_menu_enter_folder relies on the empty name to tell the last two apart.
const RuntimeMenuItem* runtime_menu_row(const RuntimeMenu* menu, uint64_t index, char* name, size_t size) {
    if (name && size) name[0] = '\0';
    char prefix[prefix_capacity];
    MenuRowRef row;
    if (!menu || !menu_open_prefix(*menu, prefix, sizeof prefix) || !menu_row_at(*menu, prefix, index, row))
        return nullptr;
    if (row.item) return row.item;
    // The folder's length is given separately, so the copy is limited to it and does not run on
    // into the rest of the path.
    if (name && size) std::snprintf(name, size, "%.*s", int(row.folder_length), row.folder);
    return nullptr;
}

bool runtime_menu_row_view(const RuntimeMenu* menu, uint64_t index, RuntimeMenuRowView* view) {
    if (!menu || !view || index >= runtime_menu_row_count(menu)) return false;
    *view = {};
    view->enabled = 1;
    if (!menu->in_section) {
        copy_text(view->label, sizeof view->label, menu->sections[index]);
        return true;
    }
    // For a folder this call writes the label itself, and the view keeps a null item and stays
    // enabled.
    const RuntimeMenuItem* item = runtime_menu_row(menu, index, view->label, sizeof view->label);
    if (!item) return true;
    view->item = item;
    copy_text(view->label, sizeof view->label, item->label);
    view->enabled = runtime_menu_item_enabled(menu, item) ? 1 : 0;
    if (item->kind == RUNTIME_MENU_TEXT) runtime_menu_item_text(menu, item, view->value, sizeof view->value);
    else runtime_menu_value_text(menu, item, view->value);
    return true;
}

// Returns ">" for an action and "?" for a value that cannot be read or has no label. The buffer
// must hold 96 bytes, as that size is used for each write.
void runtime_menu_value_text(const RuntimeMenu* menu, const RuntimeMenuItem* item, char out[96]) {
    out[0] = '\0';
    if (!menu || !item) return;
    if (item->kind == RUNTIME_MENU_ACTION) {
        copy_text(out, 96, ">");
        return;
    }
    int32_t value = 0;
    if (!runtime_menu_item_value(menu, item, &value)) {
        copy_text(out, 96, "?");
        return;
    }
    if (item->kind == RUNTIME_MENU_TOGGLE) {
        copy_text(out, 96, value ? "On" : "Off");
        return;
    }
    if (item->kind == RUNTIME_MENU_CHOICE && item->choice_labels) {
        const char* label = nullptr;
        if (item->choice_values) {
            // choice_values and choice_labels run parallel; the search ends at the first matching
            // value that has a label.
            for (uint64_t i = 0; i < item->choice_count && !label; ++i)
                if (item->choice_values[i] == value) label = item->choice_labels[i];
        } else if (value >= item->min && uint64_t(int64_t(value) - item->min) < item->choice_count) {
            // Without a value table, the label is found by distance from min: with min 1, value 3
            // takes label 2. A value outside the table leaves label null and shows "?".
            label = item->choice_labels[value - item->min];
        }
        copy_text(out, 96, label ? label : "?");
        return;
    }
    std::snprintf(out, 96, "%d", value);
}

bool runtime_menu_item_value(const RuntimeMenu* menu, const RuntimeMenuItem* item, int32_t* value) {
    if (!menu || !item || !value || !menu->config.ops.get) return false;
    return menu->config.ops.get(menu->config.ops.user_data, item, value) != 0;
}

bool runtime_menu_item_enabled(const RuntimeMenu* menu, const RuntimeMenuItem* item) {
    // With no is_enabled callback, each item counts as enabled.
    if (!menu || !item || !menu->config.ops.is_enabled) return true;
    return menu->config.ops.is_enabled(menu->config.ops.user_data, item) != 0;
}

void runtime_menu_item_text(const RuntimeMenu* menu, const RuntimeMenuItem* item, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    if (!menu || !menu->config.get_text) return;
    // Whatever a failed callback left in the buffer is discarded. The last byte is then forced to
    // zero in case the host filled the buffer completely.
    if (!menu->config.get_text(menu->config.ops.user_data, item, buffer, size)) buffer[0] = '\0';
    buffer[size - 1] = '\0';
}

bool runtime_menu_apply_text(RuntimeMenu* menu, const RuntimeMenuItem* item, const char* text) {
    if (!menu || !menu->config.set_text) return false;
    // The host receives the menu as well, so it can put up a toast of its own. That toast remains
    // only if it refuses the text, since success replaces it with "Saved".
    if (!menu->config.set_text(menu->config.ops.user_data, item, text, menu)) return false;
    end_after_change(menu, "Saved");
    if (menu->config.changed) menu->config.changed(menu->config.ops.user_data);
    return true;
}

// Section "Video" with path "Colours/Text" becomes "Video > Colours > Text". A path that does not
// fit is cut at the end.
void runtime_menu_path_text(const RuntimeMenu* menu, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!menu || menu->section_index >= menu->section_count) return;
    size_t at = 0;
    // Stops as soon as fewer than five bytes remain, so a cut never leaves
    // half a " > " behind.
    auto append = [&](const char* text) {
        for (; *text; ++text) {
            if (size - at < 5) return false;
            out[at++] = *text;
        }
        return true;
    };
    bool room = append(menu->sections[menu->section_index]);
    if (room && menu->path[0]) room = append(" > ");
    for (const char* p = menu->path; room && *p; ++p) {
        const char one[2] = {*p, '\0'};
        room = append(*p == '/' ? " > " : one);
    }
    // There is always room for this byte, because nothing is appended once fewer than five remain.
    out[at] = '\0';
}

// Compares the item's whole section string, so items placed in a folder of the section are not
// counted.
uint64_t runtime_menu_section_item_count(const RuntimeMenu* menu, uint64_t index) {
    uint64_t count = 0;
    if (!menu || index >= menu->section_count) return 0;
    for (uint64_t i = 0; i < menu->config.item_count; ++i)
        if (std::strcmp(menu_item_section(menu->config.items[i]), menu->sections[index]) == 0) ++count;
    return count;
}

const RuntimeMenuItem* runtime_menu_section_item(const RuntimeMenu* menu, uint64_t index, uint64_t n) {
    if (!menu || index >= menu->section_count) return nullptr;
    for (uint64_t i = 0; i < menu->config.item_count; ++i) {
        if (std::strcmp(menu_item_section(menu->config.items[i]), menu->sections[index]) != 0) continue;
        // n counts down over the matching items, so 0 asks for the first. The match is the same as
        // in runtime_menu_section_item_count.
        if (n-- == 0) return &menu->config.items[i];
    }
    return nullptr;
}

bool runtime_menu_enter_folder(RuntimeMenu* menu, uint64_t row) {
    // Each level stores one cursor in cursor_stack, so the depth limit also protects that array.
    if (!menu || menu->depth >= runtime_menu_max_depth) return false;
    char name[runtime_menu_path_capacity];
    // Refuses setting rows, which return an item, and rows past the end, which leave the name
    // empty.
    if (runtime_menu_row(menu, row, name, sizeof name) || !name[0]) return false;
    // Built in a separate buffer, so a path that turns out too long leaves the menu where it was.
    char path[runtime_menu_path_capacity];
    const int written = menu->path[0] ? std::snprintf(path, sizeof path, "%s/%s", menu->path, name)
                                      : std::snprintf(path, sizeof path, "%s", name);
    if (written < 0 || size_t(written) >= sizeof path) return false;
    // Remembers the folder's row so that runtime_menu_folder_up can put the cursor back on it.
    menu->cursor_stack[menu->depth++] = row;
    std::memcpy(menu->path, path, size_t(written) + 1);
    cursor_to_first_usable(menu);
    return true;
}

// Removes the last part of the path: "a/b" becomes "a", and "a" becomes empty. False means the
// section's top level was already reached, which callers use to go back to the list.
bool runtime_menu_folder_up(RuntimeMenu* menu) {
    if (!menu || !menu->path[0]) return false;
    char* slash = std::strrchr(menu->path, '/');
    if (slash) *slash = '\0';
    else menu->path[0] = '\0';
    if (menu->depth > 0) menu->cursor = menu->cursor_stack[--menu->depth];
    else menu->cursor = 0;
    return true;
}

// Returns true when the menu has taken the input. A closed menu takes only a fresh press of the
// menu key; an open one takes everything, including releases and unknown codes.
bool runtime_menu_navigate(RuntimeMenu* menu, int32_t code, int pressed, int repeat) {
    if (!menu) return false;
    if (!menu->open) {
        if (code != RUNTIME_MENU_NAV_MENU || !pressed || repeat) return false;
        runtime_menu_open(menu);
        return true;
    }
    if (!pressed || code < 0 || code > RUNTIME_MENU_NAV_ACCEPT) return true;
    switch (code) {
    case RUNTIME_MENU_NAV_MENU:
        if (!repeat) close_menu(menu);
        break;
    case RUNTIME_MENU_NAV_BACK:
        // Each press goes back one level: folder, section, section list, closed. Ignoring repeats
        // stops a held key from running through all of them.
        if (repeat) break;
        if (!menu->in_section) close_menu(menu);
        else if (menu->path[0]) runtime_menu_folder_up(menu);
        else reset_to_list(menu);
        break;
    case RUNTIME_MENU_NAV_UP: step_cursor(menu, -1); break;
    case RUNTIME_MENU_NAV_DOWN: step_cursor(menu, +1); break;
    case RUNTIME_MENU_NAV_LEFT:
    case RUNTIME_MENU_NAV_RIGHT:
        // Passes accept as 0, so left and right change values but do not open folders, run actions
        // or start text editing.
        if (menu->in_section) runtime_menu_adjust(menu, code == RUNTIME_MENU_NAV_LEFT ? -1 : 1, 0, repeat);
        break;
    case RUNTIME_MENU_NAV_ACCEPT:
        // Accept counts as a step forward, so it also advances a choice or raises a range.
        if (menu->in_section) runtime_menu_adjust(menu, 1, 1, repeat);
        else if (!repeat) runtime_menu_enter_section(menu, menu->section_index);
        break;
    default: break;
    }
    return true;
}

// Acts on the cursor's row, so mouse code must move the cursor first. Rows past the end and
// disabled items are ignored.
void runtime_menu_adjust(RuntimeMenu* menu, int direction, int accept, int repeat) {
    if (!menu || menu->section_index >= menu->section_count) return;
    if (menu->cursor >= runtime_menu_section_row_count(menu)) return;
    char name[2];
    const RuntimeMenuItem* item = runtime_menu_row(menu, menu->cursor, name, sizeof name);
    if (!item) {
        // The two-byte name above is too short to use, so runtime_menu_enter_folder looks the
        // folder up again by its row.
        if (accept && !repeat) runtime_menu_enter_folder(menu, menu->cursor);
        return;
    }
    if (!runtime_menu_item_enabled(menu, item)) return;
    switch (item->kind) {
    case RUNTIME_MENU_ACTION:
        if (accept && !repeat && menu->config.ops.activate) run_action(menu, item);
        return;
    case RUNTIME_MENU_TEXT:
        if (!accept || repeat) return;
        // Editing starts from the current text. The view then shows the field and, on Enter,
        // passes the result to runtime_menu_apply_text.
        runtime_menu_item_text(menu, item, menu->edit_buffer, sizeof menu->edit_buffer);
        menu->editing_text = 1;
        return;
    default: change_value(menu, item, direction, repeat); return;
    }
}

void runtime_menu_toast(RuntimeMenu* menu, const char* text) {
    if (!menu) return;
    // The new text may replace a confirmation prompt, so the waiting confirmation is cancelled
    // with it.
    menu->pending_confirm = nullptr;
    set_toast(menu, text, runtime_menu_toast_ticks);
}

// Lets host code ask for a second press itself. The first call shows the prompt and returns false;
// a call for the same key before the toast runs out returns true and disarms, so a later use has
// to ask again.
bool runtime_menu_confirm(RuntimeMenu* menu, const RuntimeMenuItem* item, const char* text) {
    if (!menu || !item) return false;
    if (menu->pending_confirm && menu->toast_ticks > 0 && same_key(menu->pending_confirm, item)) {
        menu->pending_confirm = nullptr;
        return true;
    }
    set_toast(menu, text ? text : "Press again to confirm", runtime_menu_toast_ticks);
    menu->pending_confirm = item;
    return false;
}

// A notice has no timer: it stays until both texts are set to null or empty.
void runtime_menu_set_notice(RuntimeMenu* menu, const char* title, const char* body) {
    if (!menu) return;
    copy_text(menu->notice_title, sizeof menu->notice_title, title);
    copy_text(menu->notice_body, sizeof menu->notice_body, body);
}

bool runtime_menu_has_notice(const RuntimeMenu* menu) {
    return menu && (menu->notice_title[0] || menu->notice_body[0]);
}

void runtime_menu_set_backdrop(RuntimeMenu* menu, float dim, float opacity) {
    if (!menu) return;
    // Both values end up between 0 and 1, so the view can turn them into alpha: 1.4 becomes 1 and
    // -0.2 becomes 0.
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
    menu->dim = clamp01(dim);
    menu->opacity = clamp01(opacity);
}
