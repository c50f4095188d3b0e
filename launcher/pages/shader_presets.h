// The GLSL shader presets offered by the display section: every .glsl and
// .glslp file under assets/shaders, by a readable name.
#pragma once

#include <string>
#include <vector>

struct ShaderPreset {
    std::string display_name;  // "tv/scan-lines.glslp" is "Tv Scan Lines"
    std::string path;          // full path, generic form
};

// The presets under folder, sorted by display name; empty when the folder
// is missing or unreadable. Files and folders whose names begin with "_"
// or "." are left out (drafts and hidden files).
std::vector<ShaderPreset> list_shader_presets(const std::string& folder);

// The readable name of a preset from its path relative to the shaders
// folder: no extension, "-", "_" and "/" as blanks, every word capitalised.
std::string shader_preset_display_name(const std::string& relative_path);

// True when the stored setting names the preset's file, read as given or
// against the executable's folder; never for an empty or missing path.
bool shader_preset_matches(const std::string& preset_path, const char* stored_path);

// The text stored for a chosen preset: its path relative to base in
// generic form, with prefix in front when prefix is not empty; the full
// path when it cannot be made relative.
std::string shader_preset_stored_path(const std::string& preset_path, const std::string& base,
                                      const std::string& prefix);

// The preset list of the display section, rebuilt from the program's
// shaders folder by every scan and kept between scans.
const std::vector<ShaderPreset>& scan_shader_presets();
// The program's shaders folder (assets/shaders beside the executable).
const std::string& shader_presets_folder();
