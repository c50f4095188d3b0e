// A grid of picture cells, as the save-state browser shows its slots: as
// many columns of at least the smallest width as fit (up to a limit), each
// cell a line that selects it, the picture with an outline round the
// selected one, and a caption under it.
#pragma once

#include <imgui.h>

struct UiSlotGrid {
    int columns;
    float cell_width;
    float gap;
};
UiSlotGrid ui_slot_grid(float width, float cell_min_width, float gap, int max_columns);
// Before cell i: on the same line unless it starts a row.
void ui_slot_grid_place(const UiSlotGrid& grid, int i);

struct UiSlotCell {
    const char* label;
    bool selected;
    ImTextureID picture;  // null: the placeholder
    float picture_height;
    const char* caption;
    bool scroll_here;  // bring the selected cell to the middle of the view
};
// True when the line or the picture was clicked.
bool ui_slot_cell(int id, const UiSlotGrid& grid, const UiSlotCell& cell);

// A picture, or while it has none a rounded placeholder of its size.
void ui_picture_or_placeholder(ImTextureID picture, ImVec2 size);
