/*
 * Loads the whole file as lines, changes or adds one of them and writes the full list back.
 * Nothing is kept between calls, so setting several values rereads and rewrites the file each
 * time.
 */
#include "launcher/bindings/ini_set_value.h"

#include "launcher/bindings/ini_text.h"

#include <string>
#include <vector>

namespace {

// A commented-out entry: "#", optional blanks, then the key and "=".
bool is_commented_entry(std::string_view line, std::string_view key) {
    // Only one "#" is removed, so "# Turbo = Tab" matches the key Turbo but "## Turbo = Tab" does
    // not.
    line = ini_skip_blanks(line);
    if (line.empty() || line.front() != '#') return false;
    return ini_line_has_key(line.substr(1), key, true);
}

bool is_live_entry(std::string_view line, std::string_view key) {
    std::string_view rest = ini_skip_blanks(line);
    return !(rest.empty() || rest.front() == '#') && ini_line_has_key(rest, key, true);
}

}  // namespace

bool binds_ini_set_value(const char* path, const char* section, const char* key, const char* value) {
    if (!path || !section || !key) return false;
    std::string entry = std::string(key) + " = " + (value ? value : "");
    if (entry.size() > 767) entry.resize(767);
    std::string header = "[" + std::string(section) + "]";
    if (header.size() > 95) header.resize(95);

    std::vector<std::string> lines;
    bool missing = false;
    if (!ini_read_lines(path, lines, true, &missing)) {
        if (!missing) return false;  // there is a file we could not read: keep it as it is
        return ini_write_lines(path, {header, entry});
    }

    // Staying at lines.size() means that no header matched.
    size_t begin = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (ini_header_name(lines[i], name) && ini_equals_nocase(name, section)) {
            begin = i;
            break;
        }
    }
    if (begin == lines.size()) {
        // Keeps one empty line before the new section, unless the file is empty or already ends
        // with one.
        if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
        lines.push_back(header);
        lines.push_back(entry);
        return ini_write_lines(path, lines);
    }
    // The section ends at the next header of any name or at the end of the file.
    size_t end = begin + 1;
    std::string_view ignored;
    while (end < lines.size() && !ini_header_name(lines[end], ignored)) ++end;

    for (size_t i = begin + 1; i < end; ++i)
        if (is_live_entry(lines[i], key)) {
            lines[i] = entry;
            return ini_write_lines(path, lines);
        }
    // A separate second pass, so that a commented example above a live entry is not chosen before
    // it.
    for (size_t i = begin + 1; i < end; ++i)
        if (is_commented_entry(lines[i], key)) {
            lines[i] = entry;
            return ini_write_lines(path, lines);
        }
    // With the header at 4, entries at 5 and 6 and a blank line at 7, this ends at 7 and the blank
    // line stays below the new entry. An empty section inserts right after its header.
    size_t insert_at = begin + 1;
    for (size_t i = begin + 1; i < end; ++i)
        if (!ini_is_blank(lines[i])) insert_at = i + 1;
    lines.insert(lines.begin() + static_cast<long>(insert_at), entry);
    return ini_write_lines(path, lines);
}
