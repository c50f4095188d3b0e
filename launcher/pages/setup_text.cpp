/*
 * Supplies the setup wizard's text rules: it finds the console kind by a search of the system name
 * that ignores case, numbers the steps and finds UTF-8 cut points.
 */
#include "launcher/pages/setup_text.h"

#include <cstring>

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

struct KindNames {
    SetupConsoleKind kind;
    const char* names[3];
};

const KindNames setup_kind_table[] = {
    {SetupConsoleKind::playstation, {"PLAYSTATION", "PSX", "PS1"}},
    {SetupConsoleKind::game_boy_advance, {"GAME BOY ADVANCE", "GBA", nullptr}},
    {SetupConsoleKind::super_nintendo, {"SUPER NINTENDO", "SNES", nullptr}},
};

}  // namespace

bool text_contains_nocase(const char* haystack, const char* needle) {
    if (!haystack || !needle || !*haystack) return false;
    const size_t needle_length = std::strlen(needle);
    for (const char* start = haystack; *start; ++start) {
        size_t i = 0;
        while (i < needle_length && start[i] && fold(start[i]) == fold(needle[i])) ++i;
        // An empty needle matches at the first start, as i and its length are both 0.
        if (i == needle_length) return true;
    }
    return false;
}

SetupConsoleKind setup_console_kind(const char* system_name) {
    for (const KindNames& row : setup_kind_table)
        for (const char* name : row.names)
            if (name && text_contains_nocase(system_name, name)) return row.kind;
    return SetupConsoleKind::other;
}

SetupStepNumbers setup_step_numbers(bool needs_bios) {
    const int bios = needs_bios ? 1 : 0;
    // With a BIOS this gives 1, 2, 3; without one 0, 1, 2.
    return {bios, bios + 1, bios + 2};
}

size_t utf8_boundary_at_or_before(const std::string& text, size_t length) {
    // Keeps the index below inside the text. For the bytes C3 A9, length 1 steps back to 0.
    if (length >= text.size()) return text.size();
    // Continuation bytes are 10xxxxxx; step back to the byte that starts one.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}
