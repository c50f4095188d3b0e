// The twenty window hotkeys and the PlayStation shortcut keys in the
// [KeyMap] section of the host's configuration file.
#pragma once

#include <cstdint>

struct LauncherModel;

constexpr int keymap_hotkey_count = 20;

// The [KeyMap] key of hotkey 0..19, "" past the end.
const char* keymap_hotkey_key(int index);
// Writes "Ctrl+Alt+Shift+<key name>" (or "None" for keycode 0) and sets the
// hotkey's label.
void binds_set_hotkey(LauncherModel* model, int index, int32_t keycode, uint32_t modifiers);
// PlayStation only: shortcut 0..3's scancode name into [KeyMap] and the
// settings record.
void binds_set_shortcut_key(LauncherModel* model, int index, int32_t scancode);
// The hotkey labels and PlayStation shortcut codes from [KeyMap], over the
// defaults (the last step of binds_load).
void binds_read_keymap(LauncherModel* model);
