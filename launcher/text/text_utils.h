// Texts cut to a pixel width with ImGui's current font, and the launcher's
// asset paths resolved beside the executable.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// The text, or "…" followed by its longest tail that fits: the start of a
// path is given up first so the file name stays visible. out_size >= 4.
void shorten_path_to_width(const char* text, char* out, size_t out_size, float max_width);
// The text, or the text with whole UTF-8 characters dropped from its end
// and "..." appended until it fits.
std::string shorten_text_to_width(std::string text, float max_width);
// Backslashes become slashes; an absolute path stays, anything else goes
// after the executable's folder (SDL_GetBasePath).
std::string resolve_asset_path(const char* relative);
std::string path_to_utf8_string(const std::filesystem::path& path);
