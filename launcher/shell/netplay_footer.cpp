/*
 * Draws the netplay controls either as one menu button or as a row of buttons, depending on the
 * width it is given. Both forms offer the same actions, and the last one depends on the tab: a
 * direct join on LAN, automatch elsewhere. The automatch label, state and tooltip are fetched anew
 * on each draw, so nothing is kept here between frames.
 */
#include "launcher/shell/netplay_footer.h"

#include <imgui.h>

#include <cstdio>

#include "launcher/netplay/netplay_actions.h"
#include "launcher/netplay/netplay_dialog_actions.h"
#include "launcher/netplay/netplay_widgets.h"

namespace {

constexpr float button_height = 46;

bool lan_tab(const LauncherModel* model) { return model->netplay_page.mode == netplay_mode_lan; }

// Refers to the last item drawn, so it must directly follow the automatch control. The flag lets
// the tooltip explain a disabled one too.
void automatch_tooltip(const NetplayAutomatchView& view) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", view.tooltip);
}

void draw_actions_menu(LauncherModel* model, float x, float row) {
    ImGui::SetCursorScreenPos(ImVec2(x, row));
    if (ImGui::Button("Actions##np_footer", ImVec2(160, button_height))) ImGui::OpenPopup("##netplay_footer_menu");
    // The popup is opened once by the click but asked for on every frame; while it is closed this
    // returns false, and EndPopup must not be called then.
    if (!ImGui::BeginPopup("##netplay_footer_menu")) return;
    ImGui::BeginChild("##np_footer_scroll", ImVec2(220, 168));
    if (ImGui::Selectable("Host Lobby")) open_host_lobby_dialog(model);
    if (ImGui::Selectable("Network Settings")) open_network_settings_dialog(model);
    if (ImGui::Selectable("Refresh")) netplay_footer_refresh(model);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reload server lobbies and rescan LAN/Direct IP");
    if (lan_tab(model)) {
        if (ImGui::Selectable("Join Direct")) open_join_direct_dialog(model);
    } else {
        const NetplayAutomatchView view = netplay_automatch_view(model);
        if (ImGui::Selectable(view.label, false, view.enabled ? 0 : ImGuiSelectableFlags_Disabled))
            netplay_press_automatch(model);
        automatch_tooltip(view);
    }
    ImGui::EndChild();
    ImGui::EndPopup();
}

void draw_footer_buttons(LauncherModel* model, float x, float row, float right) {
    ImGui::SetCursorScreenPos(ImVec2(x, row));
    if (page_action_button("##np_host", "Host Lobby", true, false, ImVec2(190, button_height)))
        open_host_lobby_dialog(model);
    // Offsets are the widths before plus gaps of 10: 190 + 10, then 170 + 10 more. The left group
    // ends at x + 500 and the last button takes 190 at the right edge, so the row needs 690 units
    // to stay clear of itself.
    ImGui::SetCursorScreenPos(ImVec2(x + 200, row));
    if (ImGui::Button("Network Settings", ImVec2(170, button_height))) open_network_settings_dialog(model);
    ImGui::SetCursorScreenPos(ImVec2(x + 380, row));
    if (ImGui::Button("Refresh", ImVec2(120, button_height))) netplay_footer_refresh(model);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reload server lobbies and rescan LAN/Direct IP");
    ImGui::SetCursorScreenPos(ImVec2(right - 190, row));
    if (lan_tab(model)) {
        if (ImGui::Button("Join Direct", ImVec2(190, button_height))) open_join_direct_dialog(model);
        return;
    }
    const NetplayAutomatchView view = netplay_automatch_view(model);
    if (page_action_button("##np_automatch", view.label, view.enabled, false, ImVec2(190, button_height)))
        netplay_press_automatch(model);
    automatch_tooltip(view);
    if (!view.queued) return;
    char waiting[32];
    std::snprintf(waiting, sizeof waiting, "%d waiting", view.status.waiting);
    const float text_width = ImGui::CalcTextSize(waiting).x;
    // Centres the count under the button: a text 60 wide starts 65 units in from the button's left
    // edge.
    ImGui::SetCursorScreenPos(ImVec2(right - 190 + (190 - text_width) / 2, row + button_height + 2));
    ImGui::TextUnformatted(waiting);
}

}  // namespace

// A width exactly equal to the limit already gets the full row.
void draw_netplay_footer(LauncherModel* model, const LauncherTheme&, float x, float row, float width) {
    if (width < netplay_footer_wide) draw_actions_menu(model, x, row);
    else draw_footer_buttons(model, x, row, x + width);
}
