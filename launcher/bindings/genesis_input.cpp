/*
 * Stores a key and a controller binding for each player's Genesis buttons, backed by per-player
 * sections of an ini file. The first access in range loads the table, defaults first and the
 * file's values over them, and later reads come from memory. A change updates the table and then
 * rewrites that player's section, leaving other sections and unrelated lines in place. Players and
 * buttons count from 0 here, while section names count from 1.
 */
#include "launcher/bindings/genesis_input.h"

#include "launcher/bindings/ini_text.h"

#include <string>
#include <vector>

namespace {

struct GenesisInput {
    int32_t keys[genesis_input_players][genesis_input_buttons];
    // Each entry holds type, code and direction: type 0 is unbound, 1 a button, 2 an axis with
    // direction -1 or 1.
    GenesisPadBinding pads[genesis_input_players][genesis_input_buttons];
    bool loaded = false;
};

GenesisInput genesis;

constexpr const char* button_names[genesis_input_buttons] = {"Up", "Down", "Left", "Right", "A", "B",
                                                             "C",  "Start", "X",   "Y",     "Z", "Mode"};
// Columns follow button_names. Only players 0 and 1 have default keys.
constexpr int32_t default_keys[2][genesis_input_buttons] = {{82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42},
                                                            {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56}};
// SDL's buttons: 0 A, 1 B, 2 X, 3 Y, 4 back, 6 start, 9 and 10 the
// shoulders, 11..14 the d-pad.
constexpr int32_t default_pad_buttons[genesis_input_buttons] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

bool in_range(int player, int button) {
    return player >= 0 && player < genesis_input_players && button >= 0 && button < genesis_input_buttons;
}

// Players from 2 up start without keys, but each player gets the same controller layout.
void put_default_player(int p) {
    for (int b = 0; b < genesis_input_buttons; ++b) {
        genesis.keys[p][b] = p < 2 ? default_keys[p][b] : 0;
        genesis.pads[p][b] = {1, default_pad_buttons[b], 0};
    }
}

std::string section_header(int player) { return "[input.p" + std::to_string(player + 1) + "]"; }

// The 24 lines of a player's section: keys first, then pads.
std::vector<std::pair<std::string, std::string>> section_lines(int p) {
    // Each pair holds the key to search for and the full line to write, so the writer can match an
    // existing line and replace it.
    std::vector<std::pair<std::string, std::string>> lines;
    for (int b = 0; b < genesis_input_buttons; ++b) {
        std::string key = std::string("key.") + button_names[b];
        lines.emplace_back(key, key + " = " + std::to_string(genesis.keys[p][b]));
    }
    for (int b = 0; b < genesis_input_buttons; ++b) {
        const GenesisPadBinding& pad = genesis.pads[p][b];
        // Type 1 with code 11 gives "button:11"; type 2 with code 3 and direction -1 gives
        // "axis:3:-". Other types stay "none".
        std::string field = "none";
        if (pad.type == 1) field = "button:" + std::to_string(pad.code);
        if (pad.type == 2) field = "axis:" + std::to_string(pad.code) + ":" + (pad.direction < 0 ? "-" : "+");
        std::string key = std::string("pad.") + button_names[b];
        lines.emplace_back(key, key + " = " + field);
    }
    return lines;
}

// Reverses the text form written by section_lines. A value with neither prefix, "none" included,
// becomes unbound.
GenesisPadBinding parse_pad(std::string_view value) {
    long number = 0;
    if (value.rfind("button:", 0) == 0) {
        std::string_view rest = value.substr(7);
        ini_parse_int(rest.substr(0, rest.find(':')), number);
        return {1, static_cast<int32_t>(number), 0};
    }
    if (value.rfind("axis:", 0) == 0) {
        std::string_view rest = value.substr(5);
        ini_parse_int(rest.substr(0, rest.find(':')), number);
        // The sign is looked for after the last colon. "axis:3:-" gives {2, 3, -1}; in "axis:3"
        // the last colon is the one before the number, no minus follows it, and the direction is
        // 1.
        size_t last = value.rfind(':');
        bool negative = last + 1 < value.size() && value[last + 1] == '-';
        return {2, static_cast<int32_t>(number), negative ? -1 : 1};
    }
    return {0, 0, 0};
}

// The caller owns player and passes it to each call, so a header applies to the lines after it.
void read_line(std::string_view line, int& player) {
    std::string_view name;
    if (!line.empty() && line.front() == '[') {
        // A header without its closing bracket is ignored and the current section goes on.
        if (line.find(']') == std::string_view::npos) return;
        ini_header_name(line, name);
        // Resetting first means that entries under an unrelated section are skipped instead of
        // going to the previous player.
        player = -1;
        for (int p = 0; p < genesis_input_players; ++p)
            if (name == "input.p" + std::to_string(p + 1)) player = p;
        return;
    }
    std::string_view key, value;
    if (player < 0 || !ini_split_entry(line, key, value)) return;
    for (int b = 0; b < genesis_input_buttons; ++b) {
        if (key == std::string("key.") + button_names[b]) {
            long code = 0;
            // Text that does not parse as a number unbinds the key.
            genesis.keys[player][b] = ini_parse_int(value, code) ? static_cast<int32_t>(code) : 0;
        } else if (key == std::string("pad.") + button_names[b]) {
            genesis.pads[player][b] = parse_pad(value);
        }
    }
}

void load_if_needed(const char* path) {
    if (!genesis.loaded) genesis_input_load(path);
}

}  // namespace

// Overlays the file on the table and sets no defaults, so buttons the file does not mention keep
// their values. An unreadable file changes nothing.
void genesis_input_read(const char* path) {
    std::vector<std::string> lines;
    if (!ini_read_lines(path, lines)) return;
    int player = -1;
    for (const std::string& raw : lines) {
        std::string_view line = ini_trim_space(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        read_line(line, player);
    }
}

// Updates one player's section inside the existing text. Lines already there are replaced where
// they stand, absent ones are inserted, and a file without the section gets it at the end.
bool genesis_input_write_player(const char* path, int player) {
    if (player < 0 || player >= genesis_input_players) return false;
    std::vector<std::string> lines;
    bool missing = false;
    if (!ini_read_lines(path, lines, true, &missing) && !missing) return false;  // not ours to replace
    std::string header = section_header(player);
    // Staying at lines.size() means the header was not found.
    size_t begin = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (ini_skip_blanks(lines[i]).rfind(header, 0) == 0) {
            begin = i;
            break;
        }
    auto wanted = section_lines(player);
    if (begin == lines.size()) {
        // Puts one blank line between earlier content and the new section, unless the file is
        // empty or already ends with one.
        if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
        lines.push_back(header);
        for (auto& [key, line] : wanted) lines.push_back(line);
        return ini_write_lines(path, lines);
    }
    // The section runs up to the next line that starts with a bracket, or to the end of the file.
    size_t end = begin + 1;
    while (end < lines.size() && ini_skip_blanks(lines[end]).rfind('[', 0) != 0) ++end;
    for (auto& [key, line] : wanted) {
        bool replaced = false;
        for (size_t i = begin + 1; i < end && !replaced; ++i)
            if (ini_line_has_key(lines[i], key, false)) {
                lines[i] = line;
                replaced = true;
            }
        if (replaced) continue;
        // Inserts after the section's last non-blank line, so blank lines before the next header
        // stay there. With the header at index 4, text at 5 and 6 and a blank at 7, the new line
        // goes in at 7.
        size_t insert_at = begin + 1;
        for (size_t i = begin + 1; i < end; ++i)
            if (!ini_is_blank(lines[i])) insert_at = i + 1;
        lines.insert(lines.begin() + static_cast<long>(insert_at), line);
        // The insertion moved the next section down by one; without this step the section's last
        // line would drop out of later searches.
        ++end;
    }
    return ini_write_lines(path, lines);
}

// Discards the table's current contents. Defaults must precede the read, which fills in only what
// the file names.
void genesis_input_load(const char* path) {
    for (int p = 0; p < genesis_input_players; ++p) put_default_player(p);
    genesis_input_read(path);
    genesis.loaded = true;
}

int32_t genesis_input_get_key(const char* path, int player, int button) {
    if (!in_range(player, button)) return 0;
    load_if_needed(path);
    return genesis.keys[player][button];
}

// Null output pointers are skipped. A player or button out of range reports 0, 0, 0, the same as
// an unbound entry.
void genesis_input_get_pad(const char* path, int player, int button, int32_t* type, int32_t* code, int32_t* direction) {
    GenesisPadBinding binding = {0, 0, 0};
    if (in_range(player, button)) {
        load_if_needed(path);
        binding = genesis.pads[player][button];
    }
    if (type) *type = binding.type;
    if (code) *code = binding.code;
    if (direction) *direction = binding.direction;
}

// The key is not taken from other buttons, so one key may drive several.
void genesis_input_set_key(const char* path, int player, int button, int32_t code) {
    if (!in_range(player, button)) return;
    load_if_needed(path);
    genesis.keys[player][button] = code;
    genesis_input_write_player(path, player);
}

void genesis_input_set_pad(const char* path, int player, int button, int32_t type, int32_t code, int32_t direction) {
    if (!in_range(player, button)) return;
    load_if_needed(path);
    // Reduces the direction to what the file can express: for an axis, -5 becomes -1 and 0 becomes
    // 1; for other types it is 0.
    genesis.pads[player][button] = {type, code, type == 2 ? (direction < 0 ? -1 : 1) : 0};
    genesis_input_write_player(path, player);
}

void genesis_input_reset_player(const char* path, int player) {
    if (player < 0 || player >= genesis_input_players) return;
    // The load must come before the defaults, because a later one would overwrite the whole table.
    load_if_needed(path);
    put_default_player(player);
    genesis_input_write_player(path, player);
}
