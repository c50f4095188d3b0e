/*
 * Draws a bordered panel with two buttons that choose between a fixed level and live light, and
 * under them the controls of the chosen side: one slider, or two text rows and a slider. Values
 * are read from the model's settings on each frame and changed through the launcher_model_set_
 * functions. Text being typed is the exception: it lives in two editors at file scope, is filled
 * from the stored text when Edit is pressed, and reaches the model on Enter or Save.
 */
#include "launcher/pages/solar_section.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "launcher/model/players.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"

namespace {

// An editor kept between frames: the text being typed and whether it is open.
template <size_t N>
struct SolarEditor {
    char buffer[N];
    bool editing;
};

// Both start closed and empty. One byte goes to the terminator, so they take 15 and 7 bytes of
// text. Being at file scope, they keep a half-typed text while the section is not drawn.
SolarEditor<16> postal_editor{};
SolarEditor<8> country_editor{};

// What differs between the two text rows, so that draw_text_row can serve both.
struct SolarTextRow {
    const char* label;
    const char* field_id;
    const char* save;
    const char* cancel;
    const char* edit;
    float minimum_width;
    const char* empty_text;
    void (*store)(LauncherModel* model, const char* text);
};

const SolarTextRow postal_row{"Postal code", "##solarzip", "Save", "Cancel", "Edit", 80,
                              "(not set — sensor stays dark)", launcher_model_set_solar_postal_code};
// ImGui hides what follows "##" but counts it in the widget's id. Without the suffixes this row's
// buttons would share their ids with the postal row's, as both can be open at once.
const SolarTextRow country_row{"Country", "##solarcc", "Save##cc", "Cancel##cc", "Edit##cc", 60, "us",
                               launcher_model_set_solar_country};

// N comes from the editor, so sizeof editor.buffer is the right limit for either row. An open
// editor draws the field with its buttons and returns; a closed one draws the stored text and
// Edit.
template <size_t N>
void draw_text_row(LauncherModel* model, const LauncherTheme& theme, const SolarTextRow& row, SolarEditor<N>& editor,
                   const char* stored) {
    const float s = theme.space[1];
    const float row_x = ImGui::GetCursorPosX();
    const float row_width = ImGui::GetContentRegionAvail().x;
    draw_row_label(row.label, theme);
    if (editor.editing) {
        // Leaves room for two 78 px buttons and two gaps. With 400 px left and a gap of 8 the
        // field gets 400 - 156 - 16 = 228 px; in a narrow panel it stops shrinking at the row's
        // minimum.
        ImGui::SetNextItemWidth(std::max(row.minimum_width, ImGui::GetContentRegionAvail().x - 156 - 2 * s));
        const bool entered =
            ImGui::InputText(row.field_id, editor.buffer, sizeof editor.buffer, ImGuiInputTextFlags_EnterReturnsTrue);
        bool save = entered;
        // On the frame Enter is pressed the text is already accepted, so the Save button is left
        // out.
        if (!entered) {
            ImGui::SameLine(0.0f, s);
            save = ImGui::Button(launcher_text(row.save), ImVec2(78, 28));
        }
        if (save) {
            row.store(model, editor.buffer);
            editor.editing = false;
        }
        ImGui::SameLine(0.0f, s);
        // Closing is enough to discard the text, because Edit fills the buffer afresh.
        if (ImGui::Button(launcher_text(row.cancel), ImVec2(78, 28))) editor.editing = false;
        return;
    }
    ImGui::AlignTextToFramePadding();
    if (stored[0]) ImGui::TextUnformatted(stored);
    else ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text(row.empty_text));
    // Counted from the row's start, taken before the label was drawn, so the button ends at the
    // right edge whatever the text's length.
    ImGui::SameLine(row_x + row_width - 78);
    if (ImGui::Button(launcher_text(row.edit), ImVec2(78, 28))) {
        std::snprintf(editor.buffer, sizeof editor.buffer, "%s", stored);
        editor.editing = true;
    }
}

void draw_light_source_buttons(LauncherModel* model, const LauncherTheme& theme) {
    const float s = theme.space[1];
    const float row_x = ImGui::GetCursorPosX();
    const float row_width = ImGui::GetContentRegionAvail().x;
    draw_row_label("Light source", theme);
    // The check marks show the choice stored before this frame's click.
    const bool fixed = model->settings.solar_fixed != 0;
    // Two 96 px buttons and the gap between them, flush with the right edge.
    ImGui::SameLine(row_x + row_width - 192 - s);
    const bool live_clicked = ImGui::Button(fixed ? "Live" : "Live \xE2\x9C\x93", ImVec2(96, 28));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_text("Read the current sunlight where you are."));
    ImGui::SameLine(0.0f, s);
    const bool fixed_clicked = ImGui::Button(fixed ? "Fixed \xE2\x9C\x93" : "Fixed", ImVec2(96, 28));
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", launcher_text("Hold a chosen level. Makes no network request."));
    if (live_clicked) launcher_model_set_solar_fixed(model, 0);
    if (fixed_clicked) launcher_model_set_solar_fixed(model, 1);
}

// The slider must stay the last item drawn here: callers ask ImGui::IsItemEdited and IsItemHovered
// about it right after the call.
void draw_right_slider(const LauncherTheme& theme, const char* label, const char* id, int* value, int low, int high,
                       const char* format) {
    const float row_x = ImGui::GetCursorPosX();
    const float row_width = ImGui::GetContentRegionAvail().x;
    draw_row_label(label, theme);
    ImGui::SameLine(row_x + row_width - 200);
    ImGui::SetNextItemWidth(200);
    ImGui::SliderInt(id, value, low, high, format);
}

}  // namespace

bool solar_section_visible(const LauncherModel* model) { return model && model->solar_sensor; }

void draw_solar_section(LauncherModel* model, const LauncherTheme& theme) {
    // A null model gives an empty child. EndChild stands outside the condition because ImGui
    // requires it whatever BeginChild returned.
    if (ImGui::BeginChild("solar", ImVec2(0, 0), pages_child_borders | ImGuiChildFlags_AutoResizeY) && model) {
        draw_section_title("SOLAR SENSOR");
        draw_light_source_buttons(model, theme);
        ImGui::Dummy(ImVec2(0, 4));
        LauncherSettings& s = model->settings;
        if (s.solar_fixed) {
            // The slider moves a local copy, and the setter is called only on frames where the
            // user changed it.
            int level = s.solar_level;
            draw_right_slider(theme, "Level", "##solarlevel", &level, 0, 8, "%d / 8");
            if (ImGui::IsItemEdited()) launcher_model_set_solar_level(model, level);
        } else {
            draw_text_row(model, theme, postal_row, postal_editor, s.solar_postal_code);
            ImGui::Dummy(ImVec2(0, 4));
            draw_text_row(model, theme, country_row, country_editor, s.solar_country);
            ImGui::Dummy(ImVec2(0, 4));
            // Zero or less counts as not set and is shown as 900. That figure is not stored until
            // the slider is moved.
            int full_sun = s.solar_full_sun > 0 ? s.solar_full_sun : 900;
            draw_right_slider(theme, "Full sun", "##solarfullsun", &full_sun, 300, 1200, "%d W/m\xC2\xB2");
            if (ImGui::IsItemEdited()) launcher_model_set_solar_full_sun(model, full_sun);
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", launcher_text("Irradiance that reads as a full gauge. Lower it in winter or at "
                                                      "high latitude."));
        }
    }
    ImGui::EndChild();
}
