/*
 * Draws the memory-card manager as a modal popup, rebuilt on every call from the shared state()
 * and the two card() drafts. draw sizes and opens the popup, then lays out the backup folders, the
 * two panes, the status line and the nested details popup in that order, and closes it once
 * manager_open is false. The two functions for the run loop work on the same state without
 * drawing: one turns a quit into a pending action, the other answers a queued file choice.
 */
#include "launcher/shell/card_manager_window.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "launcher/model/launcher_helpers.h"
#include "launcher/netplay/card_manager.h"
#include "launcher/netplay/card_manager_view.h"
#include "launcher/netplay/card_service.h"
#include "launcher/pages/pages_shell.h"

namespace card_manager_ui {

namespace {

const char window_title[] = "Memory Card Manager";

void draw_backup_locations(LauncherModel* model) {
    if (!ImGui::CollapsingHeader(launcher_text("Backup locations (required before Save)"))) return;
    ImGui::TextWrapped("%s", launcher_text("Choose two folders on distinct local NTFS volumes. Opening cards creates "
                                           "no backups. Existing backup versions are verified and reused."));
    const CardServiceInstance& service = service_instance();
    static const char* const names[2] = {"Primary", "Secondary"};
    for (int location = 0; location < 2; ++location) {
        // Both rows have a button with the same label; the pushed index keeps their ImGui IDs
        // apart, without which the two buttons would clash.
        ImGui::PushID(location);
        const char* entry = service.table && service.table->entry_text
                                ? service.table->entry_text(service.handle, location)
                                : nullptr;
        ImGui::TextWrapped("%s: %s", launcher_text(names[location]),
                           entry && *entry ? entry : launcher_text("Not configured"));
        // location is captured by value because the built-in browser may answer frames later, long
        // after this loop has ended.
        if (ImGui::Button(launcher_text("Choose backup folder")))
            request_folder_picker(model, "Memory card backup folder",
                                  [location](const char* folder) { on_backup_folder_picked(location, folder); });
        ImGui::PopID();
    }
}

void draw_panes(float s) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // One text line plus spacing is kept free below the canvas for draw_status, which is drawn
    // next.
    const float line = ImGui::GetTextLineHeightWithSpacing() + style.ItemSpacing.y;
    const float height = std::max(70.0f, ImGui::GetContentRegionAvail().y - line);
    ImGui::BeginChild("cards_canvas", ImVec2(0, height), 0, ImGuiWindowFlags_HorizontalScrollbar);
    const float available = ImGui::GetContentRegionAvail().x;
    // The panes share the available width but do not shrink below 280 units each; a narrower
    // region scrolls sideways. With s = 1 and a spacing of 8, a region of 1008 gives two panes of
    // 500, while one of 500 gives a total of 568 and panes of 280.
    const float total = std::max(s * 560 + style.ItemSpacing.x, available);
    float pane_height = ImGui::GetContentRegionAvail().y;
    if (total > available) pane_height -= style.ScrollbarSize;
    const ImVec2 pane((total - style.ItemSpacing.x) / 2, std::max(60.0f, pane_height));
    draw_card_pane(0, pane);
    ImGui::SameLine(0, style.ItemSpacing.x);
    draw_card_pane(1, pane);
    ImGui::EndChild();
}

void draw_status() {
    const std::string& status = state().status;
    if (status.empty()) return;
    // The status is shortened to stay on the single line reserved for it, and the tooltip shows it
    // in full. Both calls treat it as plain text, so a percent sign in a path is not read as a
    // format.
    const std::string shown = shorten_text_to_width(status, ImGui::GetContentRegionAvail().x);
    ImGui::TextUnformatted(shown.c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", status.c_str());
}

void draw_details() {
    CardManagerState& manager = state();
    if (!manager.details_open) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Applied only when the popup appears, so a size the user drags it to is kept. The display
    // limit leaves 20 pixels on each side if the popup is centred.
    ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 40, 700.0f), std::min(display.y - 40, 570.0f)),
                             ImGuiCond_Appearing);
    // details_open is the lasting request and the popup follows it. Opening and beginning must
    // happen at the same ID level, here inside the manager's own popup, or ImGui would not match
    // the two names.
    if (!ImGui::IsPopupOpen("Save details")) ImGui::OpenPopup("Save details");
    bool open = true;
    if (!ImGui::BeginPopupModal("Save details", &open, ImGuiWindowFlags_NoSavedSettings)) {
        // When the title bar's cross is clicked, BeginPopupModal ends the popup itself and returns
        // false with open cleared. The request has to be dropped on this path too, or the next
        // frame would open the popup again, and EndPopup must not be called here.
        if (!open) manager.details_open = false;
        return;
    }
    const int slot = manager.details_card;
    const CardState& shown = card(slot);
    // The selection is checked against the current saves every frame, as it can be negative or
    // past the end. The popup then shows only its Close button.
    if (shown.selected >= 0 && size_t(shown.selected) < shown.saves.size()) {
        const CardSave& save = shown.saves[size_t(shown.selected)];
        ImGui::TextWrapped("%s", save.title.c_str());
        ImGui::Separator();
        ImGui::Text("Memory Card: %d", slot + 1);
        ImGui::TextWrapped("Path: %s", shown.path.c_str());
        ImGui::Text("PS1 file: %s", save.file_name.c_str());
        ImGui::Text("Game ID: %s", save.game_id.c_str());
        ImGui::Text("Region: %s", save.region.c_str());
        ImGui::Text("Size: %zu bytes | %zu blocks | %zu icon frames", size_t(save.size_bytes),
                    size_t(save.block_count), save.icon_frames.size());
        ImGui::Text("Structure: %s",
                    shown.structure_ok ? "Valid chain and directory" : "Card has errors / unsupported features");
        ImGui::TextDisabled("%s", "PS1 cards do not store per-save modification dates.");
        if (ImGui::CollapsingHeader("Raw Shift-JIS title (unchanged)")) ImGui::TextWrapped("%s", save.raw_title.c_str());
    }
    if (ImGui::Button("Close") || !open) manager.details_open = false;
    ImGui::EndPopup();
}

}  // namespace

void draw(LauncherModel* model) {
    CardManagerState& manager = state();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const CardManagerSizes sizes = card_manager_window_sizes(display.x, display.y, ImGui::GetFontSize());
    // Passed on every call, so the limits follow a change of display or font size, while the first
    // size below applies only when the window appears.
    ImGui::SetNextWindowSizeConstraints(ImVec2(sizes.min_width, sizes.min_height), ImVec2(sizes.max_width, sizes.max_height));
    ImGui::SetNextWindowSize(ImVec2(sizes.first_width, sizes.first_height), ImGuiCond_Appearing);
    if (!ImGui::IsPopupOpen(window_title)) ImGui::OpenPopup(window_title);
    bool open = true;
    if (!ImGui::BeginPopupModal(window_title, &open, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings))
        return;
    if (!open) {
        manager.pending = {};
        manager.pending.kind = pending_close;
        resume_pending_action();
    }
    ImGui::TextWrapped("%s", launcher_text("Drag or copy saves between card drafts. Disk files change only when you "
                                           "choose Save Card."));
    draw_backup_locations(model);
    draw_panes(ImGui::GetFontSize() / 16);
    draw_status();
    draw_details();
    dialogs();
    // Tested after all contents were drawn, so a close decided during this frame takes effect at
    // once. It must stay before EndPopup, since CloseCurrentPopup acts on the popup being built.
    if (!manager.manager_open) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace card_manager_ui

// Sizes are designed for a 16 pixel font and scale with it, then are capped at the display less 24
// pixels, so neither the minimum nor the first size exceeds the maximum. A font of 32 on 1280x720
// gives s = 2 and an area of 1256x696: the minimum is 1240x660 and the first size, 2560x1680
// before the cap, becomes 1256x696.
CardManagerSizes card_manager_window_sizes(float display_width, float display_height, float font_size) {
    const float s = font_size / 16;
    const float area_width = display_width - 24, area_height = display_height - 24;
    return {std::min(620 * s, area_width), std::min(330 * s, area_height), std::min(1280 * s, area_width),
            std::min(840 * s, area_height), area_width, area_height};
}

// With both drafts unchanged nothing is touched and the quit goes ahead. Otherwise any action
// already pending is replaced by the quit, which must be stored before resume_pending_action runs.
bool card_manager_hold_quit() {
    using namespace card_manager_ui;
    if (!card(0).dirty && !card(1).dirty) return false;
    CardManagerState& manager = state();
    manager.pending = {};
    manager.pending.kind = pending_quit;
    manager.manager_open = true;
    resume_pending_action();
    return true;
}

void card_manager_take_file_choice() {
    card_manager_ui::CardManagerState& manager = card_manager_ui::state();
    if (!manager.selection.pending) return;
    // Clearing the selection answers the choice once; later frames return at the check above and
    // leave the status alone.
    manager.selection = {};
    manager.status = "No writable card service is available on this platform.";
}
