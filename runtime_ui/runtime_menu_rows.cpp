/*
 * Derives the menu's rows from the flat item table on demand, so no row list is stored that could
 * go stale. menu_open_prefix joins the open section and folder path into the prefix that
 * menu_rows_at and menu_row_at take. Both use the same walk, so counts and indices agree as long
 * as the prefix and the items' section texts stay the same. The walk sorts items into item rows,
 * folder rows and no row, and merges items that lead into the same sub-folder.
 */
#include "runtime_ui/runtime_menu_rows.h"

#include <cstdio>
#include <cstring>

namespace {

// The row an item gives at this prefix: an item row, a sub-folder row (its
// next component), or none (another section, or deeper than one level is
// still one folder row).
enum class RowKind { none, item, folder };

// At prefix "Video", the section "Video" is an item row and "Video/Advanced/Color" gives the
// folder "Advanced". The folder points into the item's section text and has no terminator of its
// own, so its length must travel with it; both outputs are written only for a folder.
RowKind row_kind(const RuntimeMenuItem& item, const char* prefix, size_t prefix_length, const char** folder,
                 size_t* folder_length) {
    const char* section = menu_item_section(item);
    if (!menu_section_valid(section)) return RowKind::none;
    if (std::strncmp(section, prefix, prefix_length) != 0) return RowKind::none;
    const char* rest = section + prefix_length;
    if (*rest == '\0') return RowKind::item;
    if (*rest != '/') return RowKind::none;  // "Videos" is not under "Video"
    *folder = rest + 1;
    const char* end = std::strchr(*folder, '/');
    *folder_length = end ? size_t(end - *folder) : std::strlen(*folder);
    return RowKind::folder;
}

// Visits the rows in item order; a folder row stands where the first item
// leading into it stands. Stops when visit returns true.
template <class Visit>
void for_each_row(const RuntimeMenu& menu, const char* prefix, Visit visit) {
    const size_t prefix_length = std::strlen(prefix);
    const RuntimeMenuItem* items = menu.config.items;
    for (uint64_t i = 0; i < menu.config.item_count; ++i) {
        const char* folder = nullptr;
        size_t folder_length = 0;
        const RowKind kind = row_kind(items[i], prefix, prefix_length, &folder, &folder_length);
        if (kind == RowKind::none) continue;
        if (kind == RowKind::item) {
            if (visit(MenuRowRef{&items[i], nullptr, 0})) return;
            continue;
        }
        bool seen = false;
        // A folder was already shown if an earlier item leads into it. Comparing lengths before
        // memcmp keeps "Adv" apart from "Advanced" and the read inside both names.
        for (uint64_t j = 0; j < i && !seen; ++j) {
            const char* other = nullptr;
            size_t other_length = 0;
            seen = row_kind(items[j], prefix, prefix_length, &other, &other_length) == RowKind::folder &&
                   other_length == folder_length && std::memcmp(other, folder, folder_length) == 0;
        }
        if (!seen && visit(MenuRowRef{nullptr, folder, folder_length})) return;
    }
}

}  // namespace

const char* menu_item_section(const RuntimeMenuItem& item) {
    return item.section && *item.section ? item.section : "Settings";
}

bool menu_section_valid(const char* section) {
    const size_t length = std::strlen(section);
    return length > 0 && section[0] != '/' && section[length - 1] != '/' && !std::strstr(section, "//");
}

bool menu_open_prefix(const RuntimeMenu& menu, char* out, size_t size) {
    if (menu.section_index >= menu.section_count) return false;
    const char* name = menu.sections[menu.section_index];
    const int written = menu.path[0] ? std::snprintf(out, size, "%s/%s", name, menu.path)
                                     : std::snprintf(out, size, "%s", name);
    return written >= 0 && size_t(written) < size;
}

uint64_t menu_rows_at(const RuntimeMenu& menu, const char* prefix) {
    uint64_t count = 0;
    for_each_row(menu, prefix, [&](const MenuRowRef&) {
        ++count;
        return false;
    });
    return count;
}

bool menu_row_at(const RuntimeMenu& menu, const char* prefix, uint64_t index, MenuRowRef& row) {
    uint64_t n = 0;
    bool found = false;
    for_each_row(menu, prefix, [&](const MenuRowRef& candidate) {
        // n counts rows, not items; an index past the last row leaves row untouched.
        if (n++ != index) return false;
        row = candidate;
        found = true;
        return true;
    });
    return found;
}
