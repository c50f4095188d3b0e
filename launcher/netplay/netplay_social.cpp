/*
 * Draws the netplay popups and chat afresh each frame, reading the service through its callbacks
 * and keeping only open flags, edit buffers and the last chat serial between frames. Drawing a
 * chat line also offers the player menu on its sender, and that menu only raises flags and copies
 * the report's data. The modal functions turn such flags into popups on their own call, so they
 * have to be called while a flag may be set. Chat text is held in display form while edited and
 * restored to its original form just before sending.
 */
#include "launcher/netplay/netplay_social.h"

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/moderation.h"
#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/netplay/netplay_actions.h"
#include "launcher/netplay/netplay_texts.h"
#include "launcher/netplay/netplay_widgets.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Line breaks don't count as blanks, so trimming leaves them in place.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Returns one of its two arguments rather than a copy, so the result lives only as long as that
// buffer.
const char* or_text(const char* text, const char* fallback) { return text && text[0] ? text : fallback; }

void filtered_text(const char* text, char* out, size_t size) { filter_display_text(text, out, size); }

}  // namespace

// Runs two popups in turn: the queue picker, driven by automatch_open, and the match offer, driven
// by the service's match state. The second part runs whether or not the picker is open, since an
// offer can arrive at any time while queued.
void draw_automatch_modal(LauncherModel* model, const LauncherTheme& theme) {
    const NetplayServiceTable* service = netplay_service(model);
    if (!service)
        return;
    NetplayPageState& state = model->netplay_page;
    // The flag stays set until a queue is chosen or Cancel is pressed, so both of those clear it
    // as well as closing the popup; otherwise the picker would reopen on the next frame.
    if (state.automatch_open)
        ImGui::OpenPopup("Automatch");
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::BeginPopupModal("Automatch", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextWrapped("Pick a queue. The server owns these settings for the whole match -- both players agreed "
                           "to them by queueing here, so neither side can change them once a pair is found.");
        ImGui::Spacing();
        const int count = service->queue_count ? service->queue_count(service->user) : 0;
        if (count == 0)
            ImGui::TextColored(theme_warning(theme), "This server has no automatch queues.");
        for (int index = 0; index < count && service->get_queue; ++index) {
            NetplayQueueInfo queue{};
            if (!service->get_queue(service->user, index, &queue))
                continue;
            // The service fills fixed-size fields, so each is terminated here before it is used as
            // a string.
            queue.id[sizeof queue.id - 1] = 0;
            queue.label[sizeof queue.label - 1] = 0;
            queue.description[sizeof queue.description - 1] = 0;
            queue.release[sizeof queue.release - 1] = 0;
            // The index keeps the buttons apart when two queues share a label, as ImGui derives a
            // button's identity from its text.
            ImGui::PushID(index);
            if (ImGui::Button(or_text(queue.label, queue.id), ImVec2(280, 34))) {
                netplay_join_automatch_queue(model, queue.id);
                state.automatch_open = 0;
                ImGui::CloseCurrentPopup();
            }
            if (queue.description[0])
                ImGui::TextColored(theme_dim(theme), "%s", queue.description);
            if (queue.release[0])
                ImGui::TextColored(theme_dim(theme), "Release %s", queue.release);
            ImGui::Spacing();
            ImGui::PopID();
        }
        if (ImGui::Button("Cancel", ImVec2(120, 0))) {
            state.automatch_open = 0;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    const int match = service->match_state ? service->match_state(service->user) : 0;
    // Outside states 2 (an offer to answer) and 3 (accepted, waiting for the other side) there is
    // no match to show. Resetting the latch lets the next offer open the popup again.
    if (match != 2 && match != 3) {
        state.match_found_opened = 0;
        // CloseCurrentPopup acts on the popup being drawn, so the modal has to be begun once more
        // just to close it.
        if (ImGui::IsPopupOpen("Match found") && ImGui::BeginPopupModal("Match found")) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return;
    }
    // Opens the popup once per match. Going from state 2 to 3 keeps the latch, so the same popup
    // stays up and only its lower half changes.
    if (!state.match_found_opened) {
        state.match_found_opened = 1;
        ImGui::OpenPopup("Match found");
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    NetplayMatchOffer offer{};
    // Without offer details the popup still appears with a general sentence, and can still be
    // accepted or declined.
    const bool has_offer = service->get_match_offer && service->get_match_offer(service->user, &offer);
    offer.opponent_name[sizeof offer.opponent_name - 1] = 0;
    offer.opponent_handle[sizeof offer.opponent_handle - 1] = 0;
    offer.queue_label[sizeof offer.queue_label - 1] = 0;
    if (has_offer) {
        draw_country_flag(theme, offer.country);
        char name[96];
        filtered_text(or_text(offer.opponent_name, "Opponent"), name, sizeof name);
        ImGui::TextUnformatted(name);
        if (offer.opponent_handle[0])
            ImGui::TextColored(theme_dim(theme), "@%s", offer.opponent_handle);
        ImGui::Spacing();
        if (offer.queue_label[0])
            ImGui::TextColored(theme_dim(theme), "Queue: %s", offer.queue_label);
        if (offer.latency_ms < 0)
            ImGui::TextColored(theme_dim(theme), "Estimated latency: unknown");
        else
            ImGui::TextColored(theme_dim(theme), "Estimated latency: ~%d ms", offer.latency_ms);
    } else {
        ImGui::TextUnformatted("An opponent is ready.");
    }
    ImGui::Spacing();
    if (match == 3) {
        ImGui::TextColored(theme_title(theme), "Waiting for %s to accept...",
                           has_offer ? or_text(offer.opponent_name, "the other player") : "the other player");
        ImGui::Spacing();
        ImGui::TextColored(theme_dim(theme), "If they decline you go back to the front of the queue, not the back.");
    } else {
        // The countdown comes from the service and is only displayed: 6 seconds shows in the
        // normal colour, 5 in the warning colour. Nothing here declines when it reaches zero.
        if (has_offer)
            ImGui::TextColored(offer.seconds_left <= 5 ? theme_warning(theme) : theme_text(theme),
                               "Auto-declines in %ds", offer.seconds_left);
        ImGui::Spacing();
        if (ImGui::Button("Accept", ImVec2(140, 34)) && service->answer_match)
            service->answer_match(service->user, 1);
        ImGui::SameLine();
        if (ImGui::Button("Decline", ImVec2(140, 34)) && service->answer_match)
            service->answer_match(service->user, 0);
        ImGui::TextColored(theme_dim(theme), "Declining or letting this lapse puts you on a short queue cooldown.");
    }
    ImGui::EndPopup();
}

std::string chat_take_message(char* edit) {
    size_t length = std::strlen(edit);
    // Trailing blanks go first, so an input of blanks alone is emptied in the edit buffer too. For
    // "  hi  " the buffer becomes "  hi" and the text to send starts from "hi".
    while (length > 0 && is_blank(edit[length - 1]))
        edit[--length] = 0;
    const char* start = edit;
    while (is_blank(*start))
        ++start;
    if (!*start)
        return "";
    char restored[restored_text_capacity];
    restore_display_text(start, restored);
    return restored;
}

// Rewrites the input into display form after each edit. The text is restored before it is
// filtered, so parts already in display form from an earlier edit go through the filter from their
// original form again.
int chat_input_edit_callback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit)
        return 0;
    char restored[restored_text_capacity];
    char filtered[1024];
    restore_display_text(data->Buf, restored);
    filter_display_text(restored, filtered, sizeof filtered);
    const int filtered_length = static_cast<int>(std::strlen(filtered));
    // Unchanged text is left alone, which also spares the cursor and selection. A result that
    // would leave no room for the terminator is dropped, and the user's text stays as typed.
    if (std::strcmp(filtered, data->Buf) == 0 || filtered_length >= data->BufSize)
        return 0;
    // The cursor stays after the same character: filter the text before it.
    const int cursor = std::clamp(data->CursorPos, 0, std::min(data->BufTextLen, 1023));
    std::string prefix(data->Buf, static_cast<size_t>(cursor));
    char prefix_restored[restored_text_capacity];
    char prefix_filtered[1024];
    restore_display_text(prefix.c_str(), prefix_restored);
    filter_display_text(prefix_restored, prefix_filtered, sizeof prefix_filtered);
    // Editing goes through the callback's own functions so that ImGui learns of the new length.
    // They also move the cursor, which is why it is set last.
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, filtered);
    const int position = std::min(static_cast<int>(std::strlen(prefix_filtered)), data->BufTextLen);
    data->CursorPos = data->SelectionStart = data->SelectionEnd = position;
    return 0;
}

void draw_chat_panel(LauncherModel* model, const LauncherTheme& theme, const NetplayChatChannel& channel,
                     const NetplayChatTexts& texts, NetplayChatInput& input) {
    ImGui::PushID(texts.id);
    ImGui::TextColored(theme_title(theme), "%s", texts.title);
    ImGui::Spacing();
    // Leaves room for the input row below the log. With 400 available and a frame height of 20 the
    // log gets 370; below 110 it stops shrinking at 80.
    const float log_height =
        std::max(80.0f, ImGui::GetContentRegionAvail().y - (ImGui::GetFrameHeight() + 10));
    ImGui::BeginChild("##chat_log", ImVec2(0, log_height), ImGuiChildFlags_Border);
    ImGui::PushTextWrapPos(0.0f);
    const int count = channel.line_count ? channel.line_count(channel.user) : 0;
    int newest = 0;
    if (count < 1)
        ImGui::TextColored(theme_dim(theme), "%s", texts.empty_log);
    for (int index = 0; index < count && channel.get_line; ++index) {
        NetplayChatLine line{};
        if (!channel.get_line(channel.user, index, &line))
            continue;
        line.sender[sizeof line.sender - 1] = 0;
        line.message_id[sizeof line.message_id - 1] = 0;
        line.account_id[sizeof line.account_id - 1] = 0;
        line.text[sizeof line.text - 1] = 0;
        // Taken before the moderation check, so a line from an ignored player still counts as the
        // newest and scrolls the log.
        newest = static_cast<int>(line.serial);
        char message[640];
        filtered_text(line.text, message, sizeof message);
        if (line.system) {
            ImGui::TextColored(theme_dim(theme), "%s", message);
            continue;
        }
        // The user's own lines and system lines are shown whatever the moderation list says.
        if (!line.from_local && moderation_is_listed(line.account_id))
            continue;
        // Gives each line its own player menu, as all of them use the same popup name.
        ImGui::PushID(index);
        char sender[128];
        filtered_text(or_text(line.sender, "?"), sender, sizeof sender);
        ImGui::TextColored(line.from_local ? theme_ok(theme) : theme_accent(theme), "%s", sender);
        // Has to come right after the sender's text, because the context menu attaches to the last
        // item drawn.
        if (!line.from_local)
            draw_player_menu(model, theme, line.account_id, line.sender, line.message_id);
        ImGui::SameLine(0, 6);
        ImGui::TextUnformatted(message);
        ImGui::PopID();
    }
    // Scrolls only when the last line read has a new serial, so a user reading older lines isn't
    // pulled down every frame. It must run inside the child window, after the lines, to reach the
    // log's end.
    if (newest != input.last_serial) {
        ImGui::SetScrollHereY(1.0f);
        input.last_serial = newest;
    }
    ImGui::PopTextWrapPos();
    ImGui::EndChild();

    // Reserves the Send button's 72 and the gap of 8, so a width of 400 leaves 320 for the input.
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 72 - 8);
    if (input.refocus) {
        // Focus goes to the next widget, so this has to precede the input. The request was made by
        // Enter on an earlier frame, as Enter ends the editing; clicking Send makes none.
        ImGui::SetKeyboardFocusHere();
        input.refocus = 0;
    }
    const bool entered = ImGui::InputTextWithHint(
        "##chat_edit", texts.hint, input.edit, sizeof input.edit,
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit, chat_input_edit_callback);
    ImGui::SameLine(0, 8);
    const bool clicked = ImGui::Button(launcher_text("Send"), ImVec2(72, 0));
    if (entered)
        input.refocus = 1;
    if (entered || clicked) {
        const std::string message = chat_take_message(input.edit);
        if (!message.empty() && channel.send) {
            // The input is cleared only after a successful send, so a failed message stays ready
            // to be tried again.
            if (channel.send(channel.user, message.c_str()) != 0)
                netplay_set_status(model, "%s", texts.failure);
            else
                input.edit[0] = 0;
        }
    }
    ImGui::PopID();
}

void draw_player_menu(LauncherModel* model, const LauncherTheme& theme, const char* account_id,
                      const char* display_name, const char* message_id) {
    NetplayPageState& state = model->netplay_page;
    // The mode is tested first, so outside online mode no popup is begun and none needs ending.
    if (state.mode != netplay_mode_online || !ImGui::BeginPopupContextItem("##player_menu"))
        return;
    char name[96];
    filtered_text(or_text(display_name, "Player"), name, sizeof name);
    ImGui::TextColored(theme_dim(theme), "%s", name);
    ImGui::Separator();
    // Moderation is stored by account id, so a player without one gets an explanation instead of
    // the menu entries.
    if (!account_id || !account_id[0]) {
        ImGui::TextColored(theme_dim(theme), "Signed-out players cannot be ignored:");
        ImGui::TextColored(theme_dim(theme), "there is no account to remember.");
        ImGui::EndPopup();
        return;
    }
    const char* label = or_text(display_name, "Player");
    const int level = moderation_level(account_id);
    // Ticked for both levels, as blocking includes ignoring, but disabled at level 2. A click
    // takes level 0 to 1 and level 1 back to 0.
    if (ImGui::MenuItem("Ignore Player", nullptr, level != 0, level != 2))
        moderation_set(account_id, label, moderation_level_after_ignore(level));
    // A disabled item reports no hover by default, and the blocked case needs its explanation.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", level == 2 ? "Already blocked, which includes this"
                                           : "Hide their chat. They can still be in your lobby.");
    // Blocking an ignored player goes from 1 straight to 2; unblocking goes to 0, not back to
    // ignored.
    if (ImGui::MenuItem("Block Player", nullptr, level == 2))
        moderation_set(account_id, label, moderation_level_after_block(level));
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you.");
    const NetplayServiceTable* service = netplay_service(model);
    if (service && message_id && message_id[0] && service->report_message) {
        ImGui::Separator();
        if (ImGui::MenuItem("Report Message...")) {
            // Copied into the page state because the chat line these pointers come from is gone
            // before the report is sent. The note, reason and error of an earlier report are reset
            // with it.
            netplay_copy(state.report_message_id, message_id);
            netplay_copy(state.report_name, label);
            state.report_note[0] = 0;
            state.report_reason = 0;
            state.report_error[0] = 0;
            state.report_open = 1;
        }
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Send this line to the server's moderation queue. The server records what IT "
                              "relayed, not text from here.");
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Moderation list..."))
        state.moderation_list_open = 1;
    ImGui::EndPopup();
}

void draw_report_message_modal(LauncherModel* model, const LauncherTheme& theme) {
    NetplayPageState& state = model->netplay_page;
    // The popup is opened here and not in the player menu, so that its name is resolved at the
    // same ID level as the modal's.
    if (state.report_open)
        ImGui::OpenPopup("Report Message");
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Report Message", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextColored(theme_dim(theme), "Reporting a message from");
    ImGui::SameLine(0, 5);
    char name[96];
    filtered_text(state.report_name, name, sizeof name);
    ImGui::TextUnformatted(name);
    ImGui::Spacing();
    // The stored index goes through report_reason_index before it is used to look up the table,
    // both here and when sending.
    state.report_reason = report_reason_index(state.report_reason);
    ImGui::TextColored(theme_dim(theme), "Reason");
    ImGui::SetNextItemWidth(260);
    if (ImGui::BeginCombo("##report_reason", report_reasons[state.report_reason].label)) {
        for (int index = 0; index < report_reason_count; ++index)
            if (ImGui::Selectable(report_reasons[index].label, index == state.report_reason))
                state.report_reason = index;
        ImGui::EndCombo();
    }
    ImGui::Spacing();
    ImGui::TextColored(theme_dim(theme), "Anything to add (optional)");
    ImGui::SetNextItemWidth(460);
    ImGui::InputTextWithHint("##report_note", "What happened, in a sentence", state.report_note,
                             sizeof state.report_note);
    ImGui::Spacing();
    text_wrapped_coloured(theme_dim(theme), 460,
                          "The server already has the message and records its own copy, along with a little of the "
                          "conversation around it. Nothing is sent from here except the reason and your note.");
    if (state.report_error[0])
        ImGui::TextColored(theme_warning(theme), "%s", state.report_error);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        state.report_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const NetplayServiceTable* service = netplay_service(model);
    // Checked on every frame, so the button greys out if the service becomes unavailable while the
    // modal is open.
    const bool can_send = service && service->report_message && state.report_message_id[0];
    ImGui::BeginDisabled(!can_send);
    if (ImGui::Button("Send Report", ImVec2(150, 0)) && can_send) {
        const char* ids[1] = {state.report_message_id};
        // Zero means the report was taken. On failure the modal stays open with the reason and
        // note intact, and the error is shown from the next frame on.
        if (service->report_message(service->user, ids, 1, report_reasons[state.report_reason].code,
                                    state.report_note) == 0) {
            state.report_open = 0;
            ImGui::CloseCurrentPopup();
            netplay_set_status(model, "Report sent to the moderation queue.");
        } else {
            netplay_copy(state.report_error, "Could not send the report. Are you still connected?");
        }
    }
    ImGui::EndDisabled();
    ImGui::EndPopup();
}
