/*
 * Keeps the list of ignored and blocked accounts in one static table and mirrors it to an ini
 * file. moderation_load comes first: it empties the table, fills it from the file and fixes the
 * path that later saves use. moderation_set changes the table and writes the whole file again,
 * while the queries search or walk the table in memory. There is no lock, so callers must share
 * one thread.
 */
#include "launcher/model/moderation.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/selection_files.h"
#include "records/atomic_file.h"

namespace {

constexpr size_t line_limit = 511;

const char moderation_header[] =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";
// sizeof counts the NUL, hence the minus 1. Any edit of the header text must change this number
// too.
static_assert(sizeof moderation_header - 1 == 561);

// Only the first count entries are valid; later slots may hold old data.
struct ModerationTable {
    ModerationEntry entries[moderation_capacity];
    int count;
    char path[1024];
    bool loaded;
};
ModerationTable table;

// Indexed by level; 0 means not listed and has no section. moderation_load spells the same names
// out itself, so both places must change together.
const char* const level_sections[3] = {nullptr, "ignored", "blocked"};

int find(const char* id) {
    for (int i = 0; i < table.count; ++i)
        if (std::strcmp(table.entries[i].id, id) == 0) return i;
    return -1;
}

// Does not look for an existing id; moderation_set does that before calling. False means the table
// is full.
bool append_entry(const char* id, const char* label, int level) {
    if (table.count >= moderation_capacity) return false;
    ModerationEntry& entry = table.entries[table.count++];
    launcher_text_copy(entry.id, sizeof entry.id, id);
    launcher_text_copy(entry.label, sizeof entry.label, label);
    entry.level = level;
    return true;
}

// One entry line under a known section: "id = label", or the id alone.
void load_entry(char* line, int level) {
    // The first equals sign splits the line, so "abc = Bob = x" gives the id "abc" and the label
    // "Bob = x".
    char* equals = std::strchr(line, '=');
    char* label = const_cast<char*>("");
    if (equals) {
        *equals = '\0';
        label = equals + 1;
        moderation_trim(label);
        moderation_trim(line);
    }
    // An id of 40 characters or more is skipped, since cutting it could name another account.
    if (!line[0] || std::strlen(line) > sizeof(ModerationEntry::id) - 1) return;
    append_entry(line, label, level);
}

}  // namespace

void moderation_trim(char* line) {
    if (!line) return;
    size_t start = 0;
    while (line[start] == ' ' || line[start] == '\t') ++start;
    size_t length = std::strlen(line + start);
    // The ranges overlap, which memmove allows; the extra byte carries the NUL. "  [ignored]\r\n"
    // ends as "[ignored]", so files with either line ending load alike.
    std::memmove(line, line + start, length + 1);
    while (length && std::strchr(" \t\r\n", line[length - 1])) line[--length] = '\0';
}

void moderation_load(const char* directory) {
    table.count = 0;
    // Set even when no file exists, so the first change can create one.
    table.loaded = true;
    std::snprintf(table.path, sizeof table.path, "%s/moderation.ini", directory && directory[0] ? directory : ".");
    FILE* file = std::fopen(table.path, "rb");
    if (!file) return;
    char line[line_limit + 1];
    // Entries before the first known section are skipped, as are those under an unknown one.
    int level = 0;
    while (table.count < moderation_capacity && std::fgets(line, sizeof line, file)) {
        moderation_trim(line);
        if (!line[0] || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            level = std::strcmp(line, "[ignored]") == 0 ? 1 : std::strcmp(line, "[blocked]") == 0 ? 2 : 0;
            continue;
        }
        if (level) load_entry(line, level);
    }
    std::fclose(file);
}

int moderation_save() {
    if (!table.loaded) return -1;
    std::string text = moderation_header;
    // One pass per level groups the entries by section; a heading is written only when its first
    // entry turns up, so an empty level leaves no section.
    for (int level = 1; level <= 2; ++level) {
        bool opened = false;
        for (int i = 0; i < table.count; ++i) {
            const ModerationEntry& entry = table.entries[i];
            if (entry.level != level) continue;
            if (!opened) text += std::string("\n[") + level_sections[level] + "]\n";
            opened = true;
            text += std::string(entry.id) + " = " + entry.label + "\n";
        }
    }
    return atomic_write_file(table.path, text.data(), text.size()) ? 0 : -1;
}

void moderation_set(const char* id, const char* label, int level) {
    if (!id || !id[0]) return;
    const int index = find(id);
    if (index >= 0) {
        ModerationEntry& entry = table.entries[index];
        if (level == 0) {
            // The last entry fills the gap, so removal changes the order: with 5 entries, removing
            // index 1 moves index 4 there and leaves 4.
            entry = table.entries[--table.count];
        } else {
            entry.level = level;
            // An empty or null label keeps the known name.
            if (label && label[0]) launcher_text_copy(entry.label, sizeof entry.label, label);
        }
    } else if (level == 0 || !append_entry(id, label, level)) {
        return;
    }
    moderation_save();
}

int moderation_level(const char* id) {
    if (!id || !id[0]) return 0;
    const int index = find(id);
    return index >= 0 ? table.entries[index].level : 0;
}

int moderation_is_listed(const char* id) { return moderation_level(id) != 0; }
int moderation_is_blocked(const char* id) { return moderation_level(id) == 2; }
int moderation_count() { return table.count; }

// Walks the table with indexes from 0 to moderation_count() - 1; each output may be null. An index
// holds only until the next removal.
int moderation_entry(int index, char* id, size_t id_size, char* label, size_t label_size, int* level) {
    if (index < 0 || index >= table.count) return 0;
    const ModerationEntry& entry = table.entries[index];
    if (id && id_size) launcher_text_copy(id, id_size, entry.id);
    if (label && label_size) launcher_text_copy(label, label_size, entry.label);
    if (level) *level = entry.level;
    return 1;
}

// Joins the blocked ids with semicolons and returns the length the full list needs, without the
// NUL, even when the buffer is null or too small.
size_t moderation_blocked_ids(char* buffer, size_t size) {
    size_t length = 0;
    bool writing = buffer && size;
    if (writing) buffer[0] = '\0';
    for (int i = 0; i < table.count; ++i) {
        const ModerationEntry& entry = table.entries[i];
        if (entry.level != 2) continue;
        const size_t piece = std::strlen(entry.id) + (length ? 1 : 0);
        // Strictly less leaves room for the NUL. For "ab" and "cde" in 6 bytes, the second needs 2
        // + 4 = 6, so the buffer keeps "ab" and the result is 6.
        if (writing && length + piece < size) {
            std::snprintf(buffer + length, size - length, "%s%s", length ? ";" : "", entry.id);
        } else {
            // Stays off for the rest, so a shorter later id cannot slip in after a gap; ids are
            // written whole or not at all.
            writing = false;
        }
        length += piece;
    }
    return length;
}
