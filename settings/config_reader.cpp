// config.ini reader: sections and keys in any letter case (the binding
// sections' "Keyboard." / "Gamepad." prefixes and player names exactly),
// values clamped to their ranges, and a message for each value that cannot
// be read, which then keeps the field as it was.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/input_file.h"
#include "settings/window_settings.h"

namespace {

// Turns the file's bytes into changes to a WindowSettings the caller has already filled, one line
// at a time. Each line is copied into a scratch string and cut up in place; a header changes the
// section and player held in Reader, and a key line is dispatched on that section to a helper that
// parses, limits and stores the value. Lines therefore depend on the headers above them, and a
// repeated key overwrites the earlier value. Unknown sections and most unknown keys pass silently,
// and a bad value never stops the read.
constexpr size_t longest_line = 1023;

enum class Section { none, display, audio, input, launcher, fds, game, zapper, netplay, rewind, keyboard, gamepad };

// State for one read. It borrows the settings, path, stream and adapter, so they must outlive it.
// The player field has a meaning only while section is keyboard or gamepad.
struct Reader {
    WindowSettings& s;
    const char* path;
    FILE* messages;
    const GameConfigAdapter* game;
    Section section = Section::none;
    int player = -1;  // binding sections: 0, 1, or -1 for the shortcuts
    int line = 0;
};

// Works in place: it returns a pointer into the same buffer and overwrites trailing blanks with
// NULs, so the argument must be writable. A carriage return counts as a blank, so lines ending in
// CR LF read the same. The unsigned char casts keep bytes above 0x7F within what isspace accepts.
char* strip(char* text) {
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    size_t length = std::strlen(text);
    while (length > 0 && std::isspace(static_cast<unsigned char>(text[length - 1]))) text[--length] = '\0';
    return text;
}

// The rest of the field is cleared: a shorter value read over a longer one
// (a key given twice) leaves no tail behind, so equal settings are equal
// records.
void copy_text(char* field, size_t capacity, const char* value) {
    std::memset(field, 0, capacity);
    // A value longer than capacity - 1 bytes is cut to fit and still ends in a NUL. The "%s" keeps
    // percent signs in a path literal.
    std::snprintf(field, capacity, "%s", value);
}

// Sets the section (and player) a header names; an unknown name ignores the
// lines up to the next header.
void enter_section(Reader& r, const char* name) {
    static const struct {
        const char* name;
        Section section;
    } plain[] = {{"Display", Section::display}, {"Audio", Section::audio},     {"Input", Section::input},
                 {"Launcher", Section::launcher}, {"FDS", Section::fds},       {"Game", Section::game},
                 {"Zapper", Section::zapper},   {"Netplay", Section::netplay}, {"Rewind", Section::rewind}};
    // Reset first, so each early return below leaves the section ignored instead of letting its
    // keys fall into the previous one.
    r.section = Section::none;
    for (const auto& row : plain) {
        if (text_equals_nocase(name, row.name)) {
            r.section = row.section;
            return;
        }
    }
    const char* rest = nullptr;
    Section binding = Section::none;
    if (std::strncmp(name, "Keyboard.", 9) == 0) {
        binding = Section::keyboard;
        rest = name + 9;
    } else if (std::strncmp(name, "Gamepad.", 8) == 0) {
        binding = Section::gamepad;
        rest = name + 8;
    } else {
        return;
    }
    // The section is set only once the suffix is recognised: "Keyboard.Player3" returns here with
    // the section still none, and its keys are skipped.
    if (text_equals_nocase(rest, "Shortcuts")) r.player = -1;
    else if (std::strcmp(rest, "Player1") == 0) r.player = 0;
    else if (std::strcmp(rest, "Player2") == 0) r.player = 1;
    else return;
    r.section = binding;
}

// Only reports; the field stays untouched because callers return before storing. A null messages
// stream silences it.
void bad_value(const Reader& r, const char* key, const char* value) {
    if (r.messages) std::fprintf(r.messages, "%s:%d: cannot read %s = %s (kept the default)\n", r.path, r.line, key, value);
}

// An unreadable number is reported and leaves the field alone, while a readable one out of range
// is pulled in without a message: WindowScale = 12 becomes 8.
void read_int(const Reader& r, const char* key, const char* value, int32_t& field, int32_t low, int32_t high) {
    int32_t parsed;
    if (!config_parse_int(value, &parsed)) return bad_value(r, key, value);
    field = std::clamp(parsed, low, high);
}

// Stores exactly 0 or 1, so VSync = 5 is kept as 1.
void read_switch(const Reader& r, const char* key, const char* value, int32_t& field) {
    int32_t parsed;
    if (!config_parse_int(value, &parsed)) return bad_value(r, key, value);
    field = parsed != 0;
}

void read_display(Reader& r, const char* key, const char* value) {
    WindowSettings& s = r.s;
    if (text_equals_nocase(key, "WindowScale")) read_int(r, key, value, s.window_scale, 1, 8);
    else if (text_equals_nocase(key, "Fullscreen")) read_int(r, key, value, s.fullscreen, 0, 2);
    else if (text_equals_nocase(key, "IntegerScale")) read_switch(r, key, value, s.integer_scale);
    else if (text_equals_nocase(key, "LinearFilter")) read_switch(r, key, value, s.linear_filter);
    else if (text_equals_nocase(key, "VSync")) read_switch(r, key, value, s.vsync);
    else if (text_equals_nocase(key, "HdPackEnabled")) read_switch(r, key, value, s.hd_pack_enabled);
    else if (text_equals_nocase(key, "HdPackDir")) copy_text(s.hd_pack_dir, sizeof s.hd_pack_dir, value);
}

void read_audio(Reader& r, const char* key, const char* value) {
    WindowSettings& s = r.s;
    if (text_equals_nocase(key, "Volume")) read_int(r, key, value, s.volume, 0, 100);
    else if (text_equals_nocase(key, "Enabled")) read_switch(r, key, value, s.audio_enabled);
    else if (text_equals_nocase(key, "Synthesis")) {
        if (text_equals_nocase(value, "legacy")) s.audio_synthesis = 0;
        else if (text_equals_nocase(value, "band-limited")) s.audio_synthesis = 1;
        else bad_value(r, key, value);
    }
}

void read_input(Reader& r, const char* key, const char* value) {
    BindingSet& b = r.s.bindings;
    if (text_equals_nocase(key, "GameProfile")) return copy_text(r.s.game_profile, sizeof r.s.game_profile, value);
    // The prefix test proves six characters are present, so key[6] is at worst the terminating
    // NUL. "Player" must match in case, while the rest of the key need not.
    if (std::strncmp(key, "Player", 6) != 0 || (key[6] != '1' && key[6] != '2')) return;
    // "Player2Deadzone" gives p = 1 and leaves "Deadzone" as the rest.
    const int p = key[6] - '1';
    const char* rest = key + 7;
    // The deadzone is stored as 0 to 100 here; bindings_evaluate narrows it to 5 to 95 when it is
    // used.
    if (text_equals_nocase(rest, "Source")) read_int(r, key, value, b.source[p], 0, 2);
    else if (text_equals_nocase(rest, "Device")) copy_text(b.device[p], sizeof b.device[p], value);
    else if (text_equals_nocase(rest, "Deadzone")) read_int(r, key, value, b.deadzone[p], 0, 100);
}

void read_rewind(Reader& r, const char* key, const char* value) {
    WindowSettings& s = r.s;
    if (text_equals_nocase(key, "Enabled")) read_switch(r, key, value, s.rewind_enabled);
    else if (text_equals_nocase(key, "Depth")) read_int(r, key, value, s.rewind_depth, 4, 240);
    else if (text_equals_nocase(key, "Interval")) read_int(r, key, value, s.rewind_interval, 1, 60);
}

// The value is parsed before the key is looked at, so a bad value is reported under an unknown key
// too. zapper_keys_set gathers which keys the file gave, bit 1 for Mouse and bit 2 for Crosshair,
// which tells an explicit "off" from an absent key.
void read_zapper(Reader& r, const char* key, const char* value) {
    bool on = false;
    if (!config_parse_switch(value, &on)) return bad_value(r, key, value);
    if (text_equals_nocase(key, "Mouse")) {
        r.s.zapper_mouse = on;
        r.s.zapper_keys_set |= 1;
    } else if (text_equals_nocase(key, "Crosshair")) {
        r.s.zapper_crosshair = on;
        r.s.zapper_keys_set |= 2;
    }
}

// Three states: 1 on, 0 off, -1 for the game's own setting. An empty value counts as default, not
// as an error.
void read_hle_setting(const Reader& r, const char* key, const char* value, int8_t& field) {
    if (text_equals_nocase(value, "on") || std::strcmp(value, "1") == 0) field = 1;
    else if (text_equals_nocase(value, "off") || std::strcmp(value, "0") == 0) field = 0;
    else if (text_equals_nocase(value, "default") || !*value) field = -1;
    else bad_value(r, key, value);
}

void read_fds(Reader& r, const char* key, const char* value) {
    if (text_equals_nocase(key, "Bios")) copy_text(r.s.fds_bios, sizeof r.s.fds_bios, value);
    else if (text_equals_nocase(key, "AutoSwap")) read_hle_setting(r, key, value, r.s.fds_auto_swap);
    else if (text_equals_nocase(key, "FastLoad")) read_hle_setting(r, key, value, r.s.fds_fast_load);
}

// The binding a key of a binding section names, or null for an unknown key.
BindingPair* binding_for_key(Reader& r, const char* key) {
    BindingSet& b = r.s.bindings;
    // The shortcut case must be handled first, since a player of -1 cannot index the per-player
    // tables below.
    if (r.player < 0) {
        for (int i = 0; i < binding_shortcut_count; ++i)
            if (text_equals_nocase(key, binding_shortcut_key(i))) return &b.shortcut[i];
        return nullptr;
    }
    for (int i = 0; i < 8; ++i)
        if (text_equals_nocase(key, binding_nes_button_key(i))) return &b.nes[r.player][i];
    for (int i = 0; i < 2; ++i)
        if (text_equals_nocase(key, binding_game_button_key(i))) return &b.game[r.player][i];
    return nullptr;
}

void read_binding(Reader& r, const char* key, const char* value) {
    BindingPair* pair = binding_for_key(r, key);
    if (!pair) return;
    // The two kinds of section fill separate halves of the same pair, so a key binding read here
    // leaves the controller binding alone, and the reverse. The code is stored only after a
    // successful parse.
    const bool keyboard = r.section == Section::keyboard;
    int32_t code;
    if (!(keyboard ? binding_parse_key(value, &code) : binding_parse_pad(value, &code))) return bad_value(r, key, value);
    (keyboard ? pair->key : pair->pad) = code;
}

void read_key(Reader& r, const char* key, const char* value) {
    switch (r.section) {
    case Section::display: read_display(r, key, value); break;
    case Section::audio: read_audio(r, key, value); break;
    case Section::input: read_input(r, key, value); break;
    case Section::launcher:
        if (text_equals_nocase(key, "SkipLauncher")) read_switch(r, key, value, r.s.skip_launcher);
        break;
    case Section::rewind: read_rewind(r, key, value); break;
    case Section::netplay:
        if (text_equals_nocase(key, "PlayerName")) copy_text(r.s.player_name, sizeof r.s.player_name, value);
        break;
    case Section::zapper: read_zapper(r, key, value); break;
    case Section::fds: read_fds(r, key, value); break;
    case Section::keyboard:
    case Section::gamepad: read_binding(r, key, value); break;
    case Section::game:
        // ViewMode is taken here and never reaches the adapter; the other keys of the section go
        // to it, if there is one.
        if (text_equals_nocase(key, "ViewMode")) read_int(r, key, value, r.s.view_mode, 0, 2);
        else if (r.game && r.game->read) r.game->read(r.game->user, key, value);
        break;
    case Section::none: break;
    }
}

void read_line(Reader& r, char* raw) {
    char* text = strip(raw);
    // Comments are recognised only at the start of a line; a later "#" or ";" stays part of the
    // value.
    if (!*text || *text == '#' || *text == ';') return;
    if (*text == '[') {
        char* name = text + 1;
        // Without a closing bracket the rest of the line is the name. Blanks just inside the
        // brackets are kept, so "[ Display ]" matches no section.
        char* close = std::strchr(name, ']');
        if (close) *close = '\0';
        return enter_section(r, name);
    }
    // Splitting at the first "=" lets a value contain more of them: "HdPackDir = a=b" gives "a=b".
    char* equals = std::strchr(text, '=');
    if (!equals || r.section == Section::none) return;
    *equals = '\0';
    read_key(r, strip(text), strip(equals + 1));
}

}  // namespace

// Returns true once the file has been read, even if some values were rejected. On false the
// settings have not been touched.
bool window_settings_read(WindowSettings& settings, const char* path, FILE* messages, const GameConfigAdapter* game) {
    // Bounded and without blocking: a FIFO, a device or a huge file beside
    // the program is an error, not a hang at start-up.
    std::vector<uint8_t> bytes;
    InputProblem problem;
    if (!path || !input_read_all(path, settings_file_cap, bytes, problem)) {
        // A missing file is normal and gives no message; other read problems are reported.
        if (path && !problem.missing && messages) std::fprintf(messages, "%s: %s\n", path, problem.reason);
        return false;
    }
    Reader r{settings, path, messages, game};
    std::string line;
    size_t start = 0;
    while (start < bytes.size()) {
        const uint8_t* begin = bytes.data() + start;
        const void* newline = std::memchr(begin, '\n', bytes.size() - start);
        // A last line without a newline runs to the end of the data; adding length + 1 then puts
        // start past the size, which ends the loop.
        const size_t length = newline ? size_t(static_cast<const uint8_t*>(newline) - begin) : bytes.size() - start;
        start += length + 1;
        // Counted before the length check, so skipped lines still count and later messages show
        // the right line number.
        r.line += 1;
        // A line too long to be one of ours is skipped whole: read in pieces
        // its tail would turn into a line of its own.
        if (length > longest_line) {
            if (messages) std::fprintf(messages, "%s:%d: line longer than %zu characters ignored\n", path, r.line, longest_line);
            continue;
        }
        // The copy gives the parser a writable, NUL-terminated line, which the raw bytes are not.
        line.assign(reinterpret_cast<const char*>(begin), length);
        read_line(r, line.data());
    }
    return true;
}
