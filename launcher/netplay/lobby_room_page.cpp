/*
 * Draws the lobby room and its footer anew each frame from a snapshot of the service.
 * draw_lobby_room_page first polls the service, reports the local player's card and readiness and
 * takes a pending launch; only then does it read the snapshot that the seat tables, BIOS banner
 * and popups share. draw_lobby_footer reads its own snapshot and offers leaving, settings and
 * PLAY. The two halves meet in the page state and in lobby_room_flags: the footer raises
 * lobby_settings_open, and the page opens the window. Popups remember refusals in the same flags,
 * so they do not return on the next frame.
 */
#include "launcher/netplay/lobby_room_page.h"

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/players.h"
#include "launcher/model/readiness.h"
#include "launcher/netplay/lobby_match_rules.h"
#include "launcher/netplay/lobby_match_start.h"
#include "launcher/netplay/netplay_actions.h"
#include "launcher/netplay/netplay_social.h"
#include "launcher/netplay/netplay_widgets.h"

#include <algorithm>
#include <cstring>

namespace {

// Begins with a line break because it is appended to each of the banner's messages.
const char* const bios_note = "\nNote: Save states are not cross compatible with SCPH1001 and OpenBIOS sessions";

bool is_psx(const LauncherModel* model) {
    return model->profile && model->profile->id && std::strcmp(model->profile->id, "psx") == 0;
}

// Draws the places from first_place up to, but not including, end_place. That lets a tandem lobby
// show one group as two tables, with places 0 and 1 in the first and 2 and 3 in the second, while
// rows keep their slot labels and seat numbers. Two tables on the page need different ids.
void seat_table(LauncherModel* model, const LauncherTheme& theme, const NetplayServiceTable* service,
                const char* id, const LobbySeatGroup& group, int first_place, int end_place,
                const LobbySeatGroup* groups, int group_count, bool local_is_host) {
    // EndTable may only be called when BeginTable returned true, so this path leaves at once.
    if (!ImGui::BeginTable(id, 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                      ImGuiTableFlags_SizingStretchProp))
        return;
    ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
    ImGui::TableSetupColumn("Slot", ImGuiTableColumnFlags_WidthFixed, 40);
    ImGui::TableSetupColumn(group.spectators ? "Spectator" : "Player", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_WidthFixed, 100);
    ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72);
    ImGui::TableSetupColumn("Kick", ImGuiTableColumnFlags_WidthFixed, 56);
    ImGui::TableHeadersRow();
    for (int place = first_place; place < end_place; ++place)
        draw_lobby_member_row(model, theme, service, group, place, groups, ImGui::GetTextLineHeight(), group_count,
                              local_is_host);
    ImGui::EndTable();
}

// Looks for the host in the player seats only, so nothing is shown while the host sits with the
// spectators. A host whose BIOS is unknown counts as using OpenBIOS. If the host uses the SCPH
// one, every seated player must be known to have the dump; a single guest with an unknown BIOS is
// enough for the warning. Empty seats and spectators do not count.
void bios_banner(const LobbySnapshot& snapshot, const LauncherTheme& theme) {
    const NetplayMember* host = nullptr;
    for (int seat = 0; seat < snapshot.seat_count; ++seat)
        if (snapshot.seat_occupied[seat] && snapshot.seats[seat].is_host)
            host = &snapshot.seats[seat];
    if (!host)
        return;
    ImGui::Spacing();
    if (!host->bios_known || host->uses_openbios) {
        text_wrapped_coloured(theme_ok(theme), 0, "Host has selected OpenBIOS for this session.%s", bios_note);
        return;
    }
    bool everyone = true;
    for (int seat = 0; seat < snapshot.seat_count; ++seat)
        if (snapshot.seat_occupied[seat] && !(snapshot.seats[seat].bios_known && snapshot.seats[seat].has_scph_dump))
            everyone = false;
    if (everyone)
        text_wrapped_coloured(theme_ok(theme), 0,
                              "All users agree on proprietary BIOS SCPH1001.bin for this session.%s", bios_note);
    else
        text_wrapped_coloured(theme_warning(theme), 0,
                              "1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.%s",
                              bios_note);
}

// Only hovering matters; the click result is dropped. The text is passed unformatted, so a percent
// sign in a help string needs no escaping.
void help_button(const char* id, const char* text) {
    const float size = ImGui::GetFrameHeight();
    ImGui::Button(id, ImVec2(size, size));
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(360);
        ImGui::TextUnformatted(text);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

// One "Manual Input ..." row: its checkbox, the frame count it unlocks (kept
// within its range and sent on every change) and its help button.
struct ManualFramesRow {
    // The label is drawn as separate text above the controls, so the ids start with ## to keep
    // ImGui from printing them beside the widgets.
    const char* label;
    const char* checkbox_id;
    const char* checkbox_tip;
    const char* field_id;
    // Both ends are allowed values. min_frames must not be above max_frames, or std::clamp has no
    // defined result.
    int min_frames, max_frames;
    const char* help_id;
    const char* help;
};

// Edits manual and frames in place through local copies, because the ImGui widgets want a bool and
// an int. Ticking the box changes only the page state; send carries nothing but the frame count,
// and without a send callback the count stays in the page state too.
void manual_frames_row(const LauncherTheme& theme, const ManualFramesRow& row, uint8_t& manual, int32_t& frames,
                       const NetplayServiceTable* service, void (*send)(void* user, int frames)) {
    ImGui::TextUnformatted(row.label);
    ImGui::SameLine();
    ImGui::TextColored(theme_dim(theme), "(frames)");
    bool on = manual;
    if (ImGui::Checkbox(row.checkbox_id, &on))
        manual = on;
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", row.checkbox_tip);
    ImGui::SameLine();
    // Reads manual after the checkbox has run, so the field unlocks in the same frame as the tick.
    ImGui::BeginDisabled(!manual);
    ImGui::SetNextItemWidth(140);
    int value = frames;
    // The second test catches the moment the field is left after an edit. The value is clamped
    // before it is stored or sent: for a range of 2 to 10, typing 25 stores and sends 10.
    if (ImGui::InputInt(row.field_id, &value, 1) || ImGui::IsItemDeactivatedAfterEdit()) {
        frames = std::clamp(value, row.min_frames, row.max_frames);
        if (send)
            send(service->user, frames);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    help_button(row.help_id, row.help);
}

// Copies the service's values into the page state, within the allowed ranges. A missing callback
// leaves its value as it was, and the two manual checkboxes are not touched.
void load_match_settings(NetplayPageState& state, const NetplayServiceTable* service) {
    if (service->input_delay)
        state.input_delay = std::clamp(service->input_delay(service->user), netplay_min_input_delay,
                                       netplay_max_input_delay);
    if (service->input_prediction)
        state.input_prediction = std::clamp(service->input_prediction(service->user), netplay_min_input_prediction,
                                            netplay_max_input_prediction);
    if (service->rollback_enabled)
        state.rollback_enabled = service->rollback_enabled(service->user) != 0;
}

// Shows one of two layouts: address, port and public address for a LAN lobby, or the lobby server
// and match relay otherwise. The LAN branch returns early, so the two do not mix.
void room_address(LauncherModel* model, NetplayPageState& state, const NetplayServiceTable* service,
                  const LauncherTheme& theme) {
    const float width = ImGui::GetContentRegionAvail().x;
    if (state.joined_lan_lobby) {
        char address[96] = "";
        char port[16] = "7777";
        if (state.lan_lobby_address[0]) {
            netplay_copy(address, state.lan_lobby_address);
            // Splits the local copy at the first colon and leaves the state's string whole:
            // host:7000 becomes "host" and "7000". Without a colon the port keeps the default set
            // above.
            if (char* colon = std::strchr(address, ':')) {
                *colon = 0;
                netplay_copy(port, colon + 1);
            }
        }
        if (!state.public_address_fetched) {
            // Set before the call, so the lookup runs once and not on each frame. A failed or
            // empty answer is stored as "Unavailable" and is not tried again while the flag stays
            // set.
            state.public_address_fetched = 1;
            char fetched[64] = "";
            if (!service->get_public_address || !service->get_public_address(service->user, fetched, sizeof fetched) ||
                !fetched[0])
                netplay_copy(fetched, "Unavailable");
            // The callback fills a raw buffer, so the last byte is forced to zero before the text
            // is copied on.
            fetched[sizeof fetched - 1] = 0;
            netplay_copy(state.public_address, fetched);
        }
        // Lines the Port label up with its field. At a width of 480 the address field is 480 - 96
        // - 8 = 376 wide, the gap adds 8, and both label and field start at 384.
        const float port_x = ImGui::GetCursorPosX() + width - 96;
        ImGui::TextColored(theme_dim(theme), "LAN IP Address");
        ImGui::SameLine(port_x);
        ImGui::TextColored(theme_dim(theme), "Port");
        ImGui::SetNextItemWidth(width - 96 - 8);
        draw_readonly_field("##lobby_ip", address, sizeof address, theme);
        ImGui::SameLine(0, 8);
        ImGui::SetNextItemWidth(96);
        draw_readonly_field("##lobby_port", port, sizeof port, theme);
        ImGui::Spacing();
        ImGui::TextColored(theme_dim(theme), "Public IP Address");
        ImGui::SetNextItemWidth(width - ImGui::GetFrameHeight() - 8);
        draw_readonly_field("##lobby_public_ip", state.public_address, sizeof state.public_address, theme);
        ImGui::SameLine(0, 8);
        help_button("?", "Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your "
                         "router, forward the Port shown above (UDP) from the Public IP Address to this PC's LAN IP "
                         "Address.\n2. Remote friends Join Direct with your Public IP and that Port.\n3. Players on "
                         "your local network can keep using the LAN IP Address.\n\nRouter menus differ (Port "
                         "Forwarding, Virtual Server, or NAT). Leave the lobby open while they connect.");
        return;
    }
    char server[256];
    const char* url = service->lobby_server_url ? service->lobby_server_url(service->user) : nullptr;
    // The address the service reports comes first, then the one in the model, then a plain
    // placeholder text.
    netplay_copy(server, url && url[0] ? url : model->lobby_server_url[0] ? model->lobby_server_url : "lobby server");
    ImGui::TextColored(theme_dim(theme), "Lobby Server");
    ImGui::SetNextItemWidth(-1);
    draw_readonly_field("##lobby_server", server, sizeof server, theme);
    if (service->match_relay) {
        // Starts empty, so a callback that writes nothing shows no relay. The result is copied to
        // the page state even then, which clears a relay name left from before.
        char relay[200] = "";
        service->match_relay(service->user, relay, sizeof relay);
        relay[sizeof relay - 1] = 0;
        netplay_copy(state.match_relay, relay);
        if (relay[0]) {
            ImGui::Spacing();
            ImGui::TextColored(theme_dim(theme), "Match Relay");
            ImGui::TextWrapped("%s", relay);
        }
    }
}

void lobby_settings_window(LauncherModel* model, const LauncherTheme& theme, const NetplayServiceTable* service,
                           bool local_is_host) {
    NetplayPageState& state = model->netplay_page;
    // The footer only raises the flag. OpenPopup is called here, next to BeginPopupModal, because
    // ImGui derives a popup's id from the window and id stack it is called in.
    if (state.lobby_settings_open)
        ImGui::OpenPopup("Lobby Settings");
    ImGui::SetNextWindowSize(ImVec2(520, 0));
    // ImGui clears this copy when the window's own close button is used. It is written back on
    // both paths below; a flag left set would open the window again on the next frame.
    bool open = state.lobby_settings_open;
    if (!ImGui::BeginPopupModal("Lobby Settings", &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        state.lobby_settings_open = open;
        return;
    }
    state.lobby_settings_open = open;
    ImGui::TextColored(theme_title(theme), "ROOM");
    ImGui::Spacing();
    room_address(model, state, service, theme);
    ImGui::Dummy(ImVec2(0, 14));
    ImGui::TextColored(theme_title(theme), "MATCH SETTINGS");
    if (!local_is_host) {
        ImGui::SameLine();
        ImGui::TextColored(theme_dim(theme), " (set by the host)");
    }
    ImGui::Spacing();
    LobbyRoomFlags& flags = lobby_room_flags();
    // Guests reload on every frame and so follow the host's changes. The host loads once per
    // opening, so that later frames do not overwrite what is being edited. A guest's frame stores
    // false in the flag, so a guest who becomes host still gets one fresh load.
    if (!local_is_host || !flags.host_settings_loaded) {
        load_match_settings(state, service);
        flags.host_settings_loaded = local_is_host;
    }
    // Locks the match settings for guests, who can read but not change them. The Close button
    // comes after EndDisabled and works for both.
    ImGui::BeginDisabled(!local_is_host);
    const int type_count = service->connection_type_count ? service->connection_type_count(service->user) : 0;
    // The list needs a count, labels and the current type to be drawn at all. The setter is
    // checked only on a choice, so without it the list opens but changes nothing.
    if (type_count > 0 && service->get_connection_type && service->connection_type) {
        const int current = service->connection_type(service->user);
        const char* preview = "Unsupported connection type";
        // Compares ids, not list positions, because the service gives each entry its own id. If no
        // labelled entry has the current id, the "Unsupported" text stays.
        for (int index = 0; index < type_count; ++index) {
            int id = -1;
            const char* label = service->get_connection_type(service->user, index, &id);
            if (label && id == current)
                preview = label;
        }
        if (ImGui::BeginCombo("Connection type", preview)) {
            for (int index = 0; index < type_count; ++index) {
                int id = -1;
                const char* label = service->get_connection_type(service->user, index, &id);
                if (label && ImGui::Selectable(label, id == current) && service->set_connection_type)
                    service->set_connection_type(service->user, id);
            }
            ImGui::EndCombo();
        }
    }
    // The help strings are cut after an escape that is followed by a digit. A \x escape takes in
    // as many hex digits as follow it, so "\xA7" and "59" must be separate literals to remain a
    // character and a number.
    const ManualFramesRow delay_row{
        "Manual Input Delay", "##manual_input_delay",
        "Off (default): at match start the host sets input delay from the highest peer latency in the lobby.\n\nOn: "
        "use the frame value to the right for every player.",
        "##lobby_input_delay", netplay_min_input_delay, netplay_max_input_delay, "?##input_delay_help",
        "Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback off), auto D from max peer "
        "RTT (\xC2\xA7" "59/\xC2\xA7" "60 WAN-aware):\n  0\xE2\x80\x93" "50 ms \xE2\x86\x92 4, 50\xE2\x80\x93" "80 "
        "\xE2\x86\x92 5, 80\xE2\x80\x93" "120 \xE2\x86\x92 7,\n  120\xE2\x80\x93" "160 \xE2\x86\x92 8, "
        "160\xE2\x80\x93" "200 \xE2\x86\x92 9, 200+ \xE2\x86\x92 10.\nForced TURN floors at 6 (lobby RTT "
        "underestimates the relay path).\n\nWith delay-sync (Disable Rollback on), auto D covers one-way RTT at 60 Hz "
        "plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / 33.3) + 3  (min 3, max 20)\n\nToo low stalls when packets "
        "arrive late. Too high adds input lag for everyone."};
    manual_frames_row(theme, delay_row, state.manual_input_delay, state.input_delay, service, service->set_input_delay);
    ImGui::Spacing();
    const ManualFramesRow prediction_row{
        "Manual Input Prediction", "##manual_input_prediction",
        "Rollback invent runway P. Off (default): host sets P from peer RTT at match start. On: use the frame value to "
        "the right.\n\nLocked when Disable Rollback is on (delay-sync).",
        "##lobby_input_prediction", netplay_min_input_prediction, netplay_max_input_prediction,
        "?##input_prediction_help",
        "How far ahead of the remote tip a peer may invent hold-last inputs before stalling (phase_lock).\n\nTip: "
        "prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 + D (clamped 6..16).\nManual: keep the same "
        "relationship unless you are deliberately tuning.\n\nOutside this window the fast peer freezes until the "
        "buffer refills; sustained freezes raise delay."};
    // Prediction is locked while rollback is off. Disabled blocks nest and an inner one cannot
    // enable what an outer one disabled, so a guest's row stays locked even where its manual box
    // is ticked.
    ImGui::BeginDisabled(!state.rollback_enabled);
    manual_frames_row(theme, prediction_row, state.manual_input_prediction, state.input_prediction, service,
                      service->set_input_prediction);
    ImGui::EndDisabled();
    ImGui::Spacing();
    if (launcher_model_multitap_analog_available(model)) {
        // The service's value wins over the saved setting, so guests see what applies to the room.
        // A change is written to both, which keeps the saved setting right for a service without
        // these callbacks.
        bool analog = service->multitap_analog ? service->multitap_analog(service->user) != 0
                                               : model->settings.multitap_analog != 0;
        if (ImGui::Checkbox("Multitap analog (hack)", &analog)) {
            model->settings.multitap_analog = analog;
            if (service->set_multitap_analog)
                service->set_multitap_analog(service->user, analog);
        }
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Host-enforced DualShock sticks on multitap tap seats for this match "
                              "(match_caps.multitap_analog). Off = faithful digital taps. Peers apply the host setting "
                              "at launch.");
    }
    ImGui::EndDisabled();
    ImGui::Spacing();
    if (ImGui::Button(launcher_text("Close"), ImVec2(120, 0))) {
        state.lobby_settings_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Asks the service for a pending request each frame and shows it as a popup. The name and seat are
// static because the popup is drawn from them on later frames too, whatever get_swap_request
// returns then. The popup has no close button, so its two buttons are the ways to answer.
void swap_requests(const LauncherTheme& theme, const NetplayServiceTable* service, const LobbySnapshot& snapshot) {
    static char name[64];
    static int seat = -1;
    LobbyRoomFlags& flags = lobby_room_flags();
    const double now = ImGui::GetTime();
    if (service->get_swap_request) {
        char asked_name[64] = "";
        int asked_seat = -1;
        if (service->get_swap_request(service->user, asked_name, sizeof asked_name, &asked_seat)) {
            // Inside the quiet period that follows a refusal, requests are answered with 0 and no
            // popup opens.
            if (now < flags.decline_swaps_until) {
                if (service->answer_swap)
                    service->answer_swap(service->user, 0);
            } else {
                asked_name[sizeof asked_name - 1] = 0;
                netplay_copy(name, asked_name);
                seat = asked_seat;
                ImGui::OpenPopup("Swap seats?");
            }
        }
    }
    if (!ImGui::BeginPopupModal("Swap seats?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::Text("%s wants to swap seats with you.", name[0] ? name : "Another player");
    if (seat >= 0) {
        // Turns the seat into the label used in the tables. With spectators starting at seat 4,
        // seat 5 is 5 - 4 + 1, shown as S2, while player seat 2 is shown as P3.
        const bool spectator_seat = snapshot.spectator_slot_count > 0 && seat >= snapshot.first_spectator_seat;
        if (spectator_seat)
            ImGui::TextColored(theme_dim(theme), "They are watching from S%d; you would move there and they would take "
                                                 "your seat.",
                               seat - snapshot.first_spectator_seat + 1);
        else
            ImGui::TextColored(theme_dim(theme), "They are in P%d; you would move there.", seat + 1);
    }
    if (ImGui::Button("Swap", ImVec2(120, 0))) {
        if (service->answer_swap)
            service->answer_swap(service->user, 1);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Keep my seat", ImVec2(140, 0))) {
        if (service->answer_swap)
            service->answer_swap(service->user, 0);
        // Refusing also starts the quiet period: a refusal at 100 s turns down further requests
        // until 130 s. The page shows the time that is left.
        flags.decline_swaps_until = now + 30.0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Opens when the snapshot says the local player cannot play, and closes by itself once that
// changes. "Later" keeps it shut until the player has been able to play again; the flag is reset
// then, so losing the game a second time prompts anew. It does not open over a file picker.
void rom_needed_prompt(LauncherModel* model, const LobbySnapshot& snapshot, const LauncherTheme& theme) {
    LobbyRoomFlags& flags = lobby_room_flags();
    const LauncherPageHooks& hooks = launcher_page_hooks();
    const bool picker_open = hooks.file_picker_open && hooks.file_picker_open();
    if (snapshot.local_cannot_play) {
        if (!flags.rom_prompt_later && !picker_open && !ImGui::IsPopupOpen("Game ROM needed"))
            ImGui::OpenPopup("Game ROM needed");
    } else {
        flags.rom_prompt_later = false;
    }
    if (!ImGui::BeginPopupModal("Game ROM needed", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    if (!snapshot.local_cannot_play) {
        // The popup has already begun, so EndPopup is still due before returning.
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const char* title = model->title && model->title[0] ? model->title : "this game";
    const char* noun = launcher_model_content_noun(model);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520);
    ImGui::TextWrapped("Every player runs the match from their own copy of %s. Select your %s so the match can "
                       "start.",
                       title, noun);
    // Tells a player who did pick a file why they are still being asked.
    if (model->verdict.selected && model->verdict.file_name[0] && model->verdict.code != verdict_verified)
        text_coloured(theme_warning(theme), "%s is not a recognized copy of %s.", model->verdict.file_name, title);
    ImGui::PopTextWrapPos();
    char select[80];
    std::snprintf(select, sizeof select, "Select %s\xE2\x80\xA6", noun);
    // Does not close the popup. It stays until the snapshot reports that the player can play, so
    // cancelling the picker leads back to it.
    if (ImGui::Button(select, ImVec2(180, 0)) && hooks.request_rom_picker_for_model)
        hooks.request_rom_picker_for_model(model);
    ImGui::SameLine();
    if (ImGui::Button("Later", ImVec2(120, 0))) {
        flags.rom_prompt_later = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

void draw_lobby_room_page(LauncherModel* model, const LauncherTheme& theme) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service)
        return;
    NetplayPageState& state = model->netplay_page;
    draw_view_size_choice(model);
    // Polling comes before the lobby state is read, so whatever it updates is already seen by the
    // checks and the snapshot below.
    if (service->poll)
        service->poll(service->user);
    netplay_show_lobby_error(model, service);
    // Reports each frame whether a card is available. The last argument is -1 here, where a click
    // on the member row's switch passes 0 or 1.
    if (is_psx(model) && service->set_memcard_offer)
        service->set_memcard_offer(service->user, local_memcard_offer_state(model), -1);
    if (service->set_can_play)
        service->set_can_play(service->user, launcher_model_can_play(model) ? 1 : 0);
    // Comes before the in-lobby check, so a pending launch is taken even on a frame where the room
    // is already gone.
    if (service->has_pending_launch && service->has_pending_launch(service->user))
        netplay_take_pending_launch(model);
    // A service that cannot tell is replaced by the page's own LAN flag.
    const bool in_lobby = service->in_lobby ? service->in_lobby(service->user) != 0 : state.joined_lan_lobby != 0;
    if (!in_lobby) {
        ImGui::TextColored(theme_dim(theme), "Leaving lobby\xE2\x80\xA6");
        return;
    }
    LobbySnapshot snapshot;
    read_lobby_snapshot(model, service, &snapshot);
    // Both groups go along with each table so that a drop can be matched to a seat in the other
    // one. The spectator group is counted only when the room has spectator slots.
    const LobbySeatGroup groups[2] = {lobby_player_group(snapshot), lobby_spectator_group(snapshot)};
    const int group_count = snapshot.spectator_slot_count > 0 ? 2 : 1;
    const bool host = snapshot.local_is_host;

    const float width = ImGui::GetContentRegionAvail().x;
    // A wide page puts chat at the side: at 1000 px the seats get 600, the gap 20 and the chat
    // 380. Below 920 px both use the full width, the seats grow with their content and the chat
    // follows below at a height of 320.
    const bool wide = width >= 920;
    // Applies to both child windows and is popped only after the second one has ended.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("lobby_seats", ImVec2(wide ? width - 400 : width, 0),
                      wide ? ImGuiChildFlags_None : ImGuiChildFlags_AutoResizeY);
    ImGui::TextColored(theme_title(theme), "PLAYERS");
    ImGui::SameLine();
    ImGui::TextColored(theme_dim(theme), "  %d / %d seated", snapshot.seated_count, snapshot.seat_count);
    if (state.status[0])
        text_wrapped_coloured(theme_warning(theme), 0, "%s", state.status);
    ImGui::Spacing();
    if (snapshot.tandem) {
        ImGui::TextColored(theme_accent(theme), "Tandem lobby");
        ImGui::SameLine();
        ImGui::TextColored(theme_dim(theme), " \xE2\x80\x94 two linked consoles, 2 players each");
        ImGui::TextColored(theme_dim(theme), "Console A \xE2\x80\x94 Players 1 & 2");
        seat_table(model, theme, service, "lobby_players_a", groups[0], 0, std::min(2, snapshot.seat_count), groups,
                   group_count, host);
        ImGui::Spacing();
        ImGui::TextColored(theme_dim(theme), "Console B \xE2\x80\x94 Players 3 & 4");
        // Console B covers places 2 and 3 at most. With two seats or fewer the loop below does not
        // run and the console counts as empty; one occupied seat is enough to hide the two-player
        // note.
        const int end = std::min(snapshot.seat_count, 4);
        seat_table(model, theme, service, "lobby_players_b", groups[0], 2, end, groups, group_count, host);
        bool console_b_empty = true;
        for (int seat = 2; seat < end; ++seat)
            console_b_empty = console_b_empty && !snapshot.seat_occupied[seat];
        if (snapshot.seat_count <= 2 || console_b_empty)
            ImGui::TextColored(theme_dim(theme),
                               "Console B is empty \xE2\x80\x94 the match will start as a standard 2-player race.");
    } else {
        if (snapshot.spectator_slot_count > 0)
            ImGui::TextColored(theme_dim(theme), "Players");
        seat_table(model, theme, service, "lobby_players", groups[0], 0, snapshot.seat_count, groups, group_count,
                   host);
    }
    // P2 sits in seat 1: seats count from 0 here as on the member rows.
    const NetplayMember& p2 = snapshot.seats[1];
    // Mirrors the in_use test of the member row's switch, so the line appears exactly while that
    // switch is lit. A missing permission callback counts as allowed here as well.
    if (snapshot.seat_count > 1 && snapshot.seat_occupied[1] && service->set_memcard_offer &&
        local_memcard_offer_state(model) != -1 && p2.can_bring_card && p2.has_card && p2.card_offered &&
        (!service->guest_cards_allowed || service->guest_cards_allowed(service->user)))
        ImGui::TextColored(theme_dim(theme), "P2 (%s) brings their memory card \xE2\x80\x94 it is slot 2 for everyone "
                                             "this match.",
                           p2.name);
    if (snapshot.spectator_slot_count > 0) {
        ImGui::Spacing();
        ImGui::TextColored(theme_dim(theme), "Spectators");
        seat_table(model, theme, service, "lobby_spectators", groups[1], 0, snapshot.spectator_slot_count, groups,
                   group_count, host);
        // Explains the unusual case of a host at the spectator table, worded for the host or for
        // the others. One note is enough, hence the break.
        for (int place = 0; place < snapshot.spectator_slot_count; ++place)
            if (snapshot.spectator_occupied[place] && snapshot.spectators[place].is_host) {
                text_wrapped_coloured(theme_dim(theme), 0, "%s",
                                      host ? "You are hosting from the spectator table: you keep save states and the "
                                             "host controls; your controller is not in the game."
                                           : "The host is spectating and still runs the match.");
                break;
            }
    }
    if (is_psx(model) && snapshot.seat_count >= 1)
        bios_banner(snapshot, theme);
    // State 1 is a request still waiting. State -1 is a refusal and stays on screen until OK
    // clears it. State 2 is cleared at once without a message, and other values show nothing.
    const int swap = service->swap_state ? service->swap_state(service->user) : 0;
    if (swap == 1) {
        ImGui::TextColored(theme_dim(theme), "Waiting for the other player to accept the seat swap\xE2\x80\xA6");
    } else if (swap == -1) {
        ImGui::TextColored(theme_warning(theme), "That player kept their seat.");
        ImGui::SameLine();
        if (ImGui::SmallButton("OK##swapres") && service->clear_swap_state)
            service->clear_swap_state(service->user);
    } else if (swap == 2 && service->clear_swap_state) {
        service->clear_swap_state(service->user);
    }
    const double left = lobby_room_flags().decline_swaps_until - ImGui::GetTime();
    // The cast drops the fraction and the + 1 rounds up, so 29.4 s reads as 30 and 0.2 s as 1; the
    // text vanishes without ever showing 0.
    if (left > 0)
        ImGui::TextColored(theme_dim(theme), "Declining seat requests for another %d s.", static_cast<int>(left) + 1);
    if (host && (service->move_member || service->kick))
        ImGui::TextColored(theme_dim(theme), "%s",
                           snapshot.spectator_slot_count > 0
                               ? "Drag a row to move a player; drag between the tables to move somebody in or out of "
                                 "play."
                               : "Drag a row to move a player to another seat.");
    // Unlike EndTable and EndPopup, EndChild is due whatever BeginChild returned, so that result
    // is not checked.
    ImGui::EndChild();

    if (wide)
        ImGui::SameLine(0, 20);
    else
        ImGui::Dummy(ImVec2(0, 12));
    ImGui::BeginChild("lobby_side", ImVec2(wide ? 380 : width, wide ? 0 : 320));
    // The panel needs sending, counting and reading together; if one callback is missing, a short
    // notice takes its place.
    if (service->send_room_chat && service->room_chat_line_count && service->get_room_chat_line) {
        const NetplayChatChannel channel{service->user, service->send_room_chat, service->room_chat_line_count,
                                         service->get_room_chat_line};
        const NetplayChatTexts texts{"lobby_chat", "CHAT", "Say hello \xE2\x80\x94 everyone in the room sees this.",
                                     "Message the lobby\xE2\x80\xA6", "Chat is not available in this room."};
        draw_chat_panel(model, theme, channel, texts, state.room_chat);
    } else {
        ImGui::TextColored(theme_title(theme), "CHAT");
        ImGui::Spacing();
        text_wrapped_coloured(theme_dim(theme), 0, "This build does not have lobby chat.");
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();

    // Drawn at page level, after both child windows have ended, so the popups do not belong to
    // either of them.
    lobby_settings_window(model, theme, service, host);
    swap_requests(theme, service, snapshot);
    rom_needed_prompt(model, snapshot, theme);
}

// Places its buttons by screen position inside the given width: leave and settings from the left,
// and the main action in the last 210 px. That action is PLAY for the host, a game picker for a
// guest who cannot play yet, and a waiting text for other guests.
void draw_lobby_footer(LauncherModel* model, const LauncherTheme& theme, float x, float y, float width) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service)
        return;
    NetplayPageState& state = model->netplay_page;
    LobbySnapshot snapshot;
    read_lobby_snapshot(model, service, &snapshot);
    const bool host = snapshot.local_is_host;

    ImGui::SetCursorScreenPos(ImVec2(x, y));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    const bool leave = ImGui::Button(launcher_text("Leave Lobby"), ImVec2(150, 46));
    // Pops all four colours before the click is handled, because the leave path returns early.
    ImGui::PopStyleColor(4);
    if (leave) {
        lobby_leave(model);
        // Stops here so the rest of the footer is not drawn from a snapshot taken before leaving.
        return;
    }
    ImGui::SetCursorScreenPos(ImVec2(x + 160, y));
    if (ImGui::Button(launcher_text(host ? "Settings" : "Room Info"), ImVec2(130, 46))) {
        // Makes the window load the service's values again on this opening, instead of showing
        // those left from the last one.
        lobby_room_flags().host_settings_loaded = false;
        state.lobby_settings_open = 1;
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
        ImGui::SetTooltip("%s", host ? "Room address, match settings, and the mod plan"
                                     : "Room address and the settings the host chose");
    ImGui::SetCursorScreenPos(ImVec2(x + width - 210, y));
    if (host) {
        // Null means the match can start. Otherwise the same text both disables the button and
        // explains why in its tooltip.
        const char* blocked = lobby_play_blocked_reason(snapshot);
        if (page_action_button("##lobby_play", launcher_text("PLAY"), blocked == nullptr, true, ImVec2(210, 46)))
            lobby_start_match(model, service);
        // A disabled item does not normally report hovering, so the flag is needed for the reason
        // to be shown.
        if (blocked && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", blocked);
    } else if (snapshot.local_cannot_play) {
        char label[64];
        std::snprintf(label, sizeof label, "Select %s\xE2\x80\xA6", launcher_model_content_noun(model));
        if (page_action_button("##lobby_select_rom", label, true, true, ImVec2(210, 46)) &&
            launcher_page_hooks().request_rom_picker_for_model)
            launcher_page_hooks().request_rom_picker_for_model(model);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("The match cannot start until you select your copy of the game.");
    } else {
        // Centres the text on the 46 px buttons beside it: a 16 px line starts (46 - 16) / 2 = 15
        // px below y.
        ImGui::SetCursorScreenPos(ImVec2(x + width - 210, y + (46 - ImGui::GetTextLineHeight()) / 2));
        ImGui::TextColored(theme_dim(theme), "Waiting for the host to start\xE2\x80\xA6");
    }
}
