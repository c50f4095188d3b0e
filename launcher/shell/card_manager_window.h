// The memory-card manager's window around its two card panes, and the run
// loop's duties towards it (a closing launcher with unsaved drafts, its
// queued file choice, its request to close the launcher).
#pragma once

#include "launcher/model/launcher_model.h"

namespace card_manager_ui {
void draw(LauncherModel* model);
}  // namespace card_manager_ui

// The smallest and the first size of the window for a display size and
// font size.
struct CardManagerSizes {
    float min_width, min_height;
    float first_width, first_height;
    float max_width, max_height;
};
CardManagerSizes card_manager_window_sizes(float display_width, float display_height, float font_size);

// A quit while a draft has unsaved changes: the manager opens with its
// question instead. True when the quit was withdrawn.
bool card_manager_hold_quit();
// After a presented frame: completes a queued file choice.
void card_manager_take_file_choice();
