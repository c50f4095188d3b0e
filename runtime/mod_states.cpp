/*
 * Keeps a fixed table of named save-state callbacks. Entries are added or updated by name and not
 * removed, so an index keeps its meaning once given. Savers can walk the table by index, while
 * loading looks a callback up by name and so does not depend on registration order.
 */
#include "runtime/mod_states.h"

#include <cstring>

namespace {
ModStateEntry entries[mod_state_capacity];
int entry_count;

ModStateEntry* find(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < entry_count; ++i)
        if (std::strcmp(entries[i].name, name) == 0) return &entries[i];
    return nullptr;
}

bool valid_index(int index) { return index >= 0 && index < entry_count; }
}  // namespace

bool mod_state_register(const char* name, ModStateSaveFn save, ModStateLoadFn load) {
    if (!name || !*name || !save || !load) return false;
    const size_t length = std::strlen(name);
    // The name must leave room for its terminating zero, which the cleared entry supplies after
    // the copy.
    if (length >= mod_state_name_field) return false;
    if (ModStateEntry* existing = find(name)) {
        // Registering a name again swaps both callbacks but keeps its index and any validate
        // callback.
        existing->save = save;
        existing->load = load;
        return true;
    }
    // A full table refuses new names only; known ones were handled above.
    if (entry_count == mod_state_capacity) return false;
    ModStateEntry& entry = entries[entry_count++];
    entry = {};
    std::memcpy(entry.name, name, length);
    entry.save = save;
    entry.load = load;
    return true;
}

bool mod_state_set_validate(const char* name, ModStateValidateFn validate) {
    ModStateEntry* entry = find(name);
    // The name must already be registered.
    if (!entry || !validate) return false;
    entry->validate = validate;
    return true;
}

int mod_state_count() { return entry_count; }
const char* mod_state_name(int index) { return valid_index(index) ? entries[index].name : nullptr; }
ModStateSaveFn mod_state_save_fn(int index) { return valid_index(index) ? entries[index].save : nullptr; }
ModStateValidateFn mod_state_validate_fn(int index) { return valid_index(index) ? entries[index].validate : nullptr; }

ModStateLoadFn mod_state_load_fn(const char* name) {
    const ModStateEntry* entry = find(name);
    return entry ? entry->load : nullptr;
}
