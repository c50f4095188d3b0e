/*
 * Lays out, draws and hit-tests one settings row in ImGui's immediate mode. The begin step
 * measures the texts, fills a place record and submits a selectable covering the row; the text and
 * stepper steps then draw over it from that record, and the end step moves the cursor below. Begin
 * must run first, with the same row values as the later steps. Texts go straight to the draw list,
 * so they submit no item and the selectable stays ImGui's last one until the buttons.
 */
#include "ui_kit/setting_row.h"

#include <algorithm>

#include "ui_kit/widgets.h"

UiSettingRowPlace ui_setting_row_begin(const UiSettingRow& row) {
    // Must equal the offset from the right edge that ui_setting_row_stepper uses: buttons of 30, a
    // gap of 4 and s8 of 8 keep 72 free.
    const float reserve = row.stepper ? 2 * row.button_width + row.button_gap + row.s8 : 0.0f;
    const bool has_help = row.help && row.help[0];
    const float line = ImGui::GetTextLineHeight();
    const float row_width = ImGui::GetContentRegionAvail().x;
    const float text_right = row_width - row.s16 - reserve;
    const float value_width = ImGui::CalcTextSize(row.value).x;
    UiSettingRowPlace place = {};
    float y = row.s8 + line;
    // With s16 16, a label of 100, s8 8 and text_right 300, a value up to 176 wide shares the
    // label's line.
    if (row.s16 + ImGui::CalcTextSize(row.label).x + row.s8 + value_width <= text_right) {
        place.value = ImVec2(text_right - value_width, row.s8);
    } else {
        place.value = ImVec2(std::max(text_right - value_width, row.s16), y + 2);
        y += line + 2;
    }
    // ImGui takes a wrap width of zero as no wrapping, so a very narrow row is held at 1.
    place.help_wrap = std::max(text_right - row.s16, 1.0f);
    if (has_help) {
        place.help_y = y + 2;
        y = place.help_y + ImGui::CalcTextSize(row.help, nullptr, false, place.help_wrap).y;
    }
    const float height = std::max(row.row_height + (has_help ? row.s8 : 0.0f), y + row.s8);
    place.min = ImGui::GetCursorScreenPos();
    place.max = ImVec2(place.min.x + row_width, place.min.y + height);
    const ImGuiSelectableFlags flags = row.overlap ? ImGuiSelectableFlags_AllowOverlap : 0;
    // The label is the same for each row, so rows in one window need distinct IDs pushed by the
    // caller.
    place.clicked = ImGui::Selectable("##setting", row.selected, flags, ImVec2(row_width, height));
    return place;
}

void ui_setting_row_texts(const UiSettingRow& row, const UiSettingRowPlace& place, const LauncherTheme& theme,
                          bool with_value) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 label_colour =
        ImGui::GetColorU32(row.enabled ? ui_colour(theme.text) : ui_colour(theme.text_dim, 0.65f));
    draw->AddText(ImVec2(place.min.x + row.s16, place.min.y + row.s8), label_colour, row.label);
    if (row.help && row.help[0])
        draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(place.min.x + row.s16, place.min.y + place.help_y),
                      ImGui::GetColorU32(ui_colour(theme.text_dim)), row.help, nullptr, place.help_wrap);
    if (!with_value) return;
    const ImU32 value_colour =
        ImGui::GetColorU32(row.selected && row.enabled ? ui_colour(theme.link) : ui_colour(theme.text_dim));
    draw->AddText(ImVec2(place.min.x + place.value.x, place.min.y + place.value.y), value_colour, row.value);
}

int ui_setting_row_stepper(const UiSettingRow& row, const UiSettingRowPlace& place) {
    if (!row.stepper || !row.enabled) return 0;
    const float h = place.max.y - place.min.y;
    const ImVec2 button(row.button_width, std::max(0.72f * h, ImGui::GetFrameHeight()));
    ImGui::SetCursorScreenPos(
        ImVec2(place.max.x - row.s8 - 2 * row.button_width - row.button_gap, place.min.y + (h - button.y) * 0.5f));
    int step = ImGui::Button("-", button) ? -1 : 0;
    ImGui::SameLine(0.0f, row.button_gap);
    if (ImGui::Button("+", button)) step = 1;
    return step;
}

void ui_setting_row_end(const UiSettingRowPlace& place) {
    ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.max.y + ImGui::GetStyle().ItemSpacing.y));
    // ImGui grows the window's content only for submitted items, so the moved cursor needs an
    // empty one after it.
    ImGui::Dummy(ImVec2(0, 0));
}
