// Text rules of the first-run setup wizard: which console's wording the
// host's system name selects, the step numbers, and a status cut to fit
// its fixed box.
#pragma once

#include <string>

// ASCII case folding only ("A" to "Z"); other bytes compare as they are.
// An empty haystack contains nothing. (Equality without case is the
// window's text_equals_nocase, or the model's launcher_ascii_iequals.)
bool text_contains_nocase(const char* haystack, const char* needle);

enum class SetupConsoleKind { other = 0, playstation = 1, game_boy_advance = 2, super_nintendo = 3 };

// By substring of the host's system name, first match wins.
SetupConsoleKind setup_console_kind(const char* system_name);

struct SetupStepNumbers {
    int bios;      // 0 when the system needs no BIOS
    int content;
    int generate;
};
SetupStepNumbers setup_step_numbers(bool needs_bios);

// The byte length at or below length that starts a UTF-8 character.
size_t utf8_boundary_at_or_before(const std::string& text, size_t length);

// The longest prefix of text, cut at a UTF-8 character boundary, that
// fits with "…" appended, as fits(candidate) judges; text itself when it
// fits whole.
template <typename Fits>
std::string shorten_status_to_fit(const std::string& text, Fits fits) {
    if (fits(text)) return text;
    // Halve the search range for the longest prefix that fits.
    size_t low = 0, high = text.size();
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (fits(text.substr(0, utf8_boundary_at_or_before(text, middle)) + "…")) low = middle;
        else high = middle - 1;
    }
    return text.substr(0, utf8_boundary_at_or_before(text, low)) + "…";
}
