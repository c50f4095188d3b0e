#include "settings/config_merge.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "settings/window_settings.h"

namespace {

constexpr size_t longest_line = 1023;  // longer lines are skipped by the reader

struct Line {
    std::string text;  // without its line end
    bool ended;        // a "\n" followed it
};

std::vector<Line> split_lines(const std::string& text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back({text.substr(start), false});
            break;
        }
        lines.push_back({text.substr(start, end - start), true});
        start = end + 1;
    }
    return lines;
}

std::string strip(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// What a line is to the reader.
struct Parsed {
    enum Kind { other, header, key } kind = other;
    std::string name;   // the section's or the key's
    std::string value;  // a key's
};

Parsed parse(const std::string& raw) {
    Parsed p;
    if (raw.size() > longest_line) return p;
    const std::string text = strip(raw);
    if (text.empty() || text[0] == '#' || text[0] == ';') return p;
    if (text[0] == '[') {
        const size_t close = text.find(']');
        p.kind = Parsed::header;
        p.name = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        return p;
    }
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return p;
    p.kind = Parsed::key;
    p.name = strip(text.substr(0, equals));
    p.value = strip(text.substr(equals + 1));
    return p;
}

bool same_name(const std::string& a, const std::string& b) { return text_equals_nocase(a.c_str(), b.c_str()); }

// As the reader matches them: binding sections by their exact prefix and
// player, the rest in any letter case.
bool same_section(const std::string& in_file, const std::string& owned) {
    for (const char* prefix : {"Keyboard.", "Gamepad."}) {
        const size_t n = std::strlen(prefix);
        if (owned.compare(0, n, prefix) != 0) continue;
        if (in_file.compare(0, n, prefix) != 0) return false;
        const std::string rest = owned.substr(n);
        return rest == "Shortcuts" ? same_name(in_file.substr(n), rest) : in_file.substr(n) == rest;
    }
    return same_name(in_file, owned);
}

struct OwnedKey {
    std::string name, value, line;
    bool present = false;
};

struct OwnedSection {
    std::string name;
    std::vector<Line> lines;  // as the layout has them, header first
    std::vector<OwnedKey> keys;
    size_t insert_after = 0;  // output line after which missing keys go (0: not in the file)
};

std::vector<OwnedSection> owned_sections(const std::string& layout) {
    std::vector<OwnedSection> sections;
    for (const Line& line : split_lines(layout)) {
        const Parsed p = parse(line.text);
        if (p.kind == Parsed::header) sections.push_back({p.name, {}, {}, 0});
        if (sections.empty()) continue;  // the layout's opening comment is for a new file only
        sections.back().lines.push_back(line);
        if (p.kind == Parsed::key) sections.back().keys.push_back({p.name, p.value, line.text});
    }
    return sections;
}

OwnedSection* find_section(std::vector<OwnedSection>& sections, const std::string& name) {
    for (OwnedSection& section : sections)
        if (same_section(name, section.name)) return &section;
    return nullptr;
}

OwnedKey* find_key(OwnedSection* section, const std::string& name) {
    if (!section) return nullptr;
    for (OwnedKey& key : section->keys)
        if (same_name(name, key.name)) return &key;
    return nullptr;
}

}  // namespace

bool config_text_is_settings(const std::string& text) {
    if (text.find('\0') != std::string::npos) return false;
    for (const Line& line : split_lines(text)) {
        const std::string stripped = strip(line.text);
        if (!stripped.empty() && stripped[0] != '#' && stripped[0] != ';' && stripped[0] != '[' &&
            stripped.find('=') == std::string::npos)
            return false;
    }
    return true;
}

std::string config_merge(const std::string& existing, const std::string& layout) {
    std::vector<OwnedSection> sections = owned_sections(layout);
    std::vector<Line> out;
    OwnedSection* current = nullptr;
    for (const Line& line : split_lines(existing)) {
        const Parsed p = parse(line.text);
        if (p.kind == Parsed::header) {
            current = find_section(sections, p.name);
            out.push_back(line);
            if (current) current->insert_after = out.size();
            continue;
        }
        OwnedKey* key = p.kind == Parsed::key ? find_key(current, p.name) : nullptr;
        if (!key) {
            out.push_back(line);
            continue;
        }
        key->present = true;
        // A value the reader reads the same stays as the user wrote it.
        out.push_back(p.value == key->value ? line : Line{key->line, line.ended});
        current->insert_after = out.size();
    }
    // The last line gets its end before anything follows it.
    auto end_last = [&out] {
        if (!out.empty()) out.back().ended = true;
    };
    // Missing keys go after the last line that placed their section, from
    // the bottom up so earlier positions stay valid.
    std::vector<std::pair<size_t, Line>> inserts;
    for (const OwnedSection& section : sections) {
        if (!section.insert_after) continue;
        for (const OwnedKey& key : section.keys)
            if (!key.present) inserts.push_back({section.insert_after, Line{key.line, true}});
    }
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) {
        if (it->first == out.size()) end_last();
        out.insert(out.begin() + long(it->first), it->second);
    }
    for (const OwnedSection& section : sections) {
        if (section.insert_after) continue;
        end_last();
        out.insert(out.end(), section.lines.begin(), section.lines.end());
    }
    std::string text;
    for (const Line& line : out) {
        text += line.text;
        if (line.ended) text += '\n';
    }
    return text;
}
