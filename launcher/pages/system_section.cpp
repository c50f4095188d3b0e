/*
 * Draws the panel for choosing a BIOS file and builds the picker request behind its buttons. The
 * panel takes one of two rows: the labelled one when the model carries a bios_label, otherwise one
 * that depends on the profile's id. Both begin with draw_bios_value, which leaves the cursor where
 * the row's button belongs. The chosen path lives in the model's settings and is read on each
 * frame; the picker's callback and the clearing buttons change it through
 * launcher_model_set_bios_path, where an empty string means no chosen file.
 */
#include "launcher/pages/system_section.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/launcher_jobs.h"
#include "launcher/model/readiness.h"
#include "launcher/pages/page_paths.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"

namespace {

// A missing profile or id matches nothing, so callers need no null checks of their own.
bool profile_is(const LauncherModel* model, const char* id) {
    return model->profile && model->profile->id && std::strcmp(model->profile->id, id) == 0;
}

void wrapped_coloured(const ImVec4& colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// shorten_path_to_width drops the front of the text, so a long path still shows its file name.
void draw_value(const char* text, const ImVec4& colour, float width) {
    char shown[192];
    shorten_path_to_width(text, shown, sizeof shown, width);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(colour, "%s", shown);
}

// "BIOS", the chosen path (or the empty text, dimmed) cut to the room left
// beside a button of button_width, then the cursor at that button's place.
// Returns the row's start x.
float draw_bios_value(LauncherModel* model, const LauncherTheme& theme, float button_width, const char* empty_text) {
    const char* path = model->settings.bios_path;
    const float row_x = ImGui::GetCursorPosX();
    const float row_width = ImGui::GetContentRegionAvail().x;
    draw_row_label("BIOS", theme);
    // With 300 px left, a 120 px button and a gap of 8, the value gets 172 px. The floor of 50
    // keeps the width from reaching zero or below in a narrow panel.
    const float field = std::max(50.0f, ImGui::GetContentRegionAvail().x - button_width - theme.space[1]);
    if (path[0]) draw_value(path, im_colour(theme.text), field);
    else draw_value(launcher_text(empty_text), im_colour(theme.text_dim), field);
    ImGui::SameLine(row_x + row_width - button_width);
    return row_x;
}

// Reached only with a non-empty bios_label, which is why label is used without a null check.
void draw_labelled_bios_row(LauncherModel* model, const LauncherTheme& theme) {
    const char* label = model->bios_label;
    const char* path = model->settings.bios_path;
    // The last argument is seen only while no path is set, so a BIOS that is ok at that point was
    // not picked by hand.
    draw_bios_value(model, theme, 120, model->bios_ok ? "Found automatically" : "Not selected");
    if (ImGui::Button(launcher_text("Select BIOS..."), ImVec2(120, 34))) {
        char title[160];
        std::snprintf(title, sizeof title, "Select %s", label);
        request_bios_picker(model, title, false);
    }
    char status[320];
    // The model's own status text goes first; the label with "OK" or "required" is the fallback
    // when it is empty.
    if (model->bios_text[0]) std::snprintf(status, sizeof status, "%s", model->bios_text);
    else std::snprintf(status, sizeof status, "%s %s", label, launcher_text(model->bios_ok ? "OK" : "required"));
    // A refused BIOS is shown in the warning colour even when bios_ok is set.
    wrapped_coloured(model->bios_ok && !model->bios_refused ? im_colour(theme.ok) : im_colour(theme.warn), status);
    if (!path[0]) return;
    if (ImGui::Button(launcher_text("Clear"), ImVec2(0, 34))) launcher_model_set_bios_path(model, "");
    if (ImGui::IsItemHovered()) {
        char tip[320];
        // The looked-up text serves as the format string, so a translation has to keep exactly one
        // %s for the label.
        std::snprintf(tip, sizeof tip,
                      launcher_text("Forget this file and look for %s automatically (beside the game, then in bios/)."),
                      label);
        ImGui::SetTooltip("%s", tip);
    }
}

void draw_fmv_optimize(LauncherModel* model, const LauncherTheme& theme) {
    ImGui::Dummy(ImVec2(0, 14));
    wrapped_coloured(im_colour(theme.text_dim),
                     launcher_text("Train this PC on the intro FMV, then rebuild with profile-guided optimization. "
                                   "Safe for rollback netplay — each peer may optimize independently."));
    ImGui::Dummy(ImVec2(0, 8));
    const ContentVerdict& v = model->verdict;
    // Needs a selected disc with a path and a size text other than "--", and no job running. The
    // same flag picks the tooltip below.
    const bool ready = v.selected && v.path[0] && std::strcmp(v.size_text, "--") != 0 && !model->job_running;
    ImGui::BeginDisabled(!ready);
    if (ImGui::Button(launcher_text("Optimize FMV Playback"), ImVec2(0, 34))) launcher_model_ask_fmv_optimize(model);
    ImGui::EndDisabled();
    // ImGui reports disabled items as not hovered unless this flag is given, and the disabled
    // button is the one that needs its reason shown.
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    // When a job is running and no disc is selected either, the job is the reason given.
    const char* tip = ready ? "Instrument → play intro (~3 min) → rebuild with PGO. Uses existing generated C (no "
                              "setup wizard)."
                            : model->job_running ? "A build job is already running." : "Select a disc image first.";
    ImGui::SetTooltip("%s", launcher_text(tip));
}

// Consoles that carry their own BIOS logic: the bundled OpenBIOS on the
// PlayStation, a retail dump on the Game Boy Advance.
void draw_profile_bios_row(LauncherModel* model, const LauncherTheme& theme) {
    const bool gba = profile_is(model, "gba");
    const bool psx = profile_is(model, "psx");
    const char* path = model->settings.bios_path;
    const float row_x = draw_bios_value(model, theme, 96, gba ? "Retail GBA BIOS required" : "OpenBIOS");
    if (ImGui::Button(launcher_text("Browse"), ImVec2(96, 34)))
        request_bios_picker(model, gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file", false);
    // With no path there is nothing to clear. The PlayStation goes on, because its button stays
    // visible but disabled and the FMV part may follow.
    if (!path[0] && !psx) return;
    // Repeats the width draw_row_label uses, label plus theme.space[2], so the second line starts
    // under the value. A change there has to be made here too.
    const float indent = ImGui::CalcTextSize(launcher_text("BIOS")).x + theme.space[2];
    ImGui::SetCursorPosX(row_x + indent);
    if (psx) {
        ImGui::BeginDisabled(!path[0]);
        if (ImGui::Button(launcher_text("Use OpenBIOS"), ImVec2(0, 34))) launcher_model_set_bios_path(model, "");
        ImGui::EndDisabled();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", launcher_text(path[0] ? "Switch to bundled OpenBIOS (no rebuild)."
                                                          : "OpenBIOS is already selected."));
        if (model->optimize_fmv) draw_fmv_optimize(model, theme);
        return;
    }
    if (ImGui::Button(launcher_text("Clear"), ImVec2(0, 34))) launcher_model_set_bios_path(model, "");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", launcher_text(gba ? "Remove this selection. A retail GBA BIOS is required before the "
                                                    "game can launch."
                                                  : "Stop using this BIOS and go back to the one included with this "
                                                    "build."));
}

}  // namespace

bool system_section_visible(const LauncherModel* model) { return launcher_model_bios_section_visible(model) != 0; }

void draw_system_section(LauncherModel* model, const LauncherTheme& theme) {
    if (ImGui::BeginChild("system", ImVec2(0, 0), pages_child_borders | ImGuiChildFlags_AutoResizeY))
        draw_system_panel(model, theme);
    ImGui::EndChild();
}

void draw_system_panel(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return;
    draw_section_title("SYSTEM");
    // The padding is pushed and popped around the rows, since both of them return early in places
    // and would otherwise leave it on the stack.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
    if (model->bios_label && *model->bios_label) draw_labelled_bios_row(model, theme);
    else draw_profile_bios_row(model, theme);
    ImGui::PopStyleVar();
}

// The model must not be null: it is read at once and again in the callback, so it also has to
// outlive the request.
void request_bios_picker(LauncherModel* model, const char* title, bool embedded) {
    PickerRequest request;
    request.title = title && *title ? title : "Select BIOS file";
    // The model's patterns replace the defaults instead of adding to them, and null entries are
    // skipped.
    if (model->bios_patterns && model->bios_pattern_count > 0) {
        for (int i = 0; i < model->bios_pattern_count; ++i)
            if (model->bios_patterns[i]) request.patterns.push_back(model->bios_patterns[i]);
        request.filter_label = model->bios_filter_label ? model->bios_filter_label : "BIOS image";
    } else {
        request.patterns = {"*.bin", "*.rom"};
        request.filter_label = "BIOS image (.bin .rom)";
    }
    request.path = model->settings.bios_path;
    request.embedded = embedded;
    request.on_result = [model](const char* path) {
        // The path is checked against the size of the settings field first. One that does not pass
        // leaves the current choice alone.
        if (page_path_fits(model, path, sizeof model->settings.bios_path)) launcher_model_set_bios_path(model, path);
    };
    open_picker_request(model, std::move(request));
}
