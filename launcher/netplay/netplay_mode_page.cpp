/*
 * Draws the page that chooses between LAN and online play, the player name dialog and the identity
 * section of the settings. The page polls the service, reduces its sign-in state to an OnlineCard,
 * and lets a pressed card set the mode and switch the launcher page. The name dialog edits a
 * scratch copy that reaches the service, the account or the local settings only after it is
 * accepted, while the identity field writes straight into the settings. The start time of a saved
 * sign-in check is kept between frames.
 */
#include "launcher/netplay/netplay_mode_page.h"

#include "launcher/model/launcher_helpers.h"
#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/netplay/netplay_actions.h"
#include "launcher/netplay/netplay_widgets.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const not_available = "Online play is not available in this build.";
const char* const sign_in_unavailable = "Online play requires Discord sign-in. Sign-in is currently unavailable.";
const char* const find_players =
    "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
const char* const name_rejected = "That name can't be used. Please pick another one.";

// Set on the first frame of a check and cleared on every other path through online_card_state, so
// a later check gets its full five seconds again.
double sign_in_check_start = 0;  // ImGui time; 0 when no check is being timed

// The defaults describe a build without online play: a disabled card with the matching text.
// still_checking is set only together with checking, and signed_in never with either.
struct OnlineCard {
    bool enabled = false;
    const char* description = not_available;
    bool signed_in = false;
    bool checking = false;
    bool still_checking = false;
};

// Works out the online card for this frame. Besides reading the service it starts or clears the
// check timer, so it has a side effect although the model is const.
OnlineCard online_card_state(const LauncherModel* model) {
    OnlineCard card;
    const NetplayServiceTable* service = netplay_service(model);
    if (!service || (!service->sign_in_state && !service->connect)) {
        sign_in_check_start = 0;
        return card;
    }
    const bool has_connect = service->connect != nullptr;
    // connect is certainly set here, since the test above returned when both slots were null.
    if (!service->sign_in_state) {
        sign_in_check_start = 0;
        card.enabled = true;
        card.description = sign_in_unavailable;
        return card;
    }
    const int state = service->sign_in_state(service->user);
    // Sign-in counts as available only when it can also be started. The null tests come first
    // because the last operand calls through the slot.
    const bool available = service->sign_in_available && service->start_sign_in &&
                           service->sign_in_available(service->user) != 0;
    if (state == 1 && available) {
        const double now = ImGui::GetTime();
        // A clock reading of 0 is stored as 1e-9, because 0 means that no check is being timed.
        if (sign_in_check_start == 0)
            sign_in_check_start = now > 0 ? now : 1e-9;
        card.checking = true;
        // For the first five seconds the card stays disabled, then it opens even though the check
        // goes on. A check begun at 12.0 holds the card until 17.0; at 17.1 still_checking is set
        // and, given a connect slot, the card can be pressed.
        if (now - sign_in_check_start <= 5.0) {
            card.description = has_connect ? "Checking your saved sign-in\xE2\x80\xA6" : not_available;
            return card;
        }
        card.still_checking = true;
        card.enabled = has_connect;
        card.description = has_connect ? find_players : not_available;
        return card;
    }
    sign_in_check_start = 0;
    // Set before the connect test, so the page can name the signed-in account even under a
    // disabled card. A state of 1 without available sign-in also gets here and counts as not
    // signed in.
    card.signed_in = state == 2 && available;
    if (!has_connect)
        return card;
    card.enabled = true;
    card.description = available ? find_players : sign_in_unavailable;
    return card;
}

// Turns a missing service, a missing slot and a null answer into an empty string, so callers can
// test the first character and print the result without a null check.
const char* service_text(const NetplayServiceTable* service, const char* (*slot)(void*)) {
    const char* text = service && slot ? slot(service->user) : nullptr;
    return text ? text : "";
}

}  // namespace

// One invisible button of 150 units height takes the click, and the background, border and texts
// are drawn over its area. Returns true on the frame it is clicked; inside a BeginDisabled block
// that cannot happen.
bool draw_mode_card(const LauncherTheme& theme, const char* id, const char* title, const char* description,
                    bool primary, float width) {
    // Both cards use the same "##card" label, so the pushed id is what keeps them apart. It must
    // be popped before returning.
    ImGui::PushID(id);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, 150));
    // Asks about the last submitted item, so it has to stay ahead of the texts below.
    const bool lit = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 end(start.x + width, start.y + 150);
    draw->AddRectFilled(start, end, ImGui::GetColorU32(lit ? theme_card(theme) : theme_panel(theme)), 10.0f);
    const ImVec4 border = lit ? (primary ? theme_accent(theme) : theme_focus(theme)) : theme_border(theme);
    draw->AddRect(start, end, ImGui::GetColorU32(border), 10.0f, 0, lit ? 2.0f : 1.0f);
    ImGui::SetCursorScreenPos(ImVec2(start.x + 20, start.y + 18));
    ImGui::TextColored(primary ? theme_title(theme) : theme_text(theme), "%s", title);
    ImGui::SetCursorScreenPos(ImVec2(start.x + 20, start.y + 50));
    // The text starts 20 units in, so the width less 48 leaves 28 free on the right.
    text_wrapped_coloured(theme_dim(theme), width - 48, "%s", description);
    // The texts moved the cursor, so it is set explicitly to 14 units below the card.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + 164));
    ImGui::PopID();
    return clicked;
}

void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme& theme) {
    if (!model)
        return;
    NetplayPageState& state = model->netplay_page;
    const NetplayServiceTable* service = netplay_service(model);
    draw_view_size_choice(model);
    // Polled before any state is read, so the card and the line under it show this frame's
    // answers.
    if (service && service->poll)
        service->poll(service->user);
    const float content = ImGui::GetContentRegionAvail().x;
    // In a narrow window the cards share the width: 800 gives 385 each, and with the gap of 24
    // they take 794.
    const float card_width = content > 900 ? 420.0f : (content - 30) / 2;
    ImGui::TextColored(theme_title(theme), "NETPLAY");
    ImGui::Spacing();
    text_wrapped_coloured(theme_dim(theme), std::min(content, 760.0f),
                          "How do you want to play? You can change this any time by coming back here.");
    ImGui::Dummy(ImVec2(0, 18));

    // Kept because drawing the first card moves the cursor below it; the second card and the
    // status line are placed from this point.
    const ImVec2 origin = ImGui::GetCursorPos();
    if (draw_mode_card(theme, "lan", "LAN / Direct IP",
                       "Play with someone on your network, or connect straight to an address they give you. No "
                       "account, no lobby server.",
                       false, card_width)) {
        state.lobby_list_requested = 0;
        state.mode = netplay_mode_lan;
        netplay_set_status(model, "%s", "");
        launcher_model_set_page(model, launcher_page_netplay);
    }
    ImGui::SetCursorPos(ImVec2(origin.x + card_width + 24, origin.y));
    const OnlineCard online = online_card_state(model);
    ImGui::BeginDisabled(!online.enabled);
    if (draw_mode_card(theme, "online", "Online Netplay", online.description, true, card_width)) {
        // Only state 2 goes on to the lobby list. A check that is still running, a failed sign-in
        // or a service without sign-in leads to the sign-in page, and the mode is left as it was.
        if (service && service->sign_in_state && service->sign_in_state(service->user) == 2) {
            state.lobby_list_requested = 0;
            state.mode = netplay_mode_online;
            netplay_set_status(model, "Connecting to lobby server\xE2\x80\xA6");
            launcher_model_set_page(model, launcher_page_netplay);
        } else {
            launcher_model_set_page(model, launcher_page_sign_in);
        }
    }
    ImGui::EndDisabled();

    // 190 is the card height of 150 and a gap of 40, so the line keeps its place whichever text it
    // shows.
    ImGui::SetCursorPos(ImVec2(origin.x, origin.y + 190));
    if (online.signed_in) {
        ImGui::TextColored(theme_dim(theme), "Signed in as");
        ImGui::SameLine(0, 6);
        char name[128];
        filter_display_text(service_text(service, service->account_display_name), name, sizeof name);
        ImGui::TextColored(theme_ok(theme), "%s", name);
    } else if (online.checking) {
        ImGui::TextColored(theme_dim(theme), "%s",
                           online.still_checking ? "Still checking your saved sign-in. Online play requires sign-in."
                                                 : "Checking your saved sign-in\xE2\x80\xA6");
    } else if (service && service->sign_in_state && service->sign_in_state(service->user) == 3 &&
               service->sign_in_available && service->start_sign_in && service->sign_in_available(service->user)) {
        const char* error = service_text(service, service->sign_in_error);
        // The dash appears only when the service gives a reason; otherwise the line is just "Not
        // signed in".
        text_wrapped_coloured(theme_warning(theme), 760, "Not signed in%s%s", error[0] ? " \xE2\x80\x94 " : "",
                              error);
    } else {
        ImGui::Dummy(ImVec2(0, 0));  // nothing under the cards: the moved cursor still ends the page
    }
}

// The dialog opens from name_modal_open, which is looked at again each frame. Whatever closes it
// must therefore clear that flag as well as call CloseCurrentPopup, or the next frame opens it
// again. Signed in, the name belongs to the account; otherwise it goes into the local settings.
void draw_player_name_modal(LauncherModel* model, const LauncherTheme& theme) {
    if (!model)
        return;
    NetplayPageState& state = model->netplay_page;
    const NetplayServiceTable* service = netplay_service(model);
    if (state.name_modal_open)
        ImGui::OpenPopup("Player Name");
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // EndPopup may only be called when this returned true, hence the plain return.
    if (!ImGui::BeginPopupModal("Player Name", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;

    const char* label = "Player name";
    bool signed_in = false;
    if (service && service->sign_in_state && service->sign_in_available &&
        service->sign_in_available(service->user)) {
        const int sign_in = service->sign_in_state(service->user);
        if (sign_in == 2) {
            ImGui::TextColored(theme_dim(theme), "Signed in as");
            ImGui::SameLine(0, 6);
            const char* account = service_text(service, service->account_display_name);
            char name[128];
            filter_display_text(account[0] ? account : "Signed in", name, sizeof name);
            ImGui::TextColored(theme_ok(theme), "%s", name);
            const char* handle = service_text(service, service->account_handle);
            if (handle[0]) {
                ImGui::SameLine();
                ImGui::TextColored(theme_dim(theme), "@%s", handle);
            }
            if (ImGui::Button("Sign out", ImVec2(120, 0))) {
                if (service->sign_out)
                    service->sign_out(service->user);
                state.name_error[0] = 0;
            }
            label = "Display name (other players see this)";
            // Remembered for the Save branch below, which then changes the account's name and
            // leaves settings.player_name alone.
            signed_in = true;
        } else if (sign_in == 1) {
            ImGui::TextColored(theme_title(theme), "Waiting for Discord\xE2\x80\xA6");
            text_wrapped_coloured(theme_dim(theme), 360,
                                  "Finish signing in on the page that opened in your browser, then come back here.");
        } else {
            text_wrapped_coloured(theme_dim(theme), 360,
                                  "Sign in with Discord so your name is yours across sessions. Online play requires "
                                  "sign-in; LAN does not.");
            // The button is the first operand so that it is drawn even without a start_sign_in
            // slot; a press then does nothing.
            if (ImGui::Button("Sign in with Discord", ImVec2(200, 0)) && service->start_sign_in) {
                // 0 means the sign-in was started. A refusal to start is stored in name_error and
                // shown under the name field, while the error of a finished attempt, state 3, is
                // read from the service each frame below.
                if (service->start_sign_in(service->user) == 0) {
                    state.name_error[0] = 0;
                } else {
                    const char* error = service_text(service, service->sign_in_error);
                    netplay_copy(state.name_error, error[0] ? error : "Could not start the sign-in.");
                }
            }
            const char* error = service_text(service, service->sign_in_error);
            if (sign_in == 3 && error[0])
                text_wrapped_coloured(theme_warning(theme), 360, "%s", error);
        }
        ImGui::Spacing();
        ImGui::Separator();
        ImGui::Spacing();
    }

    ImGui::TextColored(theme_dim(theme), "%s", label);
    ImGui::SetNextItemWidth(320);
    // With this flag the call returns true on Enter rather than on each change, so edits are
    // detected separately.
    const bool entered = ImGui::InputText("##player_name", state.name_edit, sizeof state.name_edit,
                                          ImGuiInputTextFlags_EnterReturnsTrue);
    // Refers to the input field just above, so nothing may be drawn in between. The first edit
    // after a rejection takes the message away.
    if (ImGui::IsItemEdited())
        state.name_error[0] = 0;
    else if (state.name_error[0])
        text_wrapped_coloured(theme_warning(theme), 320, "%s", state.name_error);
    ImGui::Spacing();

    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        const char* name = netplay_display_name(model);
        // Throws away the typed text, so the next opening starts from the name in use.
        netplay_copy(state.name_edit, name);
        state.name_error[0] = 0;
        state.name_modal_open = 0;
        if (!name[0]) {
            // No name yet: back to the dashboard, and the list may prompt again.
            state.name_prompted = 0;
            launcher_model_set_page(model, launcher_page_dashboard);
        }
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(state.name_edit[0] == 0);
    const bool save = ImGui::Button("Save", ImVec2(120, 0));
    // Enter comes from the input field, which the disabled Save button does not block, so the
    // empty name is tested again here.
    if ((save || entered) && state.name_edit[0]) {
        // A non-zero answer means the name is refused; without a service or this slot every
        // non-empty name passes. The account is asked only after this check has accepted the name,
        // and its non-zero answer refuses too.
        bool accepted = !(service && service->validate_name && service->validate_name(service->user, state.name_edit));
        if (accepted && signed_in && service->set_account_display_name &&
            service->set_account_display_name(service->user, state.name_edit))
            accepted = false;
        if (!accepted) {
            netplay_copy(state.name_error, name_rejected);
        } else if (signed_in) {
            if (service->set_player_name)
                service->set_player_name(service->user, state.name_edit);
            state.name_modal_open = 0;
            state.name_error[0] = 0;
            ImGui::CloseCurrentPopup();
        } else {
            // The old default must be built before player_name is overwritten, or an untouched
            // lobby name could no longer be recognised. With player "P1", a lobby called "P1's
            // Lobby" follows a rename to "P2" and becomes "P2's Lobby", while "Friday" stays as
            // typed.
            char old_default[96];
            netplay_default_lobby_name(old_default, sizeof old_default, model->settings.player_name);
            const bool default_lobby_name =
                !model->host_lobby_name[0] || std::strcmp(model->host_lobby_name, old_default) == 0;
            netplay_copy(model->settings.player_name, state.name_edit);
            if (default_lobby_name)
                netplay_default_lobby_name(model->host_lobby_name, sizeof model->host_lobby_name,
                                           netplay_display_name(model));
            if (service && service->set_player_name)
                service->set_player_name(service->user, model->settings.player_name);
            state.name_modal_open = 0;
            state.name_error[0] = 0;
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::EndDisabled();
    ImGui::EndPopup();
}

// Edits identity_name in place, with no Save step and no name validation, unlike the player name
// dialog. An empty field stands for the default, which the hint text shows.
void draw_identity_section(LauncherModel* model, const LauncherTheme& theme) {
    if (!model)
        return;
    ImGui::BeginChild("identity", ImVec2(0, 0), ImGuiChildFlags_Border | ImGuiChildFlags_AutoResizeY);
    page_section_title(theme, launcher_text("ONLINE"));
    ImGui::TextUnformatted(launcher_text("Player name"));
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    ImGui::InputTextWithHint("##identity_name", launcher_text("console default"), model->settings.identity_name,
                             sizeof model->settings.identity_name);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The name other players see online (the console nickname). Leave empty for the default.");
    // The label is optional: null and empty both leave out the line and its spacing.
    if (model->identity_label && model->identity_label[0]) {
        ImGui::Dummy(ImVec2(0, 4));
        // TextWrapped takes no colour of its own, so the dim colour is pushed around it and must
        // be popped again.
        ImGui::PushStyleColor(ImGuiCol_Text, theme_dim(theme));
        ImGui::TextWrapped("%s", model->identity_label);
        ImGui::PopStyleColor();
    }
    ImGui::EndChild();
}

// A null model counts as not offered. draw_identity_section does not test identity_offered itself,
// so the caller has to ask here first.
bool identity_section_visible(LauncherModel* model) { return model && model->identity_offered; }
