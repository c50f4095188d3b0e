/*
 * Carries launcher settings to and from a SNES game's INI file, driven by one table that ties a
 * section and key to a field of LauncherSettings. Import reads the file line by line and
 * overwrites the settings for which it finds a valid value; the others keep what they had. Export
 * compares the settings with a baseline and writes the keys that changed. Both do nothing for
 * other systems and pass over table rows that the descriptor does not offer.
 */
#include "launcher/snes/snes_config_bridge.h"

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/bindings/ini_set_value.h"
#include "launcher/model/launch_descriptor.h"

namespace {

// Decides how file text becomes a value and back. Integers and booleans are written as digits,
// text is copied as it stands, and the last three kinds go through the word lists below.
enum class RowKind { integer, boolean, text, output_method, vsync, display_aspect };

// The field is reached by byte offset and a cast, unchecked by the compiler. A row that is not
// text must therefore point at an int32_t, and a text row's capacity must not exceed the char
// array behind it. Text rows do not use minimum and maximum.
struct SnesConfigRow {
    const char* section;
    const char* key;
    size_t field;     // offset in LauncherSettings
    size_t capacity;  // bytes, text rows
    int32_t LaunchDescriptor::*only_when;  // null: always
    RowKind kind;
    int32_t minimum;
    int32_t maximum;
};

#define SETTING(name) offsetof(LauncherSettings, name)
// The offset of one player's element in an array member: player 1 lies one element size after
// player 0.
#define PLAYER(name, player) (offsetof(LauncherSettings, name) + (player) * sizeof(LauncherSettings::name[0]))

// Import and export both work from this table, so a new plain setting needs just a row here.
// Export writes in this order.
const SnesConfigRow snes_config_rows[] = {
    {"Graphics", "WindowScale", SETTING(window_scale), 0, nullptr, RowKind::integer, 1, 8},
    {"Graphics", "Fullscreen", SETTING(fullscreen), 0, nullptr, RowKind::integer, 0, 2},
    {"Graphics", "IgnoreAspectRatio", SETTING(ignore_aspect_ratio), 0, nullptr, RowKind::boolean, 0, 1},
    {"Graphics", "LinearFiltering", SETTING(linear_filter), 0, nullptr, RowKind::boolean, 0, 1},
    {"Graphics", "OutputMethod", SETTING(video_backend), 0, nullptr, RowKind::output_method, 0, 2},
    {"Graphics", "Shader", SETTING(shader_preset), 512, &LaunchDescriptor::shader_presets_offered, RowKind::text, 0, 0},
    {"Graphics", "DisplayAspect", SETTING(aspect_index), 0, &LaunchDescriptor::display_aspect_offered,
     RowKind::display_aspect, 0, 2},
    {"Graphics", "FrameBlend", SETTING(frame_blending), 0, &LaunchDescriptor::frame_blending_offered,
     RowKind::boolean, 0, 1},
    {"Graphics", "VSync", SETTING(vsync_mode), 0, &LaunchDescriptor::vsync_offered, RowKind::vsync, 1, 3},
    {"Graphics", "Renderer", SETTING(renderer_id), 64, &LaunchDescriptor::renderer_choice_offered, RowKind::text, 0, 0},
    {"Sound", "EnableAudio", SETTING(audio_enabled), 0, nullptr, RowKind::boolean, 0, 1},
    {"Sound", "AudioFreq", SETTING(sample_rate), 0, nullptr, RowKind::integer, 8000, 96000},
    {"Sound", "Volume", SETTING(volume), 0, nullptr, RowKind::integer, 0, 100},
    {"Sound", "Msu1Enabled", SETTING(msu1_enabled), 0, &LaunchDescriptor::msu1_supported, RowKind::boolean, 0, 1},
    {"Sound", "Msu1Dir", SETTING(msu1_folder), 512, &LaunchDescriptor::msu1_supported, RowKind::text, 0, 0},
    {"General", "SkipLauncher", SETTING(skip_launcher), 0, nullptr, RowKind::boolean, 0, 1},
    {"General", "RunAhead", SETTING(run_ahead), 0, &LaunchDescriptor::run_ahead_offered, RowKind::integer, 0, 4},
    {"Rewind", "Enabled", SETTING(rewind_enabled), 0, &LaunchDescriptor::rewind_offered, RowKind::boolean, 0, 1},
    {"Rewind", "Depth", SETTING(rewind_buffer), 0, &LaunchDescriptor::rewind_offered, RowKind::integer, 1, 600},
    {"Rewind", "Interval", SETTING(rewind_interval), 0, &LaunchDescriptor::rewind_offered, RowKind::integer, 1, 60},
    {"Controller", "SourceP1", PLAYER(player_source, 0), 0, nullptr, RowKind::integer, 0, 2},
    {"Controller", "SourceP2", PLAYER(player_source, 1), 0, nullptr, RowKind::integer, 0, 2},
    {"GamepadMap", "Deadzone", PLAYER(player_deadzone, 0), 0, nullptr, RowKind::integer, 0, 100},
    {"GamepadMap", "DeadzoneP2", PLAYER(player_deadzone, 1), 0, nullptr, RowKind::integer, 0, 100},
    {"Controller", "GuidP1", PLAYER(gamepad_guid, 0), 40, nullptr, RowKind::text, 0, 0},
    {"Controller", "GuidP2", PLAYER(gamepad_guid, 1), 40, nullptr, RowKind::text, 0, 0},
};
// Adding or removing a row means changing this count as well.
static_assert(sizeof snes_config_rows / sizeof snes_config_rows[0] == 26);

#undef SETTING
#undef PLAYER

// Words of the kinds that are not plain numbers: {word, value}; the first
// word of a value is the one written back.
struct Word {
    const char* text;
    int32_t value;
};
// In these three lists every value in the row's range needs a word, because written_word relies on
// finding one.
const Word output_method_words[] = {{"SDL", 0}, {"SDL-Software", 1}, {"OpenGL", 2}};
// The stored value is not the digit in the file: "0" is read as 2, and 2 is written back as "0".
const Word vsync_words[] = {{"1", 1}, {"0", 2}, {"adaptive", 3}, {"true", 1}, {"false", 2}};
// "CRT" and "0" are read as 0 too, but 0 is written as "4:3". Note that "1:1" means 2 while a bare
// "1" means 1.
const Word aspect_words[] = {{"4:3", 0}, {"8:7", 1},          {"1:1", 2}, {"CRT", 0}, {"SquarePixels", 1},
                             {"SquareFrame", 2}, {"0", 0}, {"1", 1}, {"2", 2}};

bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop stops when either string ends, so the two are equal here only if both have ended.
    // "Vol" against "Volume" compares the terminator with 'u' and fails.
    return *a == *b;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

const char* config_path(const LaunchDescriptor* descriptor) {
    // Shared by import and export so that both use the same file. The fallback is a relative name,
    // so the working directory decides where it lies.
    return descriptor->config_path && *descriptor->config_path ? descriptor->config_path : "config.ini";
}

bool is_snes(const LaunchDescriptor* descriptor) {
    // A null or empty system name counts as another system, which turns import and export off.
    return descriptor->system_name && *descriptor->system_name &&
           equal_ignoring_case(descriptor->system_name, "SUPER NINTENDO");
}

bool row_offered(const SnesConfigRow& row, const LaunchDescriptor* descriptor) {
    // only_when is a pointer to a member, so the same row can be tested against whichever
    // descriptor is passed in.
    return !row.only_when || descriptor->*row.only_when != 0;
}

// The row's kind is not checked here; callers must have dealt with text rows first.
int32_t& int_field(LauncherSettings* settings, const SnesConfigRow& row) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(settings) + row.field);
}
int32_t int_field(const LauncherSettings* settings, const SnesConfigRow& row) {
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(settings) + row.field);
}
const char* text_field(const LauncherSettings* settings, const SnesConfigRow& row) {
    return reinterpret_cast<const char*>(settings) + row.field;
}

bool parse_integer(const std::string& text, int32_t minimum, int32_t maximum, int32_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an older error would make a good
    // number look bad.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be the number: "80x" and "x" are refused, and so is leading white space,
    // which strtol would skip.
    if (errno || *end || end == text.c_str() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    if (value < minimum || value > maximum) return false;
    *out = int32_t(value);
    return true;
}

// Case is ignored, and *out is left alone when no word matches.
template <size_t N>
bool parse_word(const Word (&words)[N], const std::string& text, int32_t* out) {
    for (const Word& word : words)
        if (equal_ignoring_case(word.text, text.c_str())) {
            *out = word.value;
            return true;
        }
    return false;
}

// On false the caller keeps the present setting. Text rows get false because import_line copies
// them itself.
bool parse_value(const SnesConfigRow& row, const std::string& text, int32_t* out) {
    switch (row.kind) {
    case RowKind::integer: return parse_integer(text, row.minimum, row.maximum, out);
    case RowKind::boolean:
        if (equal_ignoring_case(text.c_str(), "true")) return *out = 1, true;
        if (equal_ignoring_case(text.c_str(), "false")) return *out = 0, true;
        // Booleans also take digits within the row's range, so 0 and 1 pass while "2" and "yes"
        // are refused.
        return parse_integer(text, row.minimum, row.maximum, out);
    case RowKind::output_method: return parse_word(output_method_words, text, out);
    case RowKind::vsync: return parse_word(vsync_words, text, out);
    case RowKind::display_aspect: return parse_word(aspect_words, text, out);
    case RowKind::text: return false;
    }
    return false;
}

template <size_t N>
const char* word_for(const Word (&words)[N], int32_t value) {
    for (const Word& word : words)
        if (word.value == value) return word.text;
    return nullptr;
}

// The value must lie within the row's range. Outside it word_for can return null, from which a
// std::string must not be built; the export checks the range before calling.
std::string written_word(const SnesConfigRow& row, int32_t value) {
    switch (row.kind) {
    case RowKind::output_method: return word_for(output_method_words, value);
    case RowKind::vsync: return word_for(vsync_words, value);
    case RowKind::display_aspect: return word_for(aspect_words, value);
    default: return std::to_string(value);
    }
}

// A row that is not offered is treated like an unknown key, so its value in the file leaves the
// setting unchanged.
const SnesConfigRow* find_row(const std::string& section, const std::string& key, const LaunchDescriptor* descriptor) {
    for (const SnesConfigRow& row : snes_config_rows)
        if (equal_ignoring_case(row.section, section.c_str()) && equal_ignoring_case(row.key, key.c_str()) &&
            row_offered(row, descriptor))
            return &row;
    return nullptr;
}

void import_line(LauncherSettings* settings, const LaunchDescriptor* descriptor, std::string& section,
                 const std::string& raw) {
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') return;
    if (line[0] == '[') {
        const size_t close = line.find(']');
        // A header without its closing bracket empties the section, so the keys after it match no
        // row until the next proper header.
        section = close == std::string::npos ? "" : trimmed(line.substr(1, close - 1)).substr(0, 63);
        return;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    const SnesConfigRow* row = find_row(section, trimmed(line.substr(0, equals)), descriptor);
    if (!row) return;
    std::string value = trimmed(line.substr(equals + 1));
    if (row->kind == RowKind::text) {
        // Text keeps any ';' or '#', which file and folder names may contain. A value that does
        // not fit with its terminator is dropped whole, not cut: capacity 40 takes up to 39 bytes.
        // An empty value does clear the setting.
        if (value.size() < row->capacity)
            std::memcpy(reinterpret_cast<char*>(settings) + row->field, value.c_str(), value.size() + 1);
        return;
    }
    // For the other kinds a trailing comment is cut off: "80 ; loud" becomes "80". If nothing is
    // left, parsing fails and the setting stays.
    value = trimmed(value.substr(0, value.find_first_of(";#")));
    int32_t parsed = 0;
    if (parse_value(*row, value, &parsed)) int_field(settings, *row) = parsed;
}

// Looks no further than capacity bytes, so it can be used on a field that may lack its terminator.
bool terminated_within(const char* text, size_t capacity) { return std::memchr(text, '\0', capacity) != nullptr; }

}  // namespace

void pui_snes_config_import(LauncherSettings* settings, const LaunchDescriptor* descriptor) {
    if (!settings || !descriptor || !is_snes(descriptor)) return;
    FILE* file = std::fopen(config_path(descriptor), "r");
    if (!file) return;
    // Lives across the loop because a header applies to all the lines up to the next one. Keys
    // ahead of the first header match no row.
    std::string section;
    char piece[2048];
    bool skipping = false;  // inside a line longer than the buffer
    while (std::fgets(piece, sizeof piece, file)) {
        const size_t length = std::strlen(piece);
        const bool ended = length > 0 && piece[length - 1] == '\n';
        // A piece without a newline, short of the file's end, belongs to a line longer than the
        // buffer. A line of 5000 bytes comes as 2047, 2047 and 906: the first two set skipping,
        // and the third is passed over and clears it, so a tail is not mistaken for a line of its
        // own. A last line without a newline is still read.
        if (!ended && !std::feof(file)) {
            skipping = true;
            continue;
        }
        if (skipping) {
            skipping = false;
            continue;
        }
        import_line(settings, descriptor, section, piece);
    }
    std::fclose(file);
}

// The baseline is the state to compare against. Keys whose setting equals it are not written, so
// what the file holds for them stays.
void pui_snes_config_export(const LauncherSettings* final_settings, const LauncherSettings* baseline,
                            const LaunchDescriptor* descriptor) {
    if (!final_settings || !baseline || !descriptor || !is_snes(descriptor)) return;
    const char* path = config_path(descriptor);
    for (const SnesConfigRow& row : snes_config_rows) {
        if (!row_offered(row, descriptor)) continue;
        if (row.kind == RowKind::text) {
            const char* now = text_field(final_settings, row);
            const char* before = text_field(baseline, row);
            // Comes first because strcmp and strpbrk below read up to a terminator.
            if (!terminated_within(now, row.capacity) || !terminated_within(before, row.capacity)) continue;
            // A line break inside the value would spill into a second line of the file, so such a
            // text is not written.
            if (std::strcmp(now, before) == 0 || std::strpbrk(now, "\r\n")) continue;
            binds_ini_set_value(path, row.section, row.key, now);
            continue;
        }
        const int32_t now = int_field(final_settings, row);
        // Values out of range are not written. The test also keeps written_word within the values
        // that have a word.
        if (now == int_field(baseline, row) || now < row.minimum || now > row.maximum) continue;
        binds_ini_set_value(path, row.section, row.key, written_word(row, now).c_str());
    }
    // These two keys are derived from player_source and stand beside SourceP1 and SourceP2. When
    // player 0 goes from 0 to 2, the table loop writes SourceP1 as 2 and this one writes
    // EnableGamepad1 as true; going to 0 or 1 writes false. They have no row in the table, so
    // import does not read them back.
    for (int player = 0; player < 2; ++player) {
        if (final_settings->player_source[player] == baseline->player_source[player]) continue;
        binds_ini_set_value(path, "GamepadMap", player == 0 ? "EnableGamepad1" : "EnableGamepad2",
                            final_settings->player_source[player] == 2 ? "true" : "false");
    }
}
