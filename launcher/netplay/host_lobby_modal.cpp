/*
 * Draws the "Host Lobby" popup once per frame and writes each choice straight to the page state,
 * the model or the netplay service. The lobby type row runs before the player count row because it
 * forces the count that the next row clamps. Address, port, password and the buttons follow, with
 * host_lobby_can_create and host_lobby_create behind the last button. The service and its entries
 * are optional, so each is tested for null before it is called.
 */
#include "launcher/model/players.h"
#include "launcher/model/readiness.h"
#include "launcher/netplay/host_lobby_create.h"
#include "launcher/netplay/lobby_list_page.h"
#include "launcher/netplay/netplay_actions.h"
#include "launcher/netplay/netplay_widgets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* const standard_kind = "Standard \xE2\x80\x94 1 console, 2 players";
const char* const tandem_kind = "Tandem \xE2\x80\x94 2 consoles, 4 players";

// The lobby type row; true when it was shown.
bool lobby_type_row(NetplayPageState& state, const NetplayServiceTable* service, const LauncherTheme& theme) {
    if (!service || !service->tandem_available || !service->tandem_available(service->user))
        return false;
    // Asks the service on each use instead of keeping a copy, so the test after the combo sees
    // whatever the service holds after a pick. A missing lobby_kind reads as 0, the standard kind.
    auto kind = [&] { return service->lobby_kind ? service->lobby_kind(service->user) : 0; };
    ImGui::TextColored(theme_dim(theme), "Lobby Type");
    ImGui::SetNextItemWidth(220);
    if (ImGui::BeginCombo("##host_lobby_kind", kind() == 1 ? tandem_kind : standard_kind)) {
        // Read once for both entries, so a click on the first cannot change the mark on the second
        // within this frame.
        const int current = kind();
        if (ImGui::Selectable(standard_kind, current == 0) && service->set_lobby_kind)
            service->set_lobby_kind(service->user, 0);
        if (ImGui::Selectable(tandem_kind, current == 1) && service->set_lobby_kind)
            service->set_lobby_kind(service->user, 1);
        ImGui::EndCombo();
    }
    if (kind() == 1) {
        ImGui::SameLine();
        ImGui::TextColored(theme_dim(theme), "P1/P2 on console A, P3/P4 on console B");
        // Forced in every frame that shows this row. max_players_row clamps it afterwards, so a
        // game limit of 2 still wins over the 4 set here.
        state.host_max_players = 4;
    } else {
        state.host_max_players = 2;
    }
    ImGui::Spacing();
    return true;
}

void max_players_row(LauncherModel* model, NetplayPageState& state, const NetplayServiceTable* service,
                     const LauncherTheme& theme, bool type_row) {
    const int limit = launcher_model_player_limit(model, state.host_dialog_lan ? 0 : 1);
    const int shown_limit = std::min(limit, 8);
    const int online_limit = launcher_model_player_limit(model, 1);
    // Held to 2..8 first and to the limit last: a stored 8 under a limit of 4 becomes 4. The limit
    // has the final word and can take the count below 2.
    state.host_max_players = std::min(std::clamp(state.host_max_players, 2, 8), limit);
    // With a type row on screen the kind decides the count, so the combo only displays it.
    const bool disabled = limit <= 2 || type_row;
    ImGui::TextColored(theme_dim(theme), "Max Players");
    ImGui::SetNextItemWidth(140);
    char preview[12];
    std::snprintf(preview, sizeof preview, "%d", state.host_max_players);
    ImGui::BeginDisabled(disabled);
    if (ImGui::BeginCombo("##host_max_players", preview)) {
        for (int players = 2; limit > 1 && players <= shown_limit; ++players) {
            char label[12];
            std::snprintf(label, sizeof label, "%d", players);
            const bool current = players == state.host_max_players;
            if (ImGui::Selectable(label, current)) {
                state.host_max_players = players;
                if (service && service->set_max_players) {
                    const int answer = service->set_max_players(service->user, players);
                    // A negative answer leaves rollback as it was; 0 turns it off and a positive
                    // answer turns it on.
                    if (answer >= 0)
                        state.rollback_enabled = answer != 0;
                }
            }
            if (current)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Tested before the disabled case, so a LAN limit of 2 against an online limit of 4 points to
    // online hosting and does not claim that the game is 2-player.
    if (state.host_dialog_lan && shown_limit < online_limit && !type_row) {
        ImGui::TextColored(theme_dim(theme), "(LAN / Direct IP rooms are %d-player)", shown_limit);
        ImGui::TextColored(theme_dim(theme), "Host online for up to %d players.", online_limit);
    } else if (disabled) {
        const bool tandem = service && service->lobby_kind && service->lobby_kind(service->user) == 1;
        ImGui::TextColored(theme_dim(theme), "%s",
                           !type_row ? "(this game is 2-player)"
                                     : tandem ? "(set by lobby type)" : "(one console seats 2)");
    } else {
        // Ends the line held open by SameLine; without it the next widget would sit beside the
        // combo.
        ImGui::NewLine();
    }
}

void address_table(LauncherModel* model, NetplayPageState& state, const LauncherTheme& theme) {
    if (!ImGui::BeginTable("##host_lan_conn", 2, ImGuiTableFlags_SizingFixedFit))
        return;
    ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300);
    ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextColored(theme_dim(theme), "Advertised IP Address");
    ImGui::TableSetColumnIndex(1);
    ImGui::TextColored(theme_dim(theme), "Port");
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::SetNextItemWidth(-1);
    if (state.host_address_count > 1) {
        // Entry 0 is the preview when no entry matches the advertised address.
        int current = 0;
        for (int k = 0; k < state.host_address_count; ++k)
            if (std::strcmp(state.host_addresses[k].address, state.advertised_address) == 0) {
                current = k;
                break;
            }
        // The longest label has 63 + 2 + 63 + 1 = 129 characters, so it fits the 144-byte buffers
        // with its terminator.
        auto label = [&](int k, char* out, size_t size) {
            const NetplayHostAddress& entry = state.host_addresses[k];
            if (entry.label[0])
                std::snprintf(out, size, "%.63s (%.63s)", entry.address, entry.label);
            else
                std::snprintf(out, size, "%.63s", entry.address);
        };
        char preview[144];
        label(current, preview, sizeof preview);
        if (ImGui::BeginCombo("##host_ip", preview)) {
            for (int k = 0; k < state.host_address_count; ++k) {
                char item[144];
                label(k, item, sizeof item);
                ImGui::PushID(k);
                if (ImGui::Selectable(item, k == current)) {
                    char chosen[64];
                    netplay_copy(chosen, state.host_addresses[k].address);
                    netplay_copy(state.advertised_address, chosen);
                    netplay_copy(state.selected_address, chosen);
                    save_netplay_network_settings(model);
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    } else {
        ImGui::InputText("##host_ip", state.advertised_address, sizeof state.advertised_address,
                         ImGuiInputTextFlags_ReadOnly);
    }
    ImGui::TableSetColumnIndex(1);
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##host_port", model->host_port_text, sizeof model->host_port_text,
                     ImGuiInputTextFlags_CharsDecimal);
    // Saves once when the field is left after a change, not on each key. The decimal filter also
    // lets signs and dots through, so the text can still be an invalid port at this point.
    if (ImGui::IsItemDeactivatedAfterEdit())
        save_netplay_network_settings(model);
    ImGui::EndTable();
}

}  // namespace

void draw_host_lobby_modal(LauncherModel* model, const LauncherTheme& theme) {
    if (!model)
        return;
    NetplayPageState& state = model->netplay_page;
    const NetplayServiceTable* service = netplay_service(model);
    if (state.host_dialog_open)
        ImGui::OpenPopup("Host Lobby");
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Host Lobby", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        // Cleared in each frame the popup is not drawn, so an old error does not reappear at the
        // next opening.
        host_lobby_dialog_error()[0] = 0;
        return;
    }
    ImGui::TextColored(theme_dim(theme), "Lobby name");
    ImGui::SetNextItemWidth(430);
    ImGui::InputText("##host_lobby_name", model->host_lobby_name, sizeof model->host_lobby_name);
    // Refers to the input field just above, so no widget may come between them. The first edit
    // drops the name error.
    if (ImGui::IsItemEdited())
        state.lobby_name_error[0] = 0;
    else if (state.lobby_name_error[0])
        text_wrapped_coloured(theme_warning(theme), 430, "%s", state.lobby_name_error);
    ImGui::Spacing();
    const bool type_row = lobby_type_row(state, service, theme);
    max_players_row(model, state, service, theme, type_row);
    // Shown for online lobbies only, and only when the service can both report and change the
    // setting. The checkbox works on a fresh copy each frame; the service keeps the value.
    if (!state.host_dialog_lan && service && service->spectators_allowed && service->set_spectators_allowed) {
        ImGui::Spacing();
        bool allowed = service->spectators_allowed(service->user) != 0;
        if (ImGui::Checkbox("Allow Spectators", &allowed))
            service->set_spectators_allowed(service->user, allowed ? 1 : 0);
        ImGui::SameLine();
        ImGui::TextColored(theme_dim(theme), "up to %d, on top of the players", 4);
    }
    ImGui::Spacing();
    address_table(model, state, theme);
    ImGui::Spacing();
    ImGui::TextColored(theme_dim(theme), "Password (optional)");
    ImGui::SetNextItemWidth(430);
    ImGui::InputText("##host_password", state.host_password, sizeof state.host_password,
                     ImGuiInputTextFlags_Password);
    ImGui::Spacing();
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        // The flag has to go as well as the popup: while it is set, OpenPopup above asks for the
        // dialog again in the next frame.
        state.host_dialog_open = 0;
        host_lobby_dialog_error()[0] = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const bool enabled = host_lobby_can_create(model);
    ImGui::BeginDisabled(!enabled);
    // The && chain runs host_lobby_create only on a click, and a failed creation leaves the dialog
    // open with its error text below.
    if (ImGui::Button("Create Lobby", ImVec2(150, 0)) && enabled && host_lobby_create(model))
        ImGui::CloseCurrentPopup();
    ImGui::EndDisabled();
    // Still refers to the "Create Lobby" button. A disabled item reports no hover by default,
    // hence the flag. The tooltip covers a refused selection only, not a bad port or address.
    if (!launcher_model_can_netplay(model) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", netplay_refusal_reason(model, "Mount the supported .cue dump for netplay."));
    if (host_lobby_dialog_error()[0])
        ImGui::TextColored(theme_warning(theme), "%s", host_lobby_dialog_error());
    ImGui::EndPopup();
}
