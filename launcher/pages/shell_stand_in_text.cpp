// The shell's text helpers the pages use (pages_shell.h), standing in
// until the launcher shell lands: cutting texts to a pixel width and
// finding assets beside the executable.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "launcher/pages/pages_shell.h"

namespace {

const char ellipsis[] = "\xE2\x80\xA6";

}  // namespace

// Cuts from the front so that the file name survives: later and later starts are tried, and the
// first that fits is the longest ending that does. "/games/disc.cue" may become an ellipsis and
// "disc.cue". If none fits, the ellipsis alone is written, even where it is wider than max_width.
void shorten_path_to_width(const char* text, char* out, size_t out_size, float max_width) {
    if (!out || out_size == 0) return;
    const char* path = text ? text : "";
    if (ImGui::CalcTextSize(path).x <= max_width) {
        std::snprintf(out, out_size, "%s", path);
        return;
    }
    char candidate[320];
    const size_t length = std::strlen(path);
    for (size_t i = 1; i < length; ++i) {
        std::snprintf(candidate, sizeof candidate, "%s%s", ellipsis, path + i);
        if (ImGui::CalcTextSize(candidate).x <= max_width) {
            std::snprintf(out, out_size, "%s", candidate);
            return;
        }
    }
    std::snprintf(out, out_size, "%s", ellipsis);
}

// Cuts from the end, unlike the path version. The last resort is the three dots, whether or not
// they fit.
std::string shorten_text_to_width(std::string text, float max_width) {
    if (ImGui::CalcTextSize(text.c_str()).x <= max_width) return text;
    while (!text.empty()) {
        if (ImGui::CalcTextSize((text + "...").c_str()).x <= max_width) return text + "...";
        // Drop the last UTF-8 character whole.
        size_t end = text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.erase(end);
    }
    return "...";
}

std::string resolve_asset_path(const char* relative) {
    std::string path = relative ? relative : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       path[2] == '/';
    // Rooted paths and drive paths such as "C:/x" are returned with only their slashes changed.
    if ((!path.empty() && path[0] == '/') || drive) return path;
    char* base = SDL_GetBasePath();
    if (!base) return path;
    // The string from SDL belongs to the caller, so it is copied before it is freed.
    std::string folder = base;
    SDL_free(base);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + path;
}

