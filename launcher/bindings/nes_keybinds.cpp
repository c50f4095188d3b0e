/*
 * Keeps the players' keys, the light-gun switches and the camera keys in one object in memory,
 * backed by a text file. Loading puts in defaults, lets the file's entries replace them, then adds
 * camera keys the file lacks or creates a missing file. Getters load on first use and answer from
 * memory; a setter changes memory and then writes its own value, leaving the rest of the file
 * alone. Keys are numbers in memory and names in the file, with one converter for each direction.
 */
#include "launcher/bindings/nes_keybinds.h"

#include "launcher/bindings/binding_labels.h"
#include "launcher/bindings/ini_set_value.h"
#include "launcher/bindings/ini_text.h"

#include "settings/window_settings.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct NesKeybinds {
    int32_t keys[nes_keybinds_players][nes_keybinds_buttons];
    int32_t camera_keys[nes_keybinds_camera_keys];
    // Set to 1 when the last read met the key in the file, so that loading can tell a key the file
    // already has from a default that still has to be written out.
    int32_t camera_present[nes_keybinds_camera_keys];
    int32_t zapper_mouse = 1;
    int32_t zapper_crosshair = 1;
    bool loaded = false;
};

NesKeybinds nes;

constexpr const char* button_names[nes_keybinds_buttons] = {"up", "down", "left", "right",
                                                            "a",  "b",    "start", "select"};
constexpr const char* camera_names[nes_keybinds_camera_keys] = {
    "look_up",  "look_down", "look_left",      "look_right",    "roll_left", "roll_right",
    "zoom_in",  "zoom_out",  "sprite_smaller", "sprite_larger", "reset",     "toggle"};
// Player 1 and 2 in button order; players 3 and 4 have no keys.
constexpr int32_t default_keys[2][nes_keybinds_buttons] = {{82, 81, 80, 79, 29, 27, 40, 49},
                                                           {26, 22, 4, 7, 14, 15, 49, 229}};
// The keypad, so the camera never takes a key the players use.
constexpr int32_t default_camera[nes_keybinds_camera_keys] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};
// The default file lists a player's keys in this order.
constexpr int default_file_order[nes_keybinds_buttons] = {4, 5, 7, 6, 0, 1, 2, 3};

bool player_ok(int player) { return player >= 0 && player < nes_keybinds_players; }

// The second argument has to match the one in nes_keybinds_parse_key, which reads this text back.
std::string key_text(int32_t code) { return binds_key_file_text(code, false); }

void put_default_player(int player) {
    for (int b = 0; b < nes_keybinds_buttons; ++b) nes.keys[player][b] = player < 2 ? default_keys[player][b] : 0;
}

// Clearing camera_present matters on a repeated load: flags left from the earlier read would hide
// keys that the file now lacks.
void put_defaults() {
    for (int p = 0; p < nes_keybinds_players; ++p) put_default_player(p);
    for (int a = 0; a < nes_keybinds_camera_keys; ++a) {
        nes.camera_keys[a] = default_camera[a];
        nes.camera_present[a] = 0;
    }
    nes.zapper_mouse = 1;
    nes.zapper_crosshair = 1;
}

int find_name(const char* const* names, int count, std::string_view key) {
    for (int i = 0; i < count; ++i)
        if (key == names[i]) return i;
    return -1;
}

enum class NesSection { none, player, zapper, camera };

// Applies the lines over what nes already holds, so entries the file does not name keep their
// defaults, and a repeated key takes its last value. After "[player2]", an entry for "Start" is
// lower-cased to "start", found at 6 and stored in keys[1][6]. Entries before the first header are
// dropped.
void nes_keybinds_read(const std::vector<std::string>& lines) {
    NesSection section = NesSection::none;
    int player = 0;
    for (const std::string& raw : lines) {
        std::string_view line = ini_trim_space(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        std::string_view name;
        // A header ends the section before it, so entries under a name not handled here, such as
        // [gamepad1], are skipped.
        if (ini_header_name(line, name)) {
            // Section names compare without case, as the in-place setter
            // finds them: a key it writes into "[Player1]" must read back.
            section = NesSection::none;
            for (int p = 0; p < nes_keybinds_players; ++p)
                if (ini_equals_nocase(name, "player" + std::to_string(p + 1))) {
                    section = NesSection::player;
                    player = p;
                }
            if (ini_equals_nocase(name, "zapper")) section = NesSection::zapper;
            if (ini_equals_nocase(name, "camera")) section = NesSection::camera;
            continue;
        }
        std::string_view key_view, value;
        if (!ini_split_entry(line, key_view, value)) continue;
        std::string key = ini_lower(key_view);
        if (section == NesSection::player) {
            int b = find_name(button_names, nes_keybinds_buttons, key);
            if (b >= 0) nes.keys[player][b] = nes_keybinds_parse_key(value);
        } else if (section == NesSection::zapper) {
            bool on;
            if (!nes_keybinds_parse_switch(value, on)) continue;
            if (key == "mouse") nes.zapper_mouse = on;
            if (key == "crosshair") nes.zapper_crosshair = on;
        } else if (section == NesSection::camera) {
            int a = find_name(camera_names, nes_keybinds_camera_keys, key);
            if (a < 0) continue;
            nes.camera_keys[a] = nes_keybinds_parse_key(value);
            // Marked for any value, even one that names no key, so a camera key the user has
            // cleared is not overwritten with its default.
            nes.camera_present[a] = 1;
        }
    }
}

void append_line(std::string& text, const std::string& line) {
    text += line;
    text += '\n';
}

// Built from nes and not from the default tables, so it has to run after put_defaults, as it does
// in nes_keybinds_load. Empty strings in the lists become the blank lines between sections.
std::string default_file_text() {
    std::string t;
    for (const char* line : {"# NES Controller Keybinds", "# Edit key names to customize. Use SDL key names.",
                             "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right",
                             "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift", ""})
        append_line(t, line);
    for (int p = 0; p < 2; ++p) {
        append_line(t, "[player" + std::to_string(p + 1) + "]");
        // The order 4, 5, 7, 6, 0, 1, 2, 3 puts a, b, select and start ahead of the four
        // directions. Reading goes by name, so the order is only for the person editing the file.
        for (int b : default_file_order)
            append_line(t, std::string(button_names[b]) + " = " + key_text(nes.keys[p][b]));
        append_line(t, "");
    }
    append_line(t, "[zapper]");
    append_line(t, "# Mouse as the Zapper light gun (default on for Zapper games):");
    append_line(t, "# left click = trigger, mouse position = aim.  Set false to disable.");
    append_line(t, std::string("mouse = ") + (nes.zapper_mouse ? "true" : "false"));
    append_line(t, "# Show a crosshair at the aim point (and hide the OS cursor).");
    append_line(t, std::string("crosshair = ") + (nes.zapper_crosshair ? "true" : "false"));
    append_line(t, "");
    append_line(t, "[camera]");
    append_line(t, "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.");
    for (int a = 0; a < nes_keybinds_camera_keys; ++a)
        append_line(t, std::string(camera_names[a]) + " = " + key_text(nes.camera_keys[a]));
    append_line(t, "");
    for (const char* line :
         {"# Gamepad bindings (SDL game-controller button names).",
          "# Values may list multiple buttons separated by commas, e.g. \"a, b\".",
          "# Valid names: a b x y back start guide leftshoulder rightshoulder",
          "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).",
          "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.",
          "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).", ""})
        append_line(t, line);
    // These sections are fixed text: nothing in nes stands behind them, and nes_keybinds_read
    // passes over them.
    for (int pad = 1; pad <= 2; ++pad) {
        append_line(t, "[gamepad" + std::to_string(pad) + "]");
        for (const char* line : {"a = a,b", "b = x,y", "select = back", "start = start", "up = dpup", "down = dpdown",
                                 "left = dpleft", "right = dpright", "deadzone = 16000", "analog = true", ""})
            append_line(t, line);
    }
    return t;
}

// The path is not remembered, so once a file is loaded, a getter given a different path still
// answers from the first one.
void load_if_needed(const char* path) {
    if (!nes.loaded) nes_keybinds_load(path);
}

}  // namespace

int32_t nes_keybinds_parse_key(std::string_view name) { return binds_key_from_name(name, false); }

// The game window reads the same switches with the same parser.
bool nes_keybinds_parse_switch(std::string_view value, bool& on) { return config_parse_switch(std::string(value).c_str(), &on); }

void nes_keybinds_load(const char* path) {
    put_defaults();
    std::vector<std::string> lines;
    bool missing = false;
    // missing separates a file that is not there from one that could not be read. Only the first
    // is created, so a file that exists but fails to open keeps the user's text.
    if (ini_read_lines(path, lines, true, &missing)) {
        nes_keybinds_read(lines);
        // An older file gains the camera keys it lacks (with their defaults).
        for (int a = 0; a < nes_keybinds_camera_keys; ++a)
            if (!nes.camera_present[a])
                binds_ini_set_value(path, "camera", camera_names[a], key_text(nes.camera_keys[a]).c_str());
    } else if (missing && path) {
        ini_write_text(path, default_file_text());
    }
    // Set on failure too, so later getters use the defaults without trying the file each time. A
    // direct call to this function still reads the file again.
    nes.loaded = true;
}

// The result 0 stands both for an index out of range and for a button without a key, as with
// players 3 and 4 by default.
int32_t nes_keybinds_get_key(const char* path, int player, int button) {
    if (!player_ok(player) || button < 0 || button >= nes_keybinds_buttons) return 0;
    load_if_needed(path);
    return nes.keys[player][button];
}

void nes_keybinds_set_key(const char* path, int player, int button, int32_t scancode) {
    if (!player_ok(player) || button < 0 || button >= nes_keybinds_buttons) return;
    // Loading first matters when the file is missing: it is created with the full default text
    // before the single value goes in.
    load_if_needed(path);
    nes.keys[player][button] = scancode;
    // Sections count from 1, so player 0 is written under "player1".
    std::string section = "player" + std::to_string(player + 1);
    binds_ini_set_value(path, section.c_str(), button_names[button], key_text(scancode).c_str());
}

// Writes all eight values one by one. For players 3 and 4 that is the text for code 0, which takes
// away any keys the user gave them.
void nes_keybinds_reset_player(const char* path, int player) {
    if (!player_ok(player)) return;
    load_if_needed(path);
    put_default_player(player);
    std::string section = "player" + std::to_string(player + 1);
    for (int b = 0; b < nes_keybinds_buttons; ++b)
        binds_ini_set_value(path, section.c_str(), button_names[b], key_text(nes.keys[player][b]).c_str());
}

void nes_keybinds_get_zapper(const char* path, int* mouse, int* crosshair) {
    load_if_needed(path);
    if (mouse) *mouse = nes.zapper_mouse;
    if (crosshair) *crosshair = nes.zapper_crosshair;
}

void nes_keybinds_set_zapper(const char* path, int mouse, int crosshair) {
    // Any nonzero number becomes 1, so the getter gives back only 0 or 1.
    nes.zapper_mouse = mouse != 0;
    nes.zapper_crosshair = crosshair != 0;
    binds_ini_set_value(path, "zapper", "mouse", nes.zapper_mouse ? "true" : "false");
    binds_ini_set_value(path, "zapper", "crosshair", nes.zapper_crosshair ? "true" : "false");
}

int32_t nes_keybinds_get_camera_key(const char* path, int action) {
    load_if_needed(path);
    return action >= 0 && action < nes_keybinds_camera_keys ? nes.camera_keys[action] : 0;
}

void nes_keybinds_set_camera_key(const char* path, int action, int32_t scancode) {
    load_if_needed(path);
    if (action < 0 || action >= nes_keybinds_camera_keys) return;
    nes.camera_keys[action] = scancode;
    binds_ini_set_value(path, "camera", camera_names[action], key_text(scancode).c_str());
}

// Each key changes in memory and in the file in the same step; camera_present is left as it is,
// since only loading looks at it.
void nes_keybinds_reset_camera(const char* path) {
    load_if_needed(path);
    for (int a = 0; a < nes_keybinds_camera_keys; ++a) {
        nes.camera_keys[a] = default_camera[a];
        binds_ini_set_value(path, "camera", camera_names[a], key_text(default_camera[a]).c_str());
    }
}
