/*
 * Holds one table of Game Boy key bindings and keeps it in step with a preferences file that also
 * has other lines. The first get, set or reset loads the table: defaults, then the file's entries
 * over them, then removal of duplicate keys. After that, answers come from memory, and each change
 * made with a path is written back at once. Code 0 means an unbound slot throughout.
 */
#include "launcher/bindings/gb_prefs.h"

#include "launcher/bindings/ini_text.h"

#include <string>
#include <vector>

namespace {

struct GbPrefs {
    int32_t keys[gb_prefs_buttons][gb_prefs_slots];
    bool loaded = false;
};

GbPrefs gb;

constexpr const char* button_names[gb_prefs_buttons] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// Rows follow button_names, columns are slots 0 and 1. No nonzero code appears twice, so the
// defaults already obey the duplicate rule.
constexpr int32_t default_keys[gb_prefs_buttons][gb_prefs_slots] = {{82, 26}, {81, 22}, {80, 4},  {79, 7},
                                                                    {29, 13}, {27, 14}, {40, 0}, {42, 229}};

// Button 4, slot 1 gives "keyboard.a.1".
std::string line_key(int button, int slot) {
    return "keyboard." + std::string(button_names[button]) + "." + std::to_string(slot);
}

void put_defaults() {
    for (int b = 0; b < gb_prefs_buttons; ++b)
        for (int s = 0; s < gb_prefs_slots; ++s) gb.keys[b][s] = default_keys[b][s];
}

// Which of two slots holding one key keeps it: one the user moved there
// beats one still at its default, then slot 0, then the lower button.
bool keeps_before(int b1, int s1, int b2, int s2) {
    // Moved means different from the slot's own default, so a file line that spells out the
    // default still counts as not moved.
    bool moved1 = gb.keys[b1][s1] != default_keys[b1][s1];
    bool moved2 = gb.keys[b2][s2] != default_keys[b2][s2];
    if (moved1 != moved2) return moved1;
    if (s1 != s2) return s1 < s2;
    return b1 < b2;
}

// Leaves each nonzero code in one slot. If the file sets a's slot 0 to 82 and up's slot 0 still
// has its default 82, a counts as moved and keeps the key, while up's slot becomes 0.
void apply_duplicate_rule() {
    for (int b = 0; b < gb_prefs_buttons; ++b)
        for (int s = 0; s < gb_prefs_slots; ++s) {
            int32_t code = gb.keys[b][s];
            // Unbound slots are not duplicates of one another.
            if (code == 0) continue;
            int keep_b = b, keep_s = s;
            for (int ob = 0; ob < gb_prefs_buttons; ++ob)
                for (int os = 0; os < gb_prefs_slots; ++os)
                    if (gb.keys[ob][os] == code && keeps_before(ob, os, keep_b, keep_s)) keep_b = ob, keep_s = os;
            // The winner is settled before anything is cleared, because the comparison reads the
            // codes still in the table.
            for (int ob = 0; ob < gb_prefs_buttons; ++ob)
                for (int os = 0; os < gb_prefs_slots; ++os)
                    if (gb.keys[ob][os] == code && (ob != keep_b || os != keep_s)) gb.keys[ob][os] = 0;
        }
}

void load_if_needed(const char* path) {
    if (!gb.loaded) gb_prefs_load(path);
}

}  // namespace

void gb_prefs_read(const char* path) {
    std::vector<std::string> lines;
    if (!ini_read_lines(path, lines)) return;
    for (const std::string& raw : lines) {
        std::string_view line = ini_skip_blanks(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        std::string_view key, value;
        if (!ini_split_entry(line, key, value)) continue;
        for (int b = 0; b < gb_prefs_buttons; ++b)
            for (int s = 0; s < gb_prefs_slots; ++s) {
                if (key != line_key(b, s)) continue;
                long code = 0;
                if (value.rfind("key:", 0) == 0) {
                    // "key:511" is accepted; "key:0", "key:512" and text that does not parse all
                    // unbind the slot. A value that is neither a "key:" form nor "none" leaves the
                    // slot as it was.
                    gb.keys[b][s] = ini_parse_int(value.substr(4), code) && code > 0 && code < 512
                                        ? static_cast<int32_t>(code)
                                        : 0;
                } else if (value == "none") {
                    gb.keys[b][s] = 0;
                }
                b = gb_prefs_buttons;  // the first match decides
                break;
            }
    }
}

bool gb_prefs_write(const char* path) {
    std::vector<std::string> lines;
    bool missing = false;
    // A missing file is treated as empty and gets created; one that exists but cannot be read ends
    // the write here.
    if (!ini_read_lines(path, lines, true, &missing) && !missing) return false;  // not ours to replace
    for (int b = 0; b < gb_prefs_buttons; ++b)
        for (int s = 0; s < gb_prefs_slots; ++s) {
            std::string key = line_key(b, s);
            // Code 29 in a's slot 0 becomes "keyboard.a.0=key:29", and code 0 becomes
            // "keyboard.a.0=none".
            std::string line = gb.keys[b][s] ? key + "=key:" + std::to_string(gb.keys[b][s]) : key + "=none";
            bool replaced = false;
            for (std::string& old : lines)
                if (ini_line_has_key(old, key, false)) {
                    old = line;
                    replaced = true;
                    break;
                }
            // A key the file lacks goes at the end; lines that match none of the table's keys stay
            // in place.
            if (!replaced) lines.push_back(line);
        }
    return ini_write_lines(path, lines);
}

// Defaults come first because reading touches just the slots the file names. The duplicate rule
// comes last because it must compare the final codes.
void gb_prefs_load(const char* path) {
    put_defaults();
    if (path) gb_prefs_read(path);
    apply_duplicate_rule();
    gb.loaded = true;
}

// The path matters only until the table is loaded; later calls answer from memory whatever path
// they pass.
int32_t gb_prefs_get_key(const char* path, int button, int slot) {
    if (button < 0 || button >= gb_prefs_buttons || slot < 0 || slot >= gb_prefs_slots) return 0;
    load_if_needed(path);
    return gb.keys[button][slot];
}

int32_t gb_prefs_get_primary_key(const char* path, int button) { return gb_prefs_get_key(path, button, 0); }

bool gb_prefs_set_key(const char* path, int button, int slot, int32_t code) {
    if (button < 0 || button >= gb_prefs_buttons || slot < 0 || slot >= gb_prefs_slots || code < 0 || code >= 512)
        return false;
    load_if_needed(path);
    // Takes the key away from whichever slot has it, possibly the target itself, so the assignment
    // must follow. Code 0 skips this, since unbinding one slot must not disturb others.
    if (code != 0)
        for (auto& slots : gb.keys)
            for (int32_t& other : slots)
                if (other == code) other = 0;
    gb.keys[button][slot] = code;
    if (path) gb_prefs_write(path);
    return true;
}

bool gb_prefs_set_primary_key(const char* path, int button, int32_t code) {
    return gb_prefs_set_key(path, button, 0, code);
}

// Loading first marks the table as loaded; otherwise the next get would load from its path and
// replace these defaults.
void gb_prefs_reset(const char* path) {
    load_if_needed(path);
    put_defaults();
    if (path) gb_prefs_write(path);
}
