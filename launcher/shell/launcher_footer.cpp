/*
 * Draws the bar below the launcher's pages and carries out a press of PLAY. The lobby and netplay
 * pages draw footers of their own; the others get page extras on the left and up to two large
 * buttons on the right. A press passes the BIOS and ROM patch checks, then commits the mods,
 * either through the shell's commit job or directly. Success is signalled by setting run_action in
 * the model, while failures leave a status text, a dialog or a change of page.
 */
#include "launcher/shell/launcher_footer.h"

#include <imgui.h>

#include <cstdio>
#include <string_view>

#include "launcher/model/content_verification.h"
#include "launcher/model/launcher_helpers.h"
#include "launcher/model/display_settings.h"
#include "launcher/model/player_input.h"
#include "launcher/model/readiness.h"
#include "launcher/model/selection_files.h"
#include "launcher/model/rom_patch_media.h"
#include "launcher/netplay/lobby_room_page.h"
#include "launcher/netplay/netplay_widgets.h"
#include "launcher/pages/mod_status.h"
#include "launcher/pages/settings_rows.h"
#include "launcher/shell/netplay_footer.h"
#include "launcher/shell/shell_state.h"
#include "ui_kit/widgets.h"

namespace {

constexpr float button_height = 46;
constexpr float play_width = 210;
constexpr float side_width = 170;
constexpr float rule_height = 1.5f;
// With the rule it puts the buttons 23.75 below the footer's top: 1.5 + 22.25.
constexpr float row_offset = 22.25f;

void set_status(LauncherModel* model, const char* text) {
    launcher_text_copy(model->status_line, sizeof model->status_line, text);
}

// A failed commit: the provider's reason, in the job and the status line,
// and the mods page that shows it.
void commit_failed(LauncherModel* model, LauncherModCommitJob* job) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    const char* reason = provider && provider->last_error ? provider->last_error(provider->user_data) : nullptr;
    // A provider without last_error, or with nothing to report, still yields a message.
    if (!reason || !*reason) reason = "The mod operation failed.";
    // Copied into the job, so the text no longer depends on the provider's string.
    std::snprintf(job->error, sizeof job->error, "%s", reason);
    set_status(model, job->error);
    launcher_model_set_page(model, launcher_page_mods);
}

// Clears the message of an earlier failed try. The value 1 is the play action that
// launcher_entry.cpp tests for.
void start_play(LauncherModel* model) {
    model->status_line[0] = '\0';
    model->run_action = 1;
}

// Picks one of four ways to commit the mods: none needed, a direct call, a prepared commit, or a
// job in the background. In the last case it returns without starting the game.
void play_with_job(LauncherModel* model, LauncherModCommitJob* job) {
    const char* target = launcher_model_get_launch_path(model);
    // A second press while a commit is under way does nothing.
    if (job->active) return;
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    if (!provider || !provider->commit) {
        start_play(model);
        return;
    }
    // With a game already open, the commit is made in this call even if the provider could do it
    // asynchronously.
    if (model->opened_in_game || !provider->async_commit) {
        if (provider->commit(provider->user_data, target ? target : "")) start_play(model);
        else commit_failed(model, job);
        return;
    }
    if (provider->prepare && provider->prepare_target) {
        void* data = nullptr;
        // The short circuit matters: the prepared data is handed to the job only if the guarded
        // call succeeded.
        if (!call_mod_prepare_guarded(job, provider->user_data, provider->prepare_target, &data) ||
            !job->set_preparation(provider, target, data)) {
            commit_failed(model, job);
            return;
        }
        const int prepared = job->run_preparation(provider, target, 1);
        // 1 starts the game. 3 shows the error on the mods page, preferring the preparation's own
        // text. Other results change nothing here.
        if (prepared == 1) start_play(model);
        else if (prepared == 3) {
            set_status(model, job->preparation_error[0] ? job->preparation_error : job->error);
            launcher_model_set_page(model, launcher_page_mods);
        }
        return;
    }
    // A false result means the job could not be started, which is reported like a failed commit.
    if (!job->begin(provider->commit, provider->last_error, provider->user_data, target,
                    provider->commit_with_progress))
        commit_failed(model, job);
}

}  // namespace

// Names the first unmet condition, in the order the user would deal with them. The result may
// point into buffer, so that must outlive its use; null tells the caller to show the verdict's
// message instead.
const char* launcher_play_tooltip(const LauncherModel* model, char* buffer, size_t size) {
    const char* noun = launcher_model_content_noun(model);
    if (model->bios_label && *model->bios_label && launcher_model_bios_missing(model)) {
        std::snprintf(buffer, size, "Select the %s first", model->bios_label);
        return buffer;
    }
    if (model->needs_bios && !model->bios_ok)
        return "Select a valid BIOS first (or Use OpenBIOS when this build allows it).";
    // A size text of "--" counts as no selection, even if the selected flag is set.
    if (!model->verdict.selected || std::string_view(model->verdict.size_text) == "--") {
        std::snprintf(buffer, size, "Select a valid %s first", noun);
        return buffer;
    }
    const int32_t verdict = model->verdict.code;
    // These verdicts hold PLAY back only when there is a reference to verify against; otherwise
    // the checks go on.
    if (launcher_model_has_verification_reference(model) && (verdict == verdict_none || verdict == verdict_wrong_dump)) {
        std::snprintf(buffer, size, "Select a verified %s first", noun);
        return buffer;
    }
    if (model->job_running) return "Wait for the current setup job to finish";
    if (model->verdict.message[0]) return nullptr;  // the verdict tooltip below
    std::snprintf(buffer, size, "Select a valid %s first", noun);
    return buffer;
}

namespace {

void draw_play_tooltip(LauncherModel* model) {
    char buffer[256];
    if (const char* text = launcher_play_tooltip(model, buffer, sizeof buffer)) {
        ImGui::SetTooltip("%s", launcher_text(text));
        return;
    }
    char status[64];
    verify_format_status_line(model, status, sizeof status);
    ImGui::BeginTooltip();
    // Wraps at 32 times the font size, so a 16 pixel font gives lines of 512 pixels.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
    ImGui::TextUnformatted(launcher_text(status));
    ImGui::TextUnformatted(launcher_text(model->verdict.message));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void draw_page_extras(LauncherModel* model, float x, float row) {
    if (model->page == launcher_page_dashboard) {
        // Centres the checkbox on the button row: a frame 24 high sits (46 - 24) / 2 = 11 below
        // its top.
        ImGui::SetCursorScreenPos(ImVec2(x, row + (button_height - ImGui::GetFrameHeight()) * 0.5f));
        // The checkbox flips a local copy. The model's toggle decides what happens, and the next
        // frame shows the setting as it then is.
        bool skip = model->settings.skip_launcher != 0;
        if (ImGui::Checkbox(launcher_text("Skip launcher on boot"), &skip)) launcher_model_toggle_skip_launcher(model);
    } else if (model->page == launcher_page_settings && launcher_model_has_default_settings(model)) {
        // 6 is half of what a button 34 high leaves of the row's 46.
        ImGui::SetCursorScreenPos(ImVec2(x, row + 6));
        if (ImGui::Button(launcher_text("Restore Defaults"), ImVec2(150, 34)))
            launcher_model_ask_restore_defaults(model);
    }
}

}  // namespace

// The direct route, used when the shell has no commit job. Mods are committed first and the BIOS
// checked second, so a BIOS failure comes after a commit already made. A null model has nothing to
// prepare and yields true.
bool launcher_prepare_play(LauncherModel* model) {
    if (!model) return true;
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    if (provider && provider->commit) {
        const char* target = launcher_model_get_launch_path(model);
        if (!provider->commit(provider->user_data, target ? target : "")) {
            set_mod_error_status(model);
            return false;
        }
    }
    if (!model->needs_bios || !model->describe_bios) return true;
    // Refreshed at the moment of launch, so bios_ok below does not rest on an earlier look at the
    // file.
    verify_refresh_bios_status(model);
    if (model->bios_ok) return true;
    set_status(model, model->bios_text);
    return false;
}

void launcher_press_play(LauncherModel* model) {
    // Comes first, so a BIOS that blocks play leads to its dialog before any patching or commit is
    // begun.
    if (launcher_model_bios_blocks_play(model)) {
        launcher_model_open_bios_not_ready(model);
        return;
    }
    if (!launcher_model_prepare_patched_rom(model)) {
        // The mods page is opened only if patching is supported and switched on; otherwise the
        // press ends on the current page.
        if (model->rom_patch_supported && model->settings.rom_patch_enabled)
            launcher_model_set_page(model, launcher_page_mods);
        return;
    }
    if (LauncherModCommitJob* job = launcher_shell().commit) {
        play_with_job(model, job);
        return;
    }
    if (launcher_prepare_play(model)) model->run_action = 1;
}

void draw_launcher_footer(LauncherModel* model, const LauncherTheme& theme) {
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const float x = top_left.x;
    const float right = x + ImGui::GetContentRegionAvail().x;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The colours run clockwise from the top left, so the rule fades from the faint border colour
    // on the left to the link colour on the right.
    draw->AddRectFilledMultiColor(top_left, ImVec2(right, top_left.y + rule_height),
                                  ImGui::GetColorU32(ui_colour(theme.border, 0.2f)),
                                  ImGui::GetColorU32(ui_colour(theme.link, 0.7f)),
                                  ImGui::GetColorU32(ui_colour(theme.link, 0.7f)),
                                  ImGui::GetColorU32(ui_colour(theme.border, 0.2f)));
    const float row = top_left.y + rule_height + row_offset;
    if (model->page == launcher_page_lobby) {
        draw_lobby_footer(model, theme, x, row, right - x);
        return;
    }
    if (model->page == launcher_page_netplay) {
        draw_netplay_footer(model, theme, x, row, right - x);
        return;
    }
    draw_page_extras(model, x, row);

    // B, Start or Backspace brings the focus back to the footer, but not while text is typed, an
    // item is held or a popup is open. The empty name with both flags asks about popups of any id
    // and level.
    const bool focus_keys = !ImGui::GetIO().WantTextInput && !ImGui::IsAnyItemActive() &&
                            !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) &&
                            (ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight) || ImGui::IsKeyPressed(ImGuiKey_GamepadStart) ||
                             ImGui::IsKeyPressed(ImGuiKey_Backspace));
    bool focus_pending = focus_keys;
    // SetKeyboardFocusHere aims at the next item submitted, so this is called right before a
    // button. The first caller uses the request up: QUIT GAME, else NETPLAY if shown, else PLAY.
    auto take_focus = [&focus_pending] {
        if (!focus_pending) return;
        ImGui::SetKeyboardFocusHere();
        focus_pending = false;
    };

    // With the right edge at 1200 this button starts at 808 and ends at 978; PLAY follows after a
    // gap of 12, from 990.
    ImGui::SetCursorScreenPos(ImVec2(right - play_width - 12 - side_width, row));
    if (model->opened_in_game) {
        take_focus();
        if (ImGui::Button(launcher_text("QUIT GAME"), ImVec2(side_width, button_height))) model->run_action = 2;
    } else if (model->netplay_available && model->page <= launcher_page_controller) {
        take_focus();
        if (ImGui::Button(launcher_text("NETPLAY"), ImVec2(side_width, button_height)))
            launcher_model_set_page(model, launcher_page_netplay_mode);
    }
    // The mode page has no PLAY, yet QUIT GAME above is still drawn on it while a game is open.
    if (model->page == launcher_page_netplay_mode) return;

    // A blocking BIOS keeps the button live on purpose, because the press is what opens the dialog
    // explaining it.
    const bool enabled = launcher_model_can_play(model) || launcher_model_bios_blocks_play(model);
    ImGui::SetCursorScreenPos(ImVec2(right - play_width, row));
    take_focus();
    const char* label = model->opened_in_game ? "RESUME" : "PLAY";
    if (page_action_button("##play", launcher_text(label), enabled, true, ImVec2(play_width, button_height)))
        launcher_press_play(model);
    if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        draw_play_tooltip(model);
        // The disabled button takes no click itself, so the mouse is asked directly while it
        // hovers there. With jobs enabled, the click sets setup_shown.
        if (model->jobs_enabled && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) model->setup_shown = 1;
    }
    // Refers to the item just submitted, so it has to stay after the PLAY button.
    ImGui::SetItemDefaultFocus();
}
