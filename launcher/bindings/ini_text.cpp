/*
 * Turns a binding file into lines and back, and takes single lines apart. The trimming and
 * splitting functions only narrow the view they are given, so their results are valid no longer
 * than the text behind them. Reading drops the carriage return before a line feed and writing adds
 * bare line feeds, so a rewritten file loses its CRLF endings.
 */
#include "launcher/bindings/ini_text.h"

#include "records/atomic_file.h"
#include "records/input_file.h"

#include <cctype>
#include <cstring>

bool ini_read_lines(const char* path, std::vector<std::string>& lines, bool keep_tail, bool* missing) {
    lines.clear();
    std::vector<uint8_t> bytes;
    InputProblem problem;
    bool ok = path && input_read_all(path, ini_file_cap, bytes, problem);
    // Set before the failure return, so a caller can tell an absent file, which it may create,
    // from one it could not read. A null path counts as missing.
    if (missing) *missing = !path || problem.missing;
    if (!ok) return false;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n') continue;
        size_t end = i;
        // The end > start test stops an empty first line from reading the byte before the buffer.
        // "a\r\nb" gives "a" here and leaves "b" to the tail below.
        if (end > start && bytes[end - 1] == '\r') --end;
        lines.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, end - start);
        start = i + 1;
    }
    if (keep_tail && start < bytes.size())
        lines.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, bytes.size() - start);
    return true;
}

bool ini_write_text(const char* path, const std::string& text) {
    return path && atomic_write_file(path, text.data(), text.size());
}

bool ini_write_lines(const char* path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return ini_write_text(path, text);
}

static char lower_char(char c) {
    // tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool ini_equals_nocase(std::string_view a, std::string_view b) {
    // With equal sizes, a prefix match is a full match.
    return a.size() == b.size() && ini_starts_with_nocase(a, b);
}

bool ini_starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower_char(text[i]) != lower_char(prefix[i])) return false;
    return true;
}

std::string ini_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower_char(c);
    return out;
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }
static bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view ini_skip_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view ini_trim_blanks(std::string_view text) {
    text = ini_skip_blanks(text);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view ini_trim_space(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool ini_is_blank(std::string_view text) { return ini_skip_blanks(text).empty(); }

bool ini_header_name(std::string_view line, std::string_view& name) {
    line = ini_skip_blanks(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    size_t close = line.find(']');
    // Blanks inside the brackets stay part of the name.
    name = close == std::string_view::npos ? line : line.substr(0, close);
    return true;
}

bool ini_line_has_key(std::string_view line, std::string_view key, bool nocase) {
    line = ini_skip_blanks(line);
    if (line.size() < key.size()) return false;
    bool same = nocase ? ini_starts_with_nocase(line, key) : line.substr(0, key.size()) == key;
    if (!same) return false;
    // Only blanks may stand between the key and "=", so the key Turbo does not match a line
    // "TurboToggle = F9".
    line = ini_skip_blanks(line.substr(key.size()));
    return !line.empty() && line.front() == '=';
}

bool ini_split_entry(std::string_view line, std::string_view& key, std::string_view& value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    // A line that begins with "=" still succeeds, with an empty key.
    key = ini_trim_space(line.substr(0, eq));
    value = ini_trim_space(line.substr(eq + 1));
    return true;
}

void ini_copy(char* out, size_t size, std::string_view text) {
    // A size of 0 must leave here, since size - 1 would wrap to a huge count below. The cut is by
    // bytes, so it can fall inside a UTF-8 character.
    if (!out || size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool ini_parse_int(std::string_view text, long& value) {
    if (text.empty() || text.size() > 18) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    // A sign without digits is no number. The result is assigned only at the end, so value keeps
    // its old content on failure; "-42" builds 4, then 42, and is negated last.
    if (i == text.size()) return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}
