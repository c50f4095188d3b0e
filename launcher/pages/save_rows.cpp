/*
 * Draws the rows for one game's own files: its password, its battery save and its ROM patch.
 * draw_save_row puts the password line above the save line, while draw_rom_patch fills a bordered
 * child of its own. The rows are rebuilt per frame from the LauncherModel, and changes go back
 * through launcher_model calls, partly from file picker callbacks. The state kept here between
 * frames is password_edit, which holds the typed text until Save or Cancel ends the edit.
 */
#include "launcher/pages/save_rows.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/players.h"
#include "launcher/model/rom_patch_media.h"
#include "launcher/pages/page_paths.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"

namespace {

// The password editor, one per process.
struct PasswordEdit {
    // Holds up to 127 bytes and the terminator. Edit refills it from the model, so text dropped by
    // Cancel does not come back.
    char buffer[128];
    bool editing;
};
PasswordEdit password_edit{};

// One non-empty path is enough; a null path and an empty one count alike.
bool password_offered(const LauncherModel* model) {
    return (model->identity_text_path && *model->identity_text_path) ||
           (model->identity_save_path && *model->identity_save_path);
}

// Opens the file on each call and asks for its end position, so a file of 0 bytes still counts as
// a save. A null, empty or unopenable path gives false.
bool save_file_exists(const char* path) {
    if (!path || !*path) return false;
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    const bool sized = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) >= 0;
    std::fclose(file);
    return sized;
}

// Returns a pointer into path, so the result lives no longer than path does. Both separators
// count: "a/b\c.srm" gives "c.srm". The path must not be null.
const char* file_name_of(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    return name;
}

// The longest prefix of name that fits the width with "…" after it.
std::string fit_file_name(const char* name, float width) {
    if (width <= 0 || ImGui::CalcTextSize(name).x <= width) return name;
    const size_t length = std::strlen(name);
    for (size_t keep = length; keep-- > 0;) {
        char candidate[132];
        std::snprintf(candidate, sizeof candidate, "%.*s…", int(keep), name);
        if (ImGui::CalcTextSize(candidate).x <= width) return candidate;
    }
    return "…";
}

void draw_password_line(LauncherModel* model, const LauncherTheme& theme) {
    const float s = theme.space[1];
    const char* label = model->identity_label && *model->identity_label ? model->identity_label : "Password";
    const float row_x = ImGui::GetCursorPosX();
    const float row_width = ImGui::GetContentRegionAvail().x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text(label));
    ImGui::SameLine(0.0f, theme.space[3]);
    if (password_edit.editing) {
        // Leaves room for two buttons of 84 and the gap before each: with 500 available and s at 8
        // the field gets 500 - 168 - 16 = 316. It keeps at least 80 in a narrow window.
        ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - 168 - 2 * s));
        ImGui::InputText("##pwedit", password_edit.buffer, sizeof password_edit.buffer);
        ImGui::SameLine(0.0f, s);
        if (ImGui::Button(launcher_text("Save"), ImVec2(84, 30))) {
            launcher_model_save_identity(model, password_edit.buffer);
            password_edit.editing = false;
        }
        ImGui::SameLine(0.0f, s);
        if (ImGui::Button(launcher_text("Cancel"), ImVec2(84, 30))) password_edit.editing = false;
        // While editing, the stored code and the Edit button below are left out.
        return;
    }
    ImGui::AlignTextToFramePadding();
    if (model->identity_code[0]) ImGui::TextUnformatted(model->identity_code);
    else ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("(Not set)"));
    ImGui::SameLine(row_x + row_width - 84);
    if (ImGui::Button(launcher_text("Edit"), ImVec2(84, 30))) {
        std::snprintf(password_edit.buffer, sizeof password_edit.buffer, "%s", model->identity_code);
        password_edit.editing = true;
    }
}

void draw_save_line(LauncherModel* model, const LauncherTheme& theme) {
    const float s = theme.space[1];
    const float row_x = ImGui::GetCursorPosX();
    const float row_width = ImGui::GetContentRegionAvail().x;
    // Read once, so the text and the Clear button agree within a frame; a deletion shows on the
    // next one.
    const bool exists = save_file_exists(model->save_path);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("Save"));
    ImGui::SameLine(row_x + 76);
    if (!exists) {
        ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("no save yet"));
    } else {
        const float space = row_width - (168 + s) - theme.space[2];
        ImGui::TextUnformatted(fit_file_name(file_name_of(model->save_path), space).c_str());
    }
    ImGui::SameLine(row_x + row_width - 168 - s);
    if (ImGui::Button("Import", ImVec2(84, 30)))
        request_file_picker(model, "Import SRAM save", {"*.srm", "*.sav"}, "Battery save (.srm .sav)",
                            [model](const char* path) {
                                // A picker answer without a path leaves the current save alone.
                                if (path) launcher_model_import_save(model, path);
                            });
    ImGui::SameLine(0.0f, s);
    ImGui::BeginDisabled(!exists);
    if (ImGui::Button(launcher_text("Clear"), ImVec2(84, 30))) launcher_model_delete_save(model);
    ImGui::EndDisabled();
}

}  // namespace

// A profile with two save slots shows the section even without a save path, one with a single slot
// needs has_save_path, and other counts hide it.
bool save_section_visible(const LauncherModel* model) {
    if (!model || !model->profile) return false;
    if (model->profile->save_slot_count == 2) return true;
    return model->profile->save_slot_count == 1 && model->has_save_path;
}

void draw_save_row(LauncherModel* model, const LauncherTheme& theme) {
    if (password_offered(model)) {
        draw_password_line(model, theme);
        // Returns before the spacer, so a password line on its own leaves no gap under it.
        if (!model->has_save_path) return;
        ImGui::Dummy(ImVec2(0, 4));
    }
    if (model->has_save_path) draw_save_line(model, theme);
}

void draw_rom_patch(LauncherModel* model, const LauncherTheme& theme) {
    if (!model || !model->rom_patch_supported) return;
    if (ImGui::BeginChild("##rom_patch", ImVec2(0, 170), pages_child_borders)) {
        draw_section_title("ROM PATCH");
        // The checkbox flips this copy; the stored setting changes through the toggle call, which
        // runs just on the frame of a click.
        bool enabled = model->settings.rom_patch_enabled != 0;
        if (ImGui::Checkbox(launcher_text("Enable ROM patch"), &enabled)) launcher_model_toggle_rom_patch(model);
        const char* path = model->settings.rom_patch_path;
        ImGui::SameLine(ImGui::GetContentRegionAvail().x - 95 - 70 - 8);
        if (ImGui::Button(launcher_text("Browse..."), ImVec2(95, 28)))
            request_file_picker(model, "Select ROM patch", {"*.ips", "*.ips32", "*.bps"}, "ROM patches",
                                [model](const char* picked) {
                                    // Checked against the size of the settings field before the
                                    // path is stored there.
                                    if (page_path_fits(model, picked, sizeof model->settings.rom_patch_path))
                                        launcher_model_set_rom_patch_path(model, picked);
                                });
        ImGui::SameLine(0.0f, 8.0f);
        ImGui::BeginDisabled(!path[0]);
        if (ImGui::Button(launcher_text("Clear"), ImVec2(70, 28))) launcher_model_clear_rom_patch(model);
        ImGui::EndDisabled();
        char shown[384];
        shorten_path_to_width(path[0] ? path : launcher_text("No patch selected"), shown, sizeof shown,
                              ImGui::GetContentRegionAvail().x);
        ImGui::TextColored(im_colour(theme.text_dim), "%s", shown);
        // The text above may be shortened, so the tooltip gives the full path.
        if (path[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
        if (model->rom_patch_hint && *model->rom_patch_hint) ImGui::TextWrapped("%s", launcher_text(model->rom_patch_hint));
        if (model->patch_status[0]) ImGui::TextColored(im_colour(theme.accent), "%s", model->patch_status);
    }
    // ImGui wants EndChild even when BeginChild returned false, so this stays outside the if.
    ImGui::EndChild();
}
