/*
 * Keeps the model's hotkey labels and PSX shortcut keys in step with the [KeyMap] section of the
 * config file. Reading first fills in the defaults and then lets the file's entries replace them;
 * setting writes one entry to the file and then updates the model. Hotkeys are held as display
 * text, shortcuts as SDL scancodes, although some lines of the section serve both.
 */
#include "launcher/bindings/keymap_hotkeys.h"

#include "launcher/bindings/binds_paths.h"
#include "launcher/bindings/ini_set_value.h"
#include "launcher/bindings/ini_text.h"
#include "launcher/model/launcher_model.h"

#include <SDL.h>
#include <string>
#include <vector>

namespace {

// key is the entry's name in the file. default_text is the label used when the file has no such
// entry; an empty one is shown as unbound.
struct KeyMapHotkey {
    const char* key;
    const char* default_text;
};

// The position is the hotkey's index, used for hotkey_labels and for the bits of the page's
// visibility mask, so an entry put in the middle would shift both.
constexpr KeyMapHotkey hotkeys[keymap_hotkey_count] = {
    {"Fullscreen", "Alt+Return"}, {"Reset", "Ctrl+R"},       {"Pause", "Shift+P"},      {"PauseDimmed", "P"},
    {"Turbo", "Tab"},             {"WindowBigger", ""},      {"WindowSmaller", ""},     {"VolumeUp", "Keypad +"},
    {"VolumeDown", "Keypad -"},   {"DisplayPerf", "F"},      {"ToggleRenderer", "R"},   {"SolarBrighter", ""},
    {"SolarDimmer", ""},          {"SolarLive", ""},         {"Rewind", "F8"},          {"SaveStateMenu", "F7"},
    {"OpenLauncher", "Ctrl+L"},   {"TurboToggle", "F9"},     {"QuickSave", "F5"},       {"QuickLoad", "Shift+F5"},
};

// The PlayStation shortcuts 0..3 share these [KeyMap] lines with hotkeys
// 14, 15, 4 and 17.
constexpr const char* shortcut_keys[4] = {"Rewind", "SaveStateMenu", "Turbo", "TurboToggle"};
constexpr int32_t shortcut_defaults[4] = {65, 64, 43, 66};  // F8, F7, Tab, F9

// Bounds the shortcut index to the four-entry tables above: a count of 8 gives 4 and a negative
// count gives 0.
int shortcut_limit(const LauncherModel* model) {
    int count = model->assist_count < 4 ? model->assist_count : 4;
    return count < 0 ? 0 : count;
}

void set_label(LauncherModel* model, int index, std::string_view text) {
    ini_copy(model->hotkey_labels[index], sizeof model->hotkey_labels[index], text);
}

}  // namespace

const char* keymap_hotkey_key(int index) {
    return index >= 0 && index < keymap_hotkey_count ? hotkeys[index].key : "";
}

void binds_set_hotkey(LauncherModel* model, int index, int32_t keycode, uint32_t modifiers) {
    if (!model || index < 0 || index >= keymap_hotkey_count) return;
    // Stays "None" when the keycode is 0 or SDL has no name for it, in which case the modifiers
    // are dropped too. Otherwise they come in a fixed order: Ctrl and Shift with the R key give
    // "Ctrl+Shift+R".
    std::string value = "None";
    const char* name = keycode ? SDL_GetKeyName(keycode) : nullptr;
    if (name && *name) {
        value.clear();
        if (modifiers & KMOD_CTRL) value += "Ctrl+";
        if (modifiers & KMOD_ALT) value += "Alt+";
        if (modifiers & KMOD_SHIFT) value += "Shift+";
        value += name;
        if (value.size() > 63) value.resize(63);
    }
    binds_ini_set_value(binds_config_file(), "KeyMap", hotkeys[index].key, value.c_str());
    // The file says "None" where the label says "(unbound)"; binds_read_keymap accepts both
    // spellings, and an empty value as well.
    set_label(model, index, value == "None" ? "(unbound)" : value);
}

void binds_set_shortcut_key(LauncherModel* model, int index, int32_t scancode) {
    if (!model || !binds_console_is(model, "psx") || index < 0 || index >= shortcut_limit(model)) return;
    const char* name =
        scancode > 0 && scancode < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)) : "";
    // An invalid or nameless scancode is written as "None", while the model keeps the number it
    // was given.
    binds_ini_set_value(binds_config_file(), "KeyMap", shortcut_keys[index], name && *name ? name : "None");
    model->settings.assist_key_binds[index] = scancode;
}

void binds_read_keymap(LauncherModel* model) {
    if (!model) return;
    // Defaults come first because the file may be missing or name only some of the hotkeys;
    // whatever it leaves out keeps these.
    for (int i = 0; i < keymap_hotkey_count; ++i) set_label(model, i, hotkeys[i].default_text);
    bool psx = binds_console_is(model, "psx");
    if (psx)
        for (int s = 0; s < shortcut_limit(model); ++s)
            model->settings.assist_key_binds[s] = model->assist_default_keys[s] = shortcut_defaults[s];
    std::vector<std::string> lines;
    if (!ini_read_lines(binds_config_file(), lines)) return;
    ini_for_each_entry(lines, "KeyMap", [&](std::string_view key, std::string_view entry) {
        std::string_view value = ini_value_before_comment(entry);
        for (int i = 0; i < keymap_hotkey_count; ++i) {
            if (!ini_equals_nocase(key, hotkeys[i].key)) continue;
            bool unbound = value.empty() || ini_equals_nocase(value, "None") || ini_equals_nocase(value, "(unbound)");
            set_label(model, i, unbound ? "(unbound)" : value);
        }
        // Runs after the hotkey loop on the same entry, because a line such as "Rewind = F8" sets
        // both a label and a shortcut.
        for (int s = 0; psx && s < shortcut_limit(model); ++s) {
            if (!ini_equals_nocase(key, shortcut_keys[s])) continue;
            std::string text(value);
            // A shortcut holds one key, so a combination like "Ctrl+R" gives 0, unbound. SDL also
            // answers 0 for names it does not know, which covers "None" and an empty value.
            model->settings.assist_key_binds[s] =
                text.find_first_of("+,") != std::string::npos ? 0 : SDL_GetScancodeFromName(text.c_str());
        }
        return true;
    });
}
