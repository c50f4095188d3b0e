/*
 * Computes a column layout from the width at hand and draws selectable picture cells into it. The
 * caller builds the grid once, then for each index calls the place function before the cell, since
 * that decides whether the cell continues the current line.
 */
#include "ui_kit/slot_grid.h"

#include <algorithm>

namespace {

const ImU32 selection_outline = IM_COL32(100, 178, 255, 255);
const ImU32 placeholder_colour = IM_COL32(25, 32, 45, 255);
constexpr float label_height = 20.0f;

}  // namespace

UiSlotGrid ui_slot_grid(float width, float cell_min_width, float gap, int max_columns) {
    // A width of 640 with a minimum of 200 gives 3 columns; a gap of 10 then leaves (640 - 20) /
    // 3, about 206.7, per cell. The lower bound of 1 keeps the divisor and the later modulo from
    // being zero.
    const int columns = std::clamp(int(width / cell_min_width), 1, max_columns);
    return {columns, (width - float(columns - 1) * gap) / float(columns), gap};
}

void ui_slot_grid_place(const UiSlotGrid& grid, int i) {
    if (i % grid.columns != 0) ImGui::SameLine(0.0f, grid.gap);
}

void ui_picture_or_placeholder(ImTextureID picture, ImVec2 size) {
    if (picture) {
        ImGui::Image(picture, size);
        return;
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), placeholder_colour, 4.0f);
    ImGui::Dummy(size);
}

bool ui_slot_cell(int id, const UiSlotGrid& grid, const UiSlotCell& cell) {
    ImGui::PushID(id);
    ImGui::BeginGroup();
    bool clicked = ImGui::Selectable(cell.label, cell.selected, 0, ImVec2(grid.cell_width, label_height));
    const ImVec2 size(grid.cell_width, cell.picture_height);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ui_picture_or_placeholder(cell.picture, size);
    // Tests the last item, so it must directly follow the picture or its placeholder.
    clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left) || clicked;
    if (cell.selected) {
        ImGui::GetWindowDrawList()->AddRect(at, ImVec2(at.x + size.x, at.y + size.y), selection_outline, 3.0f, 0, 2.0f);
        if (cell.scroll_here) ImGui::SetScrollHereY(0.5f);
    }
    ImGui::TextUnformatted(cell.caption);
    ImGui::EndGroup();
    ImGui::PopID();
    return clicked;
}
