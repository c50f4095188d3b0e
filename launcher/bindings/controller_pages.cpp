#include "launcher/bindings/binding_pages.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/bindings/binds_theme.h"
#include "launcher/shell/gamepads.h"
#include "launcher/bindings/pad_assignment.h"
#include "launcher/bindings/snes_gamepad_map.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/player_input.h"
#include "launcher/model/players.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int controller_section_tab = 0;

void set_source(LauncherModel* m, int p, int source) {
    launcher_model_set_player_source(m, p, source, 0, nullptr, nullptr);
    if (binds_console_is(m, "psx")) binds_refresh_all_labels(m);
}

bool slot_matches(const LauncherModel* m, int p, const PuiGamepadInfo& pad) {
    if (m->settings.gamepad_device[p] != 0) return m->settings.gamepad_device[p] == pad.instance_id + 1;
    return m->settings.gamepad_guid[p][0] && std::strcmp(m->settings.gamepad_guid[p], pad.guid) == 0;
}

const char* pad_label(const char* name) { return name[0] && std::strcmp(name, "Gamepad") != 0 ? name : "Controller"; }

void choose_pad(LauncherModel* m, int p, const PuiGamepadInfo& pad, const char* label) {
    launcher_model_set_player_source(m, p, 2, pad.instance_id, label, pad.guid);
    if (binds_console_is(m, "snes")) binds_apply_snes_controller_profile(m, p + 1);
    if (binds_console_is(m, "psx")) binds_load_psx_controller(m, p);
    if (!binds_console_is(m, "nes")) binds_refresh_all_labels(m);
}

}  // namespace

void draw_input_source_items(LauncherModel* model, int player) {
    if (!model) return;
    LauncherModel* m = model;
    int p = std::clamp(player, 0, 7);
    int source = m->settings.player_source[p];
    if (ImGui::Selectable("None", source == 0)) set_source(m, p, 0);
    if (p == 0 && m->mouse_supported) {
        if (ImGui::Selectable("Keyboard + Mouse", source == 1 && m->settings.keyboard_mouse))
            launcher_model_set_keyboard_mouse(m, 1);
        if (ImGui::Selectable("Keyboard", source == 1 && !m->settings.keyboard_mouse))
            launcher_model_set_keyboard_mouse(m, 0);
    } else if (ImGui::Selectable("Keyboard", source == 1)) {
        set_source(m, p, 1);
    }
    int count = 0;
    const PuiGamepadInfo* pads = pui_gamepads(&count);
    if (count == 0) {
        ImGui::Selectable("(no gamepad connected)", false, ImGuiSelectableFlags_Disabled);
        return;
    }
    for (int j = 0; j < count; ++j) {
        ImGui::PushID(j);
        bool nes = binds_console_is(m, "nes");
        char text[96];
        int earlier = 0;
        for (int k = 0; k < j; ++k) earlier += std::strcmp(pads[k].guid, pads[j].guid) == 0;
        if (nes || earlier == 0)
            std::snprintf(text, sizeof text, "%s", nes ? pads[j].name : pad_label(pads[j].name));
        else
            std::snprintf(text, sizeof text, "%s (%d)", pad_label(pads[j].name), earlier + 1);
        bool in_use = false;
        for (int q = 0; !nes && q < launcher_model_port_count(m); ++q)
            in_use |= q != p && m->settings.player_source[q] == 2 && slot_matches(m, q, pads[j]);
        bool selected = source == 2 && slot_matches(m, p, pads[j]);
        if (ImGui::Selectable(text, selected, in_use ? ImGuiSelectableFlags_Disabled : 0))
            choose_pad(m, p, pads[j], nes ? pads[j].name : pad_label(pads[j].name));
        ImGui::PopID();
    }
}

void draw_pak_kind_combo(LauncherModel* model, int player, float width) {
    if (!model) return;
    int kind = launcher_model_tpak_enabled(model, player);
    ImGui::PushID("pak");
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##pakkind", kind == 1 ? "Transfer Pak" : "None")) {
        static constexpr const char* rows[2] = {"None", "Transfer Pak"};
        for (int row = 0; row < 2; ++row)
            if (ImGui::Selectable(rows[row], row == kind) && row != kind) launcher_model_toggle_tpak(model, player);
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

void draw_player_card(LauncherModel* model, const LauncherTheme& theme, int player, float width) {
    if (!model) return;
    char id[16], title[64];
    std::snprintf(id, sizeof id, "player%d", player);
    if (ImGui::BeginChild(id, ImVec2(width, 0), ImGuiChildFlags_Border | ImGuiChildFlags_AutoResizeY)) {
        ImGui::PushID(player);
        std::snprintf(title, sizeof title, "PLAYER %d", player + 1);
        draw_binds_heading(theme, title);
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        if (ImGui::BeginCombo("##src", launcher_model_get_player_source_label(model, player))) {
            draw_input_source_items(model, player);
            ImGui::EndCombo();
        }
        ImGui::Dummy(ImVec2(0, 4));
        float half = (ImGui::GetContentRegionAvail().x - 8) / 2;
        if (ImGui::Button("Configure", ImVec2(half, 32))) launcher_model_open_controller_page(model, player);
        ImGui::SameLine(0, 8);
        bool assigned = model->settings.player_source[player] != 0;
        ImGui::TextColored(theme_colour(assigned ? theme.ok : theme.text_dim), "%s %s", assigned ? "\u25CF" : "\u25CB",
                           assigned ? "connected" : "not assigned");
        if (player < launcher_model_pak_port_count(model)) {
            ImGui::Dummy(ImVec2(0, 6));
            draw_pak_kind_combo(model, player, ImGui::GetContentRegionAvail().x);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void draw_controller_section(LauncherModel* model, const LauncherTheme& theme) {
    if (!model || model->tpak_section_offered) return;
    int n = std::clamp(launcher_model_port_count(model), 1, 8);
    if (controller_section_tab >= n) controller_section_tab = 0;
    int shown = controller_section_tab;
    if (n > 1) {
        float tab = std::min((ImGui::GetContentRegionAvail().x - (n - 1) * 4) / n, 120.0f);
        for (int i = 0; i < n; ++i) {
            if (i) ImGui::SameLine(0, 4);
            char label[48];
            std::snprintf(label, sizeof label, "PLAYER %d###ptab%d", i + 1, i);
            bool selected = i == shown;
            ImGui::PushStyleColor(ImGuiCol_Button, theme_colour(selected ? theme.accent : theme.control_bg));
            ImGui::PushStyleColor(ImGuiCol_Text, theme_colour(selected                                ? theme.on_accent
                                                              : model->settings.player_source[i] != 0 ? theme.text
                                                                                                      : theme.text_dim));
            if (ImGui::Button(label, ImVec2(tab, 30))) controller_section_tab = i;
            ImGui::PopStyleColor(2);
        }
        ImGui::Dummy(ImVec2(0, theme.space[1]));
    }
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    if (ImGui::BeginChild("pc", ImVec2(0, 0), ImGuiChildFlags_AutoResizeY))
        draw_player_card(model, theme, shown, ImGui::GetContentRegionAvail().x);
    ImGui::EndChild();
    ImGui::PopStyleColor();
}
