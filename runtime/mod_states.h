// The mod-state registry: named states outside the emulated machine (a mod's
// own data, the presentation's background layer) that travel with save
// states as "MOD " sections.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int mod_state_capacity = 32;
constexpr size_t mod_state_name_field = 64;  // names are at most 63 characters

// Writes the state into buffer; a result above capacity fails the save.
using ModStateSaveFn = uint32_t (*)(uint8_t* buffer, uint32_t capacity);
// data is null and size 0 when the image carries no section for the name.
using ModStateLoadFn = bool (*)(const uint8_t* data, uint32_t size);
using ModStateValidateFn = bool (*)(const uint8_t* data, uint32_t size);

struct ModStateEntry {
    char name[mod_state_name_field];
    ModStateSaveFn save;
    ModStateLoadFn load;
    ModStateValidateFn validate;  // optional
};

// An existing name gets the new save and load callbacks and keeps its
// validate callback.
bool mod_state_register(const char* name, ModStateSaveFn save, ModStateLoadFn load);
bool mod_state_set_validate(const char* name, ModStateValidateFn validate);
int mod_state_count();
// Null outside 0..count-1.
const char* mod_state_name(int index);
ModStateSaveFn mod_state_save_fn(int index);
ModStateValidateFn mod_state_validate_fn(int index);
ModStateLoadFn mod_state_load_fn(const char* name);
