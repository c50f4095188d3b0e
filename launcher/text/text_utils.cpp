/*
 * Cuts texts to a pixel width by measuring ever shorter candidates with ImGui's current font, so
 * an ImGui context with a font must be active. Asset paths are normalised to forward slashes and,
 * unless absolute, placed under the executable's folder.
 */
#include "launcher/text/text_utils.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// U+2026 takes three UTF-8 bytes; with the terminator that makes the four bytes the header asks of
// out_size.
const char ellipsis[] = "\xE2\x80\xA6";

bool is_drive_letter_path(const std::string& path) {
    // A path shorter than three characters yields a zero here, which fails the letter test and so
    // keeps the later indexes from being read.
    const char c = path.size() >= 3 ? path[0] : '\0';
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':' && path[2] == '/';
}

}  // namespace

void shorten_path_to_width(const char* text, char* out, size_t out_size, float max_width) {
    if (!out || out_size == 0) return;
    const char* path = text ? text : "";
    if (ImGui::CalcTextSize(path).x <= max_width) {
        std::snprintf(out, out_size, "%s", path);
        return;
    }
    char candidate[320];
    const size_t length = std::strlen(path);
    // Candidates drop one more leading byte each time, so the first that fits is also the longest.
    // When none fits, the ellipsis alone is written, even if it is wider than the limit.
    for (size_t i = 1; i < length; ++i) {
        std::snprintf(candidate, sizeof candidate, "%s%s", ellipsis, path + i);
        if (ImGui::CalcTextSize(candidate).x <= max_width) {
            std::snprintf(out, out_size, "%s", candidate);
            return;
        }
    }
    std::snprintf(out, out_size, "%s", ellipsis);
}

std::string shorten_text_to_width(std::string text, float max_width) {
    if (ImGui::CalcTextSize(text.c_str()).x <= max_width) return text;
    while (!text.empty()) {
        if (ImGui::CalcTextSize((text + "...").c_str()).x <= max_width) return text + "...";
        // Drop the last UTF-8 character whole, never leaving half of one.
        size_t end = text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        // Continuation bytes have the form 10xxxxxx, so the scan stops on a lead byte: for "aé"
        // (61 C3 A9) it goes from A9 back to C3 and both are erased.
        text.erase(end);
    }
    return "...";
}

std::string resolve_asset_path(const char* relative) {
    std::string path = relative ? relative : "";
    // Must precede the absolute test, which looks for a forward slash: "C:\x" is recognised only
    // once it reads "C:/x".
    std::replace(path.begin(), path.end(), '\\', '/');
    if ((!path.empty() && path[0] == '/') || is_drive_letter_path(path)) return path;
    char* base = SDL_GetBasePath();
    // Without a base folder the path stays relative, to be resolved against the working directory.
    if (!base) return path;
    std::string folder = base;
    SDL_free(base);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + path;
}

std::string path_to_utf8_string(const std::filesystem::path& path) { return path.string(); }
