/*
 * Tests how shader presets are found, named, stored and recognised again, using real files in a
 * scratch folder. Scanning turns a folder tree into display names with paths; the stored path is
 * what a settings record would keep, and matching compares such a path with a preset on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/pages/shader_presets.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

TEST(ShaderPresets, DisplayNames) {
    // The extension goes, and each "/", "-" or "_" becomes one space, so "x__y" keeps two. Only
    // the first letter of a word is raised: "mIxed" becomes "MIxed".
    const std::pair<const char*, const char*> cases[] = {
        {"crt_easy-mode.glsl", "Crt Easy Mode"},
        {"tv/scan-lines.glslp", "Tv Scan Lines"},
        {"already Upper.glsl", "Already Upper"},
        {"x__y.glsl", "X  Y"},
        {"mIxed.GLSL", "MIxed"},
    };
    for (const auto& [relative, name] : cases) EXPECT_EQ(shader_preset_display_name(relative), name) << relative;
}

TEST(ShaderPresets, ScanListsPresetsByNameAndSkipsHiddenAndDrafts) {
    ScratchFolder folder("shaders");
    folder.file("zeta.glsl");
    // The upper-case extension must be accepted too.
    folder.file("tv/scan-lines.GLSLP");
    folder.file("crt_easy-mode.glsl");
    folder.file("notes.txt");
    // A leading "_" or "." hides an entry whether it is on the folder or on the file, at the top
    // level or below.
    folder.file("_drafts/wip.glsl");
    folder.file("tv/_old.glsl");
    folder.file(".cache/x.glsl");
    folder.file("tv/.hidden.glslp");
    fs::create_directories(folder.path / "real");
    folder.file("real/linked.glsl");
    // The link leads to the same preset again; "Real Linked" must be listed once, so linked
    // folders are not entered.
    fs::create_directory_symlink(folder.path / "real", folder.path / "link_to_real");

    std::vector<std::string> listed;
    for (const ShaderPreset& preset : list_shader_presets(folder.path.string())) {
        listed.push_back(preset.display_name);
        EXPECT_TRUE(fs::is_regular_file(preset.path)) << preset.path;
    }
    // The order follows display names, not creation order.
    EXPECT_EQ(listed, (std::vector<std::string>{"Crt Easy Mode", "Real Linked", "Tv Scan Lines", "Zeta"}));
    EXPECT_TRUE(list_shader_presets((folder.path / "missing").string()).empty());
}

TEST(ShaderPresets, StoredPathIsRelativeToTheBaseWithItsPrefix) {
    ScratchFolder folder("shader_paths");
    const fs::path preset = folder.file("assets/shaders/tv/scan.glslp");
    const std::string shaders = (folder.path / "assets/shaders").string();
    // The base is stripped and the prefix put in front, so both bases here give the same result. A
    // preset outside the base is reached through "..", even though "other" is never created.
    EXPECT_EQ(shader_preset_stored_path(preset.string(), folder.path.string(), ""), "assets/shaders/tv/scan.glslp");
    EXPECT_EQ(shader_preset_stored_path(preset.string(), shaders, "assets/shaders"), "assets/shaders/tv/scan.glslp");
    EXPECT_EQ(shader_preset_stored_path(preset.string(), (folder.path / "other").string(), ""),
              "../assets/shaders/tv/scan.glslp");
}

TEST(ShaderPresets, MatchesByFileIdentity) {
    ScratchFolder folder("shader_match");
    const fs::path preset = folder.file("a/crt.glsl");
    folder.file("a/other.glsl");
    // The two spellings differ as strings but lead to one file, so comparing text would fail here.
    EXPECT_TRUE(shader_preset_matches(preset.string(), (folder.path / "a/../a/crt.glsl").c_str()));
    EXPECT_FALSE(shader_preset_matches(preset.string(), (folder.path / "a/other.glsl").c_str()));
    // A path with no file behind it, an empty one and null are all plain mismatches, not errors.
    EXPECT_FALSE(shader_preset_matches(preset.string(), (folder.path / "a/missing.glsl").c_str()));
    EXPECT_FALSE(shader_preset_matches(preset.string(), ""));
    EXPECT_FALSE(shader_preset_matches(preset.string(), nullptr));
}
