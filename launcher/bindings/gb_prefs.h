// The Game Boy profiles' keyboard lines of runtime_prefs.ini, a file the
// Game Boy runtime owns: two keys for each of the eight buttons, one key
// driving at most one slot, the sixteen lines rewritten in place.
#pragma once

#include <cstdint>

constexpr int gb_prefs_buttons = 8;  // up down left right a b start select
constexpr int gb_prefs_slots = 2;

void gb_prefs_read(const char* path);
bool gb_prefs_write(const char* path);
void gb_prefs_load(const char* path);
int32_t gb_prefs_get_key(const char* path, int button, int slot);
int32_t gb_prefs_get_primary_key(const char* path, int button);
// False, and nothing changed, for a code the file cannot hold (a mouse
// button or anything outside the scancodes) or a button or slot out of range.
bool gb_prefs_set_key(const char* path, int button, int slot, int32_t code);
bool gb_prefs_set_primary_key(const char* path, int button, int32_t code);
void gb_prefs_reset(const char* path);
