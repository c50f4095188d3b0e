// A setting row as the in-game menu draws it and the launcher's settings
// pages will: the label at the left, the value at the right (or on a line of
// its own under the label when both do not fit), the help wrapped clear of
// the value and of the - and + buttons, the row as tall as its texts need.
#pragma once

#include <imgui.h>

#include "ui_kit/launcher_theme.h"

struct UiSettingRow {
    const char* label;
    const char* value;
    const char* help;  // null or empty: none
    bool enabled;
    bool selected;  // the cursor's row: the value in the link colour
    bool stepper;   // - and + buttons at the right
    bool overlap;   // something is drawn over the row after it (an editor, the buttons)
    float s8, s16, row_height;  // the theme's spacing and row height this frame
    float button_width, button_gap;
};

// Where the row's texts went, and what the pointer did.
struct UiSettingRowPlace {
    ImVec2 min, max;
    ImVec2 value;  // offsets from min
    float help_y;
    float help_wrap;
    bool clicked;
};

// Lays the row out at the cursor and takes its clicks (a selectable the
// row's size); hover and selection follow ImGui's last item after it.
UiSettingRowPlace ui_setting_row_begin(const UiSettingRow& row);
// The label, the help and, unless the caller draws its own in its place,
// the value.
void ui_setting_row_texts(const UiSettingRow& row, const UiSettingRowPlace& place, const LauncherTheme& theme,
                          bool with_value);
// The - and + buttons of a stepper row: -1, +1, or 0 when neither was
// pressed.
int ui_setting_row_stepper(const UiSettingRow& row, const UiSettingRowPlace& place);
// Moves the cursor under the row.
void ui_setting_row_end(const UiSettingRowPlace& place);
