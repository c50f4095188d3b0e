// How a menu's flat item table turns into rows: section texts, their
// validity, and the rows of one section at one sub-folder path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime_ui/runtime_menu.h"

// The item's section text: "Settings" when it has none.
const char* menu_item_section(const RuntimeMenuItem& item);
// A leading "/", a "//" anywhere or a trailing "/" hides the item.
bool menu_section_valid(const char* section);

// One row of the open section at its path: an item, or a sub-folder named
// by the text [folder, folder + folder_length).
struct MenuRowRef {
    const RuntimeMenuItem* item;
    const char* folder;
    size_t folder_length;
};

// The prefix of the open section at its path ("Video/Advanced"); false when
// the section index is invalid or the prefix does not fit.
bool menu_open_prefix(const RuntimeMenu& menu, char* out, size_t size);
uint64_t menu_rows_at(const RuntimeMenu& menu, const char* prefix);
bool menu_row_at(const RuntimeMenu& menu, const char* prefix, uint64_t index, MenuRowRef& row);
