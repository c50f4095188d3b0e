/*
 * Draws the outcome of a disc check from top to bottom: a centred verdict line, a combo when there
 * are several discs to choose from, and a three-column table of single checks. draw_disc_checklist
 * runs these in order and reads the checks through disc_checks once a disc is selected. Nothing is
 * kept between frames here; the model supplies it all, and a new disc choice goes back through
 * verify_select_disc_slot. The badge and row helpers can be called on their own, but a row needs
 * an open table.
 */
#include "launcher/pages/verdict_rows.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "launcher/model/content_verification.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"

namespace {

// The text is the untranslated key; the drawing code passes it through launcher_text.
struct DiscVerdictLine {
    const char* text;
    ImVec4 colour;
    PuiTexture icon;
};

DiscVerdictLine disc_verdict_line(const LauncherModel* model, const LauncherTheme& theme) {
    const PuiPageTextures& icons = pui_page_textures();
    // Tested before the code, so a code without a selected disc is not shown as a verdict.
    if (!model->verdict.selected) return {"No disc selected", im_colour(theme.text_dim), icons.verdict_none};
    switch (model->verdict.code) {
    case 1: return {"Disc verified", im_colour(theme.ok), icons.verdict_ok};
    case 2: return {"Disc verified (warnings)", im_colour(theme.warn), icons.verdict_warn};
    case 3: return {"Disc verification failed", ImVec4(0.945f, 0.322f, 0.322f, 1.0f), icons.verdict_bad};
    default: return {"Disc not recognized", im_colour(theme.warn), icons.verdict_none};
    }
}

void draw_disc_verdict_line(const LauncherModel* model, const LauncherTheme& theme, float width) {
    const DiscVerdictLine line = disc_verdict_line(model, theme);
    const float icon_height = 1.35f * ImGui::GetTextLineHeight();
    // Keeps the picture's proportions: with a 20 px text line the icon is 27 px high, and a 64x32
    // picture becomes 54 px wide. A height of zero gives a square instead of a division by zero.
    const float icon_width =
        line.icon.height > 0 ? icon_height * float(line.icon.width) / float(line.icon.height) : icon_height;
    const char* text = launcher_text(line.text);
    const float line_width = icon_width + 6 + ImGui::CalcTextSize(text).x;
    // Centres icon and text together: a 180 px line in 300 px moves 60 px right. One wider than
    // the space starts at the left edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - line_width) * 0.5f));
    if (line.icon.id) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddImage(pui_texture_id(line.icon), at,
                                             ImVec2(at.x + icon_width, at.y + icon_height));
        ImGui::Dummy(ImVec2(icon_width, icon_height));
    } else if (model->verdict.selected) {
        // Without a picture a drawn badge takes its place. Only code 1 gets the check mark; a pass
        // with warnings, code 2, shows the cross.
        draw_verdict_badge(model->verdict.code == 1, theme);
    } else {
        ImGui::Dummy(ImVec2(icon_width, icon_height));
    }
    ImGui::SameLine(0.0f, 6.0f);
    ImGui::TextColored(line.colour, "%s", text);
    ImGui::Dummy(ImVec2(0, 8));
}

void draw_disc_selection(LauncherModel* model, const LauncherTheme& theme, float width) {
    const int count = launcher_model_get_disc_slot_count(model);
    // A locked selection, or fewer than two slots, leaves nothing to choose.
    if (model->selection_locked || count <= 1) return;
    ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("Disc Selection"));
    ImGui::Dummy(ImVec2(0, 4));
    const int current = launcher_model_get_current_disc_slot(model);
    ImGui::SetNextItemWidth(width);
    // A negative slot means none is current, and the closed combo is then blank.
    if (ImGui::BeginCombo("##disc_selection", current >= 0 ? launcher_model_get_disc_label(model, current) : "")) {
        for (int slot = 0; slot < count; ++slot) {
            // ImGui derives ids from labels, so the slot number keeps two discs with the same
            // label apart.
            ImGui::PushID(slot);
            if (ImGui::Selectable(launcher_model_get_disc_label(model, slot), slot == current))
                verify_select_disc_slot(model, slot);
            if (slot == current) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::Dummy(ImVec2(0, 10));
}

}  // namespace

// The values are matched by position, so their order must follow DiscChecks: disc_word_3 becomes
// sbi_state, disc_word_4 track_count and disc_layout_word_1 tracks_match. Text is passed by
// pointer, so the result must not outlive the model's strings.
DiscChecks disc_checks(const LauncherModel* model) {
    return {model->disc_serial,          model->disc_region,         model->disc_recognised != 0,
            model->disc_word_3,          model->disc_word_4,         model->disc_layout_word_1 != 0,
            model->disc_note};
}

void draw_verdict_badge(bool ok, const LauncherTheme& theme) {
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Turns fractions of the text height into screen positions: with h = 20 the point (0.40, 0.76)
    // lies 8 px right of the cursor and 15.2 px below it.
    auto point = [&](float x, float y) { return ImVec2(at.x + x * h, at.y + y * h); };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (ok) {
        const ImU32 ink = im_colour_u32(theme.ok);
        draw->AddLine(point(0.16f, 0.50f), point(0.40f, 0.76f), ink, 2.0f);
        draw->AddLine(point(0.40f, 0.76f), point(0.84f, 0.24f), ink, 2.0f);
    } else {
        const ImU32 ink = im_colour_u32(theme.warn);
        draw->AddLine(point(0.22f, 0.26f), point(0.78f, 0.74f), ink, 2.0f);
        draw->AddLine(point(0.22f, 0.74f), point(0.78f, 0.26f), ink, 2.0f);
    }
    ImGui::Dummy(ImVec2(h, h));
}

// Call between BeginTable and EndTable of a table with three columns. The value is looked up by
// launcher_text as well as the label.
void draw_verdict_row(const char* label, const char* value, const LauncherTheme& theme, bool with_badge, bool ok) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text(label));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(launcher_text(value));
    ImGui::TableNextColumn();
    if (with_badge) draw_verdict_badge(ok, theme);
}

void draw_disc_checklist(LauncherModel* model, const LauncherTheme& theme, float width) {
    draw_disc_verdict_line(model, theme, width);
    draw_disc_selection(model, theme, width);
    const bool netplay = model->netplay_service != nullptr;
    const ContentVerdict& v = model->verdict;
    // EndTable may be called only when BeginTable returned true, hence the return here.
    if (!ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp)) return;
    // Measured on the translated text, so a longer translation widens the column: 100 px of text
    // gives 118.
    const float key_width = std::max(96.0f, ImGui::CalcTextSize(launcher_text("ISO header")).x + 18);
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, key_width);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28);
    const char* dash = "\xE2\x80\x94";
    if (!v.selected) {
        // The rows keep their places with a dash and no badge, so the table does not jump when a
        // disc is selected.
        for (const char* label : {"Serial", "Region", "ISO header", "SBI File"})
            draw_verdict_row(label, dash, theme, false, false);
        ImGui::EndTable();
        return;
    }
    const DiscChecks checks = disc_checks(model);
    const bool serial = checks.serial[0] != '\0';
    const bool region = checks.region[0] != '\0';
    draw_verdict_row("Serial", serial ? checks.serial : dash, theme, true, serial);
    draw_verdict_row("Region", region ? checks.region : dash, theme, true, region);
    draw_verdict_row("ISO header", checks.iso_header ? "OK" : "Mismatch", theme, true, checks.iso_header);
    if (checks.sbi_state == 2) draw_verdict_row("SBI File", "OK", theme, true, true);
    else if (checks.sbi_state == 1) draw_verdict_row("SBI File", "Missing", theme, true, false);
    else draw_verdict_row("SBI File", "N/A", theme, checks.sbi_state != 0, false);
    // Only netplay builds on the track layout here. A count of 0 with a note still gets the row,
    // showing a dash.
    if (netplay && (checks.track_count > 0 || checks.track_note[0])) {
        char count[16];
        std::snprintf(count, sizeof count, "%d", checks.track_count);
        draw_verdict_row("Tracks", checks.track_count > 0 ? count : dash, theme, true, checks.tracks_match);
    }
    ImGui::EndTable();
    // Placed after the table so that the note can use the full width. The wrap position is counted
    // from the window's left edge, so the cursor's x is added to width.
    if (netplay && checks.track_note[0] && !checks.tracks_match) {
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextColored(im_colour(theme.warn), "%s", checks.track_note);
        ImGui::PopTextWrapPos();
    }
}
