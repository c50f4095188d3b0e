// Text helpers shared by the binding files: reading a file into lines,
// writing lines back through the atomic file write, ASCII case folding and
// the "key = value" line forms the console runtimes' INI files use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Binding files are small hand-edited texts; anything larger is not one.
constexpr size_t ini_file_cap = 4u << 20;

// The file split at line feeds, one carriage return before each line feed
// removed. A last segment after the final line feed is a line only when
// keep_tail is set (and it is not empty). False, lines empty, when the file
// cannot be read (missing, not a regular file, above the cap); missing, when
// given, tells whether nothing is at the path at all.
bool ini_read_lines(const char* path, std::vector<std::string>& lines, bool keep_tail = true,
                    bool* missing = nullptr);
// Every line followed by a line feed, replacing the file whole; false when
// it cannot be written (the old file is then left as it was).
bool ini_write_lines(const char* path, const std::vector<std::string>& lines);
bool ini_write_text(const char* path, const std::string& text);

bool ini_equals_nocase(std::string_view a, std::string_view b);
bool ini_starts_with_nocase(std::string_view text, std::string_view prefix);
std::string ini_lower(std::string_view text);
// Spaces and tabs only.
std::string_view ini_trim_blanks(std::string_view text);
std::string_view ini_skip_blanks(std::string_view text);
// Any white space, carriage returns and line feeds included.
std::string_view ini_trim_space(std::string_view text);
bool ini_is_blank(std::string_view text);

// The name of a header line "[name]" after leading blanks: the text up to
// the first "]" or the end. False when the line is no header.
bool ini_header_name(std::string_view line, std::string_view& name);
// True when the line, after leading blanks, is key followed by optional
// blanks and "=" (the key compared without case when nocase is set).
bool ini_line_has_key(std::string_view line, std::string_view key, bool nocase);
// Splits "key = value" at the first "=": key without trailing blanks, value
// without surrounding white space. False without "=".
bool ini_split_entry(std::string_view line, std::string_view& key, std::string_view& value);

// Calls visit(key, value) for each "key = value" line of every section of
// that name (compared without case), in file order, until visit answers
// false. Lines starting with "#" or ";" are comments; value is trimmed of
// white space and keeps any inline "#".
template <typename Visit>
void ini_for_each_entry(const std::vector<std::string>& lines, std::string_view section, Visit visit) {
    bool reading = false;
    for (const std::string& raw : lines) {
        std::string_view line = ini_trim_space(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        std::string_view name;
        if (ini_header_name(line, name)) {
            reading = ini_equals_nocase(name, section);
            continue;
        }
        std::string_view key, value;
        if (reading && ini_split_entry(line, key, value) && !visit(key, value)) return;
    }
}
// The value before an inline "#" comment, without blanks.
inline std::string_view ini_value_before_comment(std::string_view value) {
    return ini_trim_blanks(value.substr(0, value.find('#')));
}

// Copies text into a fixed buffer, cut at its end and always terminated.
void ini_copy(char* out, size_t size, std::string_view text);
// Reads a whole decimal number (an optional sign, digits); false otherwise.
bool ini_parse_int(std::string_view text, long& value);
