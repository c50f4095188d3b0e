// What the memory-card manager draws: the dashboard's save section with the
// "Open Memory Card Manager" button, each card slot's pane, and the three
// confirmation dialogs. The manager window around the panes is the launcher
// shell's.
#pragma once

#include <cstddef>

#include <imgui.h>

#include "launcher/model/launcher_model.h"
#include "launcher/netplay/card_manager.h"
#include "ui_kit/launcher_theme.h"

void draw_save_section(LauncherModel* model, const LauncherTheme& theme);

namespace card_manager_ui {

void draw_card_pane(int slot, ImVec2 size);
void dialogs();

// The drag-and-drop payload of a save between the panes.
inline constexpr const char* save_payload_type = "PS1_CARD_SAVE";
struct SavePayload {
    int32_t slot;
    uint8_t unused[4];
    uint64_t save_index;
    uint64_t revision;
};
static_assert(offsetof(SavePayload, save_index) == 8);
static_assert(sizeof(SavePayload) == 24);

// Lines the five footer buttons of a pane take at that width.
int footer_line_count(int slot, float width);

}  // namespace card_manager_ui
