/*
 * Walks a folder tree for shader files, names each from its relative path, and converts between a
 * preset's path and the text kept in settings. A scan passes the fixed shaders folder to the
 * listing function, which filters entries through the two local helpers. Filesystem queries report
 * through error codes, so failures become an empty or shorter list, false, or the unchanged path.
 */
#include "launcher/pages/shader_presets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "launcher/pages/pages_shell.h"

namespace fs = std::filesystem;

namespace {

bool shader_extension(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".glsl" || extension == ".glslp";
}

// Needs a path relative to the scanned folder: with a full path, a dot folder above it would hide
// every preset.
bool hidden_component(const fs::path& relative) {
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (!name.empty() && (name[0] == '_' || name[0] == '.')) return true;
    }
    return false;
}

}  // namespace

std::string shader_preset_display_name(const std::string& relative_path) {
    fs::path stem = fs::path(relative_path);
    // Drops only the last extension, so "crt.v2.glsl" becomes "Crt.v2"; a dot starts no new word.
    stem.replace_extension();
    std::string name = stem.generic_string();
    bool word_start = true;
    for (char& c : name) {
        if (c == '-' || c == '_' || c == '/') c = ' ';
        if (c == ' ') {
            word_start = true;
            continue;
        }
        if (word_start) c = char(std::toupper(static_cast<unsigned char>(c)));
        word_start = false;
    }
    return name;
}

std::vector<ShaderPreset> list_shader_presets(const std::string& folder) {
    std::vector<ShaderPreset> presets;
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (error || !fs::exists(status)) return presets;
    fs::recursive_directory_iterator it(folder, error);
    // The walk ends at its first error with what it has found.
    while (!error && it != fs::recursive_directory_iterator()) {
        const fs::directory_entry& entry = *it;
        // Kept apart from the walk's error so that one unreadable entry is skipped without ending
        // the loop.
        std::error_code entry_error;
        if (entry.is_regular_file(entry_error) && shader_extension(entry.path())) {
            const fs::path relative = entry.path().lexically_relative(folder);
            if (!relative.empty() && !hidden_component(relative))
                presets.push_back({shader_preset_display_name(relative.generic_string()),
                                   entry.path().generic_string()});
        }
        it.increment(error);
    }
    std::sort(presets.begin(), presets.end(),
              [](const ShaderPreset& a, const ShaderPreset& b) { return a.display_name < b.display_name; });
    return presets;
}

bool shader_preset_matches(const std::string& preset_path, const char* stored_path) {
    if (!stored_path || !*stored_path) return false;
    std::error_code error;
    // Compares file identity, not text, so different spellings of one path match; a missing file
    // gives an error and falls through.
    if (fs::equivalent(preset_path, stored_path, error) && !error) return true;
    error.clear();
    return fs::equivalent(preset_path, resolve_asset_path(stored_path), error) && !error;
}

std::string shader_preset_stored_path(const std::string& preset_path, const std::string& base,
                                      const std::string& prefix) {
    std::error_code error;
    const fs::path relative = fs::relative(preset_path, base, error);
    // The result is empty when no relative path exists, such as across Windows drives.
    if (error || relative.empty()) return preset_path;
    if (prefix.empty()) return relative.generic_string();
    // With base "/g" and prefix "shaders", "/g/tv/a.glsl" is stored as "shaders/tv/a.glsl".
    return (fs::path(prefix) / relative).generic_string();
}

const std::string& shader_presets_folder() {
    static const std::string folder = resolve_asset_path("assets/shaders");
    return folder;
}

const std::vector<ShaderPreset>& scan_shader_presets() {
    // Every call refills this one vector, so references to its elements must not be held across
    // scans.
    static std::vector<ShaderPreset> presets;
    presets = list_shader_presets(shader_presets_folder());
    return presets;
}
