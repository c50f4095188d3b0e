/*
 * Draws the lobby list page and drives the netplay service while it is visible. Each frame first
 * settles sign-in, the display name and the list request, then polls the service, takes a pending
 * launch and corrects the connection status, and only then lays out the lobby table, the online
 * players and the server chat. Rows are read from the service by index in every frame, and that
 * index is what selected_lobby stores and joining relies on. The side panel and the chat appear
 * only when the service has the entries they call, which lets their drawing code call these
 * without further tests.
 */
#include "launcher/netplay/lobby_list_page.h"

#include "launcher/model/moderation.h"
#include "launcher/model/readiness.h"
#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/netplay/netplay_actions.h"
#include "launcher/netplay/netplay_social.h"
#include "launcher/netplay/netplay_widgets.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Shared by the rows and the centring sums; the 24 px Join button placed 4 px down leaves 4 px
// below it.
constexpr float row_height = 32.0f;

void lobby_row(LauncherModel* model, const LauncherTheme& theme, int index, NetplayLobbyInfo& lobby) {
    // The record was filled by the service, so the strings are terminated here before anything
    // reads them to their end.
    lobby.key[sizeof lobby.key - 1] = 0;
    lobby.name[sizeof lobby.name - 1] = 0;
    // Every row uses the same widget names, and the index keeps their IDs apart.
    ImGui::PushID(index);
    ImGui::TableNextRow(0, row_height);
    ImGui::TableSetColumnIndex(0);
    // Kept because the Selectable moves the cursor on, while the flag, name and button are drawn
    // on top of it from the row's start.
    const ImVec2 row_start = ImGui::GetCursorPos();
    // Spans all columns so that a click anywhere selects the row; the overlap flag lets the Join
    // button in the last column still take its own clicks.
    if (ImGui::Selectable("##lobby_row", model->selected_lobby == index,
                          ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
                              ImGuiSelectableFlags_AllowOverlap,
                          ImVec2(0, row_height))) {
        model->selected_lobby = index;
        netplay_set_status(model, "%s", "");
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            netplay_join_selected_lobby(model);
    }
    // Centres one text line in the row: a 16 px line gives (32 - 16) / 2 = 8 px from the top.
    const float text_offset = (row_height - ImGui::GetTextLineHeight()) / 2;
    ImGui::SetCursorPos(ImVec2(row_start.x, row_start.y + text_offset));
    draw_country_flag(theme, lobby.country);
    const bool locked = lobby.password_protected != 0;
    const char* suffix = lobby.kind == 1 ? (locked ? "  [Tandem] [locked]" : "  [Tandem]") : locked ? "  [locked]" : "";
    char name[96];
    // The suffix is added before filtering, so name and tags pass through filter_display_text as
    // one text.
    netplay_copy(name, (std::string(lobby.name[0] ? lobby.name : "Unnamed lobby") + suffix).c_str());
    char shown[96];
    filter_display_text(name, shown, sizeof shown);
    ImGui::TextUnformatted(shown);

    ImGui::TableSetColumnIndex(1);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_offset);
    ImGui::Text("%d/%d", lobby.players, lobby.max_players);
    ImGui::TableSetColumnIndex(2);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_offset);
    // A lobby that allows spectators but has no seats for them also shows "No".
    if (lobby.spectators_allowed && lobby.max_spectators > 0)
        ImGui::Text("%d/%d", lobby.spectators_present, lobby.max_spectators);
    else
        ImGui::TextColored(theme_dim(theme), "No");
    ImGui::TableSetColumnIndex(3);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_offset);
    // A negative latency means there is no figure to show, and "~" marks an estimate.
    if (lobby.latency_ms < 0)
        ImGui::TextColored(theme_dim(theme), "\xE2\x80\x94");
    else if (lobby.latency_estimated)
        ImGui::TextColored(theme_dim(theme), "~%d ms", lobby.latency_ms);
    else
        ImGui::Text("%d ms", lobby.latency_ms);

    ImGui::TableSetColumnIndex(4);
    const float cell = ImGui::GetContentRegionAvail().x;
    // Centres the 64 px button: an 80 px cell gives an 8 px shift. The max keeps a narrower cell
    // from pulling the button to the left.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (cell - 64) / 2));
    ImGui::SetCursorPosY(row_start.y + 4);
    // Fits the label to the fixed height of 24: with a 16 px line the vertical padding is 4.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, (24 - ImGui::GetTextLineHeight()) / 2));
    const bool offered = launcher_model_can_netplay(model);
    ImGui::BeginDisabled(!offered);
    if (ImGui::Button("Join", ImVec2(64, 24))) {
        // The join takes only the model, so the row must be selected first. Clearing the status
        // before the join also means a message set by the join is not wiped.
        model->selected_lobby = index;
        netplay_set_status(model, "%s", "");
        if (launcher_model_can_netplay(model))
            netplay_join_selected_lobby(model);
        else
            netplay_set_status(model, "%s",
                               netplay_refusal_reason(model, "Mount the supported .cue dump before joining."));
    }
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopID();
}

// Needs online_player_count and get_online_player to be present; the caller tests both before it
// shows the panel.
void online_panel(LauncherModel* model, const LauncherTheme& theme, const NetplayServiceTable* service) {
    const int count = service->online_player_count(service->user);
    ImGui::TextColored(theme_title(theme), "PLAYERS ONLINE");
    ImGui::SameLine();
    ImGui::TextColored(theme_dim(theme), "%d", count);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Players on the lobby server for this game.");
    if (count < 1) {
        ImGui::TextColored(theme_dim(theme), "Nobody else is online for this game.");
        return;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 3));
    if (ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthFixed, 72);
        for (int index = 0; index < count; ++index) {
            NetplayOnlinePlayer player{};
            if (!service->get_online_player(service->user, index, &player))
                continue;
            player.name[sizeof player.name - 1] = 0;
            player.account_id[sizeof player.account_id - 1] = 0;
            player.lobby_name[sizeof player.lobby_name - 1] = 0;
            // Blocked players are left out of the table but still count in the number above it.
            // The local player is never filtered. Someone listed but not blocked stays visible and
            // is marked "(ignored)" below.
            if (!player.is_local && moderation_is_blocked(player.account_id))
                continue;
            ImGui::PushID(index);
            ImGui::TableNextRow(0, 26);
            ImGui::TableSetColumnIndex(0);
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (26 - ImGui::GetTextLineHeight()) / 2);
            draw_country_flag(theme, player.country);
            char name[96];
            filter_display_text(player.name[0] ? player.name : "Player", name, sizeof name);
            if (player.is_local) {
                ImGui::TextColored(theme_title(theme), "%s", name);
                ImGui::SameLine(0, 4);
                ImGui::TextColored(theme_dim(theme), "(you)");
            } else {
                ImGui::TextUnformatted(name);
                draw_player_menu(model, theme, player.account_id, player.name, nullptr);
                if (moderation_is_listed(player.account_id)) {
                    ImGui::SameLine(0, 4);
                    ImGui::TextColored(theme_dim(theme), "(ignored)");
                }
            }
            ImGui::TableSetColumnIndex(1);
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (26 - ImGui::GetTextLineHeight()) / 2);
            if (player.in_lobby) {
                if (player.hosting)
                    ImGui::TextColored(theme_ok(theme), "Hosting");
                else
                    ImGui::TextColored(theme_text(theme), "In lobby");
                // Tests the "Hosting" or "In lobby" text just drawn, so nothing may be drawn
                // between the two.
                if (player.lobby_name[0] && ImGui::IsItemHovered()) {
                    char lobby[96];
                    filter_display_text(player.lobby_name, lobby, sizeof lobby);
                    ImGui::SetTooltip("%s", lobby);
                }
            } else {
                ImGui::TextColored(theme_dim(theme), "Browsing");
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

}  // namespace

void draw_lobby_list_page(LauncherModel* model, const LauncherTheme& theme) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service)
        return;
    NetplayPageState& state = model->netplay_page;
    // Leaving the page asks for the list again on the next visit: a gap in
    // the frames this page was drawn in is a visit of another page.
    static int last_drawn_frame = -2;
    // The start value of -2 makes the first visit count as a gap too, since -2 + 1 is never a
    // frame number.
    if (ImGui::GetFrameCount() != last_drawn_frame + 1)
        state.lobby_list_requested = 0;
    last_drawn_frame = ImGui::GetFrameCount();
    // Online mode goes on only in sign-in state 2; a service without sign_in_state counts as not
    // signed in. LAN mode skips the test.
    if (state.mode == netplay_mode_online && (!service->sign_in_state || service->sign_in_state(service->user) != 2)) {
        launcher_model_set_page(model, launcher_page_sign_in);
        return;
    }
    draw_view_size_choice(model);
    netplay_read_network_settings_once(model);
    // name_prompted keeps the dialog from opening again in the next frame if the player closes it
    // without giving a name.
    if (!netplay_display_name(model)[0] && !state.name_modal_open && !state.name_prompted) {
        state.name_prompted = 1;
        netplay_copy(state.name_edit, netplay_display_name(model));
        state.name_error[0] = 0;
        state.name_modal_open = 1;
    }
    if (!state.lobby_list_requested) {
        if (state.mode == netplay_mode_lan) {
            if (service->set_list_scope)
                service->set_list_scope(service->user, 1);
            if (service->request_lobby_list)
                service->request_lobby_list(service->user);
            state.lobby_list_requested = 1;
            netplay_set_status(model, "%s", "");
        } else {
            netplay_refresh_lobby_list(model);
        }
        // A new request can put other lobbies at the same indexes, so the old selection is
        // dropped; -1 matches no row.
        model->selected_lobby = -1;
    }
    // Polls before the connection state, lobbies and players are read, so the rest of the frame
    // works with what the poll brought in.
    if (service->poll)
        service->poll(service->user);
    netplay_show_lobby_error(model, service);
    if (service->has_pending_launch && service->has_pending_launch(service->user))
        netplay_take_pending_launch(model);

    const bool connected = service->is_connected && service->is_connected(service->user);
    const bool connecting = service->is_connecting && service->is_connecting(service->user);
    // Recognises the status by its first 10 characters, so a connecting message set elsewhere must
    // keep this opening word to be cleared or replaced here.
    const bool status_connecting = std::strncmp(state.status, "Connecting", 10) == 0;
    if (connected && status_connecting)
        netplay_set_status(model, "%s", "");
    else if (!connected && !connecting && state.lobby_list_requested && status_connecting)
        netplay_set_status(model, "Could not reach lobby server.");

    const ImVec2 available = ImGui::GetContentRegionAvail();
    const bool lan = state.mode == netplay_mode_lan;
    const bool side_panel = !lan && service->online_player_count && service->get_online_player && available.x >= 880;
    const bool server_chat = !lan && service->send_server_chat && service->server_chat_line_count &&
                             service->get_server_chat_line && connected;
    const float gap = std::max(10.0f, 2 * ImGui::GetStyle().ItemSpacing.y);
    // The 320 px are the 300 px panel plus the 20 px gap beside it. From the 880 px threshold on,
    // the list keeps at least 560 px.
    const float list_width = side_panel ? available.x - 320 : available.x;
    // Leaves room for the 230 px chat, the gap and 2 spare pixels: 800 px with a gap of 10 gives a
    // list of 558. A height of 0 makes the child fill what is left.
    const float list_height = server_chat && available.y > 430 ? available.y - 230 - gap - 2 : 0.0f;

    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("netplay_lobbies", ImVec2(list_width, list_height));
    ImGui::TextColored(theme_title(theme), "LOBBIES");
    if (state.status[0])
        ImGui::TextColored(theme_warning(theme), "%s", state.status);
    ImGui::Spacing();
    netplay_publish_blocked_list(model);
    // Set again in each frame before the count and rows are read, so the scope follows the current
    // mode: 1 for LAN, 2 for online.
    if (service->set_list_scope)
        service->set_list_scope(service->user, lan ? 1 : 2);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 3));
    if (ImGui::BeginTable("netplay_lobby_table", 5,
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Lobby", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("Players", ImGuiTableColumnFlags_WidthFixed, 64);
        ImGui::TableSetupColumn("Spectators", ImGuiTableColumnFlags_WidthFixed, 82);
        ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 64);
        ImGui::TableSetupColumn("Join", ImGuiTableColumnFlags_WidthFixed, 80);
        ImGui::TableHeadersRow();
        const int count = service->lobby_count ? service->lobby_count(service->user) : 0;
        if (count < 1) {
            ImGui::TableNextRow(0, row_height);
            ImGui::TableSetColumnIndex(0);
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (row_height - ImGui::GetTextLineHeight()) / 2);
            ImGui::TextUnformatted("No lobbies yet - host one.");
        }
        for (int index = 0; index < count; ++index) {
            NetplayLobbyInfo lobby{};
            // A lobby that cannot be read is skipped without renumbering the rest, so each row
            // keeps the service's own index.
            if (!service->get_lobby || !service->get_lobby(service->user, index, &lobby))
                continue;
            lobby_row(model, theme, index, lobby);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    // EndChild is due whatever BeginChild returned, unlike EndTable, which belongs inside the
    // test.
    ImGui::EndChild();

    if (side_panel) {
        ImGui::SameLine(0, 20);
        ImGui::BeginChild("netplay_online", ImVec2(300, list_height));
        online_panel(model, theme, service);
        ImGui::EndChild();
    }
    if (server_chat) {
        // Item spacing is added before and after the dummy, so only the rest of the gap goes here:
        // with a spacing of 4 and a gap of 10 it is 2 px high.
        ImGui::Dummy(ImVec2(0, std::max(0.0f, gap - 2 * ImGui::GetStyle().ItemSpacing.y)));
        ImGui::BeginChild("netplay_server_chat", ImVec2(available.x, 230));
        const NetplayChatChannel channel{service->user, service->send_server_chat, service->server_chat_line_count,
                                         service->get_server_chat_line};
        const NetplayChatTexts texts{
            "server_chat", "SERVER CHAT",
            "Everyone online for this game sees this \xE2\x80\x94 no history, only what is said while you are here.",
            "Message everyone playing this game\xE2\x80\xA6", "Server chat is not available right now."};
        draw_chat_panel(model, theme, channel, texts, state.server_chat);
        ImGui::EndChild();
    }
    ImGui::PopStyleColor();
}
