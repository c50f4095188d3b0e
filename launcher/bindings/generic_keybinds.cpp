/*
 * Maps console inputs to keyboard scancodes for several players, from an ini file with one section
 * per player. Loading works out the file's location, remembers it for later writes, and overlays
 * the file's entries on the table in memory. Setters and resets change memory only, and a save
 * rebuilds the whole file from the table. Callers number players from 1 while the table counts
 * from 0, and polling turns a keyboard snapshot into a button mask.
 */
#include "launcher/bindings/generic_keybinds.h"

#include "launcher/bindings/binding_labels.h"
#include "launcher/bindings/ini_text.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* input_names[generic_keybinds_inputs] = {"a",  "b",    "x",    "y",     "l",  "r",
                                                              "start", "select", "up", "down", "left", "right",
                                                              "l2", "r2",   "l3",   "r3"};
// Same order as input_names, and that index is also the input number callers pass. The two zeros
// leave l3 and r3 unbound.
constexpr int32_t default_keys[generic_keybinds_inputs] = {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0};

struct GenericKeybinds {
    int32_t keys[generic_keybinds_players][generic_keybinds_inputs];
    uint8_t present;  // bit n: player 3 + n's section was met at the last load
    char path[512];
};

// Zero-initialising leaves players 3 to 8 unbound and the path empty; just the first two rows get
// default keys.
GenericKeybinds make_defaults() {
    GenericKeybinds g{};
    for (int p = 0; p < 2; ++p) std::memcpy(g.keys[p], default_keys, sizeof default_keys);
    return g;
}

GenericKeybinds generic = make_defaults();

// Player 8 gives row 7; 0, 1, 9 and negative numbers give row 0, so the result is a valid row for
// any argument.
int player_index(int player) { return player >= 2 && player <= generic_keybinds_players ? player - 1 : 0; }

// Returns the table row, or -1 for other names. "player3" gives '3' - '1' = 2.
int section_player(std::string_view name) {
    if (name == "player1") return 0;
    if (name == "player2") return 1;
    if (name.size() == 7 && name.substr(0, 6) == "player" && name[6] >= '3' && name[6] <= '8') return name[6] - '1';
    return -1;
}

// Input names are padded to seven characters so that the equals signs line up.
void append_player(std::string& t, int p) {
    char line[96];
    t += "[player" + std::to_string(p + 1) + "]\n";
    for (int i = 0; i < generic_keybinds_inputs; ++i) {
        std::snprintf(line, sizeof line, "%-7s = %s\n", input_names[i],
                      binds_key_file_text(generic.keys[p][i], false).c_str());
        t += line;
    }
    t += "\n";
}

}  // namespace

// Puts keybinds.ini beside base_path: "games/a.bin" leads to "games/keybinds.ini", and a path
// without a separator leads to the working directory. The key table is not reset first, so inputs
// the file does not name keep their current keys.
void keybinds_load(const char* base_path) {
    std::string path = "keybinds.ini";
    const char* slash = base_path ? std::strrchr(base_path, '/') : nullptr;
    const char* backslash = base_path ? std::strrchr(base_path, '\\') : nullptr;
    if (backslash > slash) slash = backslash;
    // At the limit, the directory takes 498 characters with its separator, and the 12 of the file
    // name make 510, which fits the 512-byte path with its terminator. Longer directories fall
    // back to the plain file name.
    if (slash && slash - base_path < 498) path = std::string(base_path, slash + 1) + "keybinds.ini";
    ini_copy(generic.path, sizeof generic.path, path);
    generic.present = 0;

    std::vector<std::string> lines;
    bool missing = false;
    if (!ini_read_lines(generic.path, lines, true, &missing)) {
        // Only a missing file is created, from the keys now in memory; one that exists but cannot
        // be read is left alone.
        if (missing) keybinds_write();
        return;
    }
    // Entries before the first header, or under an unknown or unclosed one, are skipped because
    // player is -1 there.
    int player = -1;
    for (const std::string& raw : lines) {
        std::string_view line = ini_trim_space(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        std::string_view name;
        if (ini_header_name(line, name)) {
            player = line.find(']') == std::string_view::npos ? -1 : section_player(name);
            // Row 2, which is player 3, sets bit 0, and row 7 sets bit 5.
            if (player >= 2) generic.present |= static_cast<uint8_t>(1u << (player - 2));
            continue;
        }
        std::string_view key, value;
        if (player < 0 || !ini_split_entry(line, key, value)) continue;
        // Lowercasing lets "Start" or "L2" in the file match the lowercase input names.
        std::string lower = ini_lower(key);
        for (int i = 0; i < generic_keybinds_inputs; ++i)
            if (lower == input_names[i]) generic.keys[player][i] = binds_key_from_name(value, false);
    }
    std::printf("[Keybinds] Loaded %s\n", generic.path);
}

// Builds the file from nothing but this text and the table, so comments or extra entries added by
// hand do not survive a write.
bool keybinds_write() {
    std::string t =
        "# Controller Keybinds\n"
        "# Edit values to customize. Restart the game to apply.\n"
        "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
        "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
        "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
        "#\n"
        "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
        "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
        "#\n"
        "# Both players default to the same keys. Only a player whose Input\n"
        "# source is Keyboard reads them, so this is not a conflict unless you\n"
        "# put BOTH players on the keyboard -- rebind one if you do.\n"
        "\n"
        "\n";
    for (int p = 0; p < generic_keybinds_players; ++p) {
        bool any = false;
        for (int32_t key : generic.keys[p]) any |= key != 0;
        // Players 3 to 8 get a section if they have a key or had a section at the last load, so
        // one whose keys were all cleared stays. Testing p < 2 first also keeps the shift count
        // from going negative.
        if (p < 2 || any || (generic.present & (1u << (p - 2)))) append_player(t, p);
    }
    if (!ini_write_text(generic.path, t)) return false;
    std::printf("[Keybinds] Wrote %s\n", generic.path);
    return true;
}

bool keybinds_save() {
    // Without an earlier load there is no path yet, so the file goes to the working directory.
    if (!generic.path[0]) ini_copy(generic.path, sizeof generic.path, "keybinds.ini");
    return keybinds_write();
}

int32_t keybinds_get_key(int player, int input) {
    return input >= 0 && input < generic_keybinds_inputs ? generic.keys[player_index(player)][input] : 0;
}

void keybinds_set_key(int player, int input, int32_t code) {
    if (input >= 0 && input < generic_keybinds_inputs) generic.keys[player_index(player)][input] = code;
}

// Rows for players 3 to 8 are cleared rather than given defaults, matching the initial table.
void keybinds_reset_player(int player) {
    int p = player_index(player);
    for (int i = 0; i < generic_keybinds_inputs; ++i) generic.keys[p][i] = p < 2 ? default_keys[i] : 0;
}

void keybinds_trim(char* line) {
    if (!line) return;
    std::string_view trimmed = ini_trim_space(line);
    // The trimmed text lies inside the same buffer, so source and target can overlap, which memcpy
    // does not allow.
    std::memmove(line, trimmed.data(), trimmed.size());
    line[trimmed.size()] = '\0';
}

const char* keybinds_input_name(int input) {
    return input >= 0 && input < generic_keybinds_inputs ? input_names[input] : "?";
}

int keybinds_input_count() { return generic_keybinds_inputs; }

// Points at the live row, so later sets and loads show through it.
const int32_t* keybinds_player1_table() { return generic.keys[0]; }

uint16_t keybinds_poll_mask(const uint8_t* keyboard_state, int player) {
    if (!keyboard_state) return 0;
    // Inputs in bit order.
    static constexpr int bit_inputs[] = {5, 4, 2, 0, 11, 10, 9, 8, 6, 7, 3, 1};
    const int32_t* keys = generic.keys[player_index(player)];
    uint16_t mask = 0;
    // Twelve of the sixteen inputs have a bit; l2, r2, l3 and r3 do not. With the default keys,
    // holding 27 (a, bit 3) and 40 (start, bit 8) gives 8 + 256 = 264.
    for (int bit = 0; bit < 12; ++bit) {
        int32_t key = keys[bit_inputs[bit]];
        // The range check skips unbound inputs and keeps the index inside SDL's 512 scancodes.
        if (key > 0 && key < 512 && keyboard_state[key]) mask |= static_cast<uint16_t>(1u << bit);
    }
    return mask;
}

const char* keybinds_path() { return generic.path; }
