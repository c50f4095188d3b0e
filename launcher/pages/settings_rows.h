// The settings page's layout and the rows every settings and mod-option
// row is built from.
#pragma once

#include "launcher/model/display_settings.h"
#include "launcher/model/launcher_model.h"
#include "runtime/launcher_mod_provider.h"
#include "ui_kit/launcher_theme.h"

void draw_settings_page(LauncherModel* model, const LauncherTheme& theme);
// Whether the page drew two columns this frame (the sections size their
// children by it).
bool settings_page_two_columns();

// Begins a section's bordered child in a settings column: it grows with its
// rows when it grows or the page is stacked, else it fills the column's
// fixed height without a scroll bar. The caller ends it.
bool begin_settings_section_child(const char* id, bool grows);

// The label on the left with its help on hover; afterwards the cursor
// stands where a control of control_width must start to end at the right
// edge (never closer than the medium spacing to the label).
void draw_setting_label(const char* label, const LauncherTheme& theme, float control_width);
float setting_combo_width(const char* label, const LauncherTheme& theme, bool with_arrow, float widest);
float setting_cycle_button_width(LauncherModel* model, const char* label, const LauncherTheme& theme,
                                 LauncherCycleFunction cycle, LauncherLabelFunction label_of);
// Visitor for launcher_model_visit_cycle_labels: user is the widest width (float).
void measure_label_width(const char* label, void* widest, int length);

// The label of a mod option row; sets the next item's width.
void draw_option_label(const char* label);
// The numeric row of a mod option; true when a committed value was written
// into value (128 bytes).
bool draw_numeric_option(const PlinthLauncherCModOption& option, char* value, bool audio_form);
