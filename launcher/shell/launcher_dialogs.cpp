/*
 * Draws the launcher's modal dialogs in immediate mode, one function per dialog, from flags kept
 * outside this code. A dialog function asks for its popup with the flag's current value, draws the
 * body if told to, and ends the popup itself. Button presses either call into the model or, in the
 * netplay forms, clear the flag directly; the popup then goes away on a later frame, when the flag
 * is found cleared. The entry point must therefore run on frames with no flag set as well. The
 * file browser keeps its own state and follows the same pattern by hand.
 */
#include "launcher/shell/launcher_dialogs.h"

#include <imgui.h>

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/model/player_input.h"
#include "launcher/model/readiness.h"
#include "launcher/model/display_settings.h"
#include "launcher/model/moderation.h"
#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/netplay/lobby_list_page.h"
#include "launcher/netplay/netplay_dialog_actions.h"
#include "launcher/netplay/netplay_mode_page.h"
#include "launcher/netplay/netplay_social.h"
#include "launcher/pages/setup_wizard.h"
#include "launcher/pickers/builtin_browser.h"
#include "ui_kit/widgets.h"

namespace {

// The window fits its content, and ImGui writes no position or size for it to its ini file.
constexpr ImGuiWindowFlags modal_flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

// Opens the popup while the flag holds and closes it once the flag is
// cleared; true while the body is to be drawn (the caller ends the popup).
bool begin_flag_modal(const char* title, bool flag, float fixed_width = 0) {
    // The title doubles as the popup's id, so two dialogs drawn from the same place need different
    // titles. A true result obliges the caller to call EndPopup; after false it must not.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The flag is a level, not an event: it stays set for many frames. Asking whether the popup is
    // open first keeps OpenPopup from restarting it on each of them.
    if (flag && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    // The pivot 0.5, 0.5 puts the window's middle, not its corner, on the viewport centre. The
    // condition applies this on appearing only, so the user can drag the dialog afterwards.
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // A height of 0 leaves that axis to be fitted to the content; a fixed_width of 0 leaves both.
    if (fixed_width > 0) ImGui::SetNextWindowSize(ImVec2(fixed_width, 0), ImGuiCond_Appearing);
    // The null pointer means no close box in the title bar, so the dialog is left through its own
    // buttons.
    if (!ImGui::BeginPopupModal(title, nullptr, modal_flags)) return false;
    // The popup outlives its flag until this point. BeginPopupModal has already succeeded, so
    // EndPopup has to be called here: the caller sees false and will not do it.
    if (!flag) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return true;
}

// The text goes through "%s" so that a percent sign in it is printed and not read as a format.
void wrapped(const char* text) { ImGui::TextWrapped("%s", launcher_text(text)); }

// The push and the pop must stay paired, or the colour would leak into what is drawn next.
void coloured_wrapped(const LauncherColour& colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui_colour(colour));
    wrapped(text);
    ImGui::PopStyleColor();
}

// A width of 0 sizes the button to its label; the height is left to ImGui in either case.
bool button(const char* label, float width = 0) { return ImGui::Button(launcher_text(label), ImVec2(width, 0)); }

// Gives the first reason that applies: no disc selected, then no prepare_disc hook from the host,
// then a general text. The disc comes first because it is the one the user can mend on the spot.
const char* unavailable_reason(const LauncherModel* model) {
    if (!model->verdict.selected) return "Select a disc image first";
    if (!model->prepare_disc)
        return "Generate is unavailable (project/SDK not found).\nLaunch from Gantry, or run the game from its source "
               "tree (src/current).";
    return "Generate is unavailable.";
}

// "Generate & rebuild…" or the host's own prepare button.
void draw_build_button(LauncherModel* model, void (*run)(LauncherModel*)) {
    // The host's own button takes precedence and is not greyed out by launcher_model_can_generate.
    // Both buttons start the same run callback, so the caller decides which job follows.
    if (launcher_model_can_prepare_bios(model)) {
        if (button(launcher_model_get_prepare_bios_button(model))) run(model);
        return;
    }
    // Taken once, so that the disabled state and the tooltip below agree even if run changes the
    // model in between.
    const bool can = launcher_model_can_generate(model) != 0;
    ImGui::BeginDisabled(!can);
    if (button("Generate & rebuild\xE2\x80\xA6")) run(model);
    ImGui::EndDisabled();
    // ImGui does not report a disabled item as hovered unless asked to with this flag, and the
    // tooltip is wanted exactly then. The test refers to the last item, so it must directly follow
    // the button.
    if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", launcher_text(unavailable_reason(model)));
}

void draw_bios_status(const LauncherModel* model) {
    if (model->bios_text[0]) wrapped(model->bios_text);
}

// Asks what to do about a BIOS choice that needs a build: build for it, fall back to OpenBIOS, or
// drop the switch. None of the buttons closes the popup here; it closes once bios_switch_open is
// found cleared.
void draw_switch_bios(LauncherModel* model) {
    if (!begin_flag_modal("Switch BIOS?", model->bios_switch_open, 520)) return;
    wrapped(launcher_model_can_prepare_bios(model)
                ? launcher_model_get_prepare_bios_text(model)
                : "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its BIOS "
                  "C and rebuild the game binary with your current disc and toolchain. OpenBIOS switches never need "
                  "this \xE2\x80\x94 use Use OpenBIOS instead.");
    // An empty pending path stands for OpenBIOS, just as an empty settings.bios_path does in the
    // dialog below.
    if (model->bios_switch_pending[0]) ImGui::Text("%s %s", launcher_text("Selected:"), model->bios_switch_pending);
    else ImGui::TextUnformatted(launcher_text("Selected: OpenBIOS"));
    draw_bios_status(model);
    draw_build_button(model, job_switch_bios_and_build);
    ImGui::SameLine();
    if (button("Use OpenBIOS")) {
        // The path is emptied after the cancel, so it ends up empty whatever the cancel does to
        // the settings.
        launcher_model_cancel_bios_switch(model);
        model->settings.bios_path[0] = '\0';
    }
    ImGui::SameLine();
    if (button("Cancel")) launcher_model_cancel_bios_switch(model);
    ImGui::EndPopup();
}

// Shown when PLAY is pressed while the BIOS blocks it; launcher_press_play opens it. It shows the
// current setting where the switch dialog shows the pending one, and its build button starts a
// different job.
void draw_bios_not_ready(LauncherModel* model) {
    if (!begin_flag_modal("BIOS not ready to Play", model->bios_not_ready_open, 520)) return;
    wrapped(launcher_model_can_prepare_bios(model)
                ? launcher_model_get_prepare_bios_text(model)
                : "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc and "
                  "toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and keep the current "
                  "selection.");
    if (model->settings.bios_path[0])
        ImGui::Text("%s %s", launcher_text("Current selection:"), model->settings.bios_path);
    else ImGui::TextUnformatted(launcher_text("Current selection: OpenBIOS"));
    draw_bios_status(model);
    draw_build_button(model, job_build_for_bios);
    ImGui::SameLine();
    if (button("Use OpenBIOS")) launcher_model_bios_not_ready_use_openbios(model);
    ImGui::SameLine();
    if (button("Cancel")) launcher_model_close_bios_not_ready(model);
    ImGui::EndPopup();
}

// The fixed parts of a build confirmation, so that one function can draw several. The title is
// also the popup id and must be unique; run and close are called with the model when their button
// is pressed.
struct FmvDialog {
    const char* title;
    const char* text;
    const char* warning;
    const char* note;
    const char* start;
    void (*run)(LauncherModel*);
    void (*close)(LauncherModel*);
};

// The open flag comes as an argument of its own because the constant tables cannot refer to a
// particular model. Start calls run and nothing else, so the dialog stays up until the model's
// flag is found cleared.
void draw_fmv_dialog(LauncherModel* model, const LauncherTheme& theme, const FmvDialog& dialog, bool open) {
    if (!begin_flag_modal(dialog.title, open, 520)) return;
    wrapped(dialog.text);
    coloured_wrapped(theme.warn, dialog.warning);
    coloured_wrapped(theme.text_dim, dialog.note);
    if (button(dialog.start)) dialog.run(model);
    ImGui::SameLine();
    if (button("Cancel")) dialog.close(model);
    ImGui::EndPopup();
}

// Its title must differ from that of fmv_timing, since both dialogs are submitted in the same
// frame from the same place.
const FmvDialog fmv_optimize = {
    "Optimize FMV Playback?",
    "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window open \xE2\x80\x94 "
    "do not close or interact with it), then rebuild the game with those profiles. Existing generated C is reused; "
    "the setup wizard is not run.",
    "Expect several minutes. Keep this launcher open until training finishes, then the optimized binary relaunches.",
    "Each peer may run this independently for rollback netplay. Digests must still match.",
    "Start training",
    job_start_fmv_optimize,
    launcher_model_close_fmv_optimize,
};

const FmvDialog fmv_timing = {
    "Apply FMV Timing Opt?",
    "This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then rebuilds. It does not "
    "disable load-delay and does not run PGO training.",
    "Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when done.",
    "Both peers need the same load_charge_batch setting for matching rollback digests.",
    "Generate & rebuild",
    job_start_fmv_timing,
    launcher_model_close_fmv_timing,
};

void draw_skip_launcher(LauncherModel* model) {
    if (!begin_flag_modal("Skip the launcher on boot?", model->skip_launcher_confirm, 520)) return;
    wrapped("The launcher will no longer appear - the game boots straight in. Run with \"--launcher\" or set "
            "\"SkipLauncher = 0\" in config.ini to bring it back.");
    if (button("Cancel")) launcher_model_cancel_skip_launcher(model);
    ImGui::SameLine();
    if (button("Skip on Boot")) launcher_model_confirm_skip_launcher(model);
    ImGui::EndPopup();
}

void draw_restore_defaults(LauncherModel* model) {
    if (!begin_flag_modal("Restore default settings?", model->restore_defaults_confirm, 520)) return;
    wrapped("This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and save states "
            "are not changed.");
    if (button("Cancel", 120)) launcher_model_close_restore_defaults(model);
    ImGui::SameLine();
    if (button("Restore Defaults", 150)) launcher_model_restore_defaults(model);
    ImGui::EndPopup();
}

// The built-in file browser as a dialog of its own; the setup wizard draws
// an embedded request inline instead.
void draw_builtin_picker_modal(const LauncherTheme& theme) {
    // Written out instead of using begin_flag_modal because this window is centred and sized on
    // every frame and cannot be moved.
    const BuiltinPickerState& picker = builtin_picker_state();
    // The leading ## keeps the text out of the title bar while it still serves as the popup id.
    const char* title = "##builtin_picker_modal";
    // A request that turns embedded counts as closed here, so the modal gives way and the browser
    // is not drawn twice.
    const bool open = picker.open && !picker.embedded;
    if (open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(720, 0), ImGuiCond_Always);
    if (!ImGui::BeginPopupModal(title, nullptr, modal_flags | ImGuiWindowFlags_NoMove)) return;
    // Both branches run inside a begun popup and share the EndPopup below.
    if (open) draw_builtin_picker(theme, true);
    else ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// The netplay dialogs keep their open flags in the netplay page state.
bool begin_netplay_modal(const char* title, uint8_t& open, float fixed_width = 0) {
    // The flag is only read here; the buttons of the individual dialogs clear it.
    return begin_flag_modal(title, open != 0, fixed_width);
}

void draw_dialog_error(const LauncherTheme& theme, const char* error) {
    if (error[0]) coloured_wrapped(theme.warn, error);
}

// The form edits a buffer in the page state, so Cancel merely closes it and the edited text is not
// passed on to netplay_network_settings_save.
void draw_network_settings(LauncherModel* model, const LauncherTheme& theme) {
    NetplayPageState& state = model->netplay_page;
    if (!begin_netplay_modal("Network Settings", state.network_settings_open, 520)) return;
    ImGui::PushStyleColor(ImGuiCol_Text, ui_colour(theme.text_dim));
    ImGui::TextUnformatted("Lobby server URL");
    ImGui::PopStyleColor();
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##lobby_server_url", state.lobby_url_edit, sizeof state.lobby_url_edit);
    draw_dialog_error(theme, state.network_settings_error);
    if (button("Cancel")) state.network_settings_open = 0;
    ImGui::SameLine();
    // Tested after the input field has run, so typing the first character enables Save within the
    // same frame.
    ImGui::BeginDisabled(!state.lobby_url_edit[0]);
    // The save runs on a press alone, thanks to the short circuit. If it returns false the flag
    // stays set, and the form remains with the text as typed and room for the error above the
    // buttons.
    if (button("Save") && netplay_network_settings_save(model)) state.network_settings_open = 0;
    ImGui::EndDisabled();
    ImGui::EndPopup();
}

void draw_join_lobby(LauncherModel* model, const LauncherTheme& theme) {
    NetplayPageState& state = model->netplay_page;
    // No fixed width is given, so the window fits itself round the 320 wide field.
    if (!begin_netplay_modal("Join Lobby", state.password_prompt_open)) return;
    ImGui::TextUnformatted("Password");
    ImGui::SetNextItemWidth(320);
    ImGui::InputText("##join_password", state.typed_password, sizeof state.typed_password,
                     ImGuiInputTextFlags_Password);
    draw_dialog_error(theme, state.join_error);
    if (button("Cancel")) state.password_prompt_open = 0;
    ImGui::SameLine();
    // An empty password is not held back here; netplay_join_with_password decides, and false keeps
    // the prompt open for another try.
    if (button("Join") && netplay_join_with_password(model)) state.password_prompt_open = 0;
    ImGui::EndPopup();
}

// The label is drawn as text above the field, so id should start with ## to stay invisible and
// must be unique within the dialog. The size is that of the whole buffer, terminator included.
void labelled_field(const char* label, const char* id, char* buffer, size_t size, float width,
                    ImGuiInputTextFlags flags = 0) {
    ImGui::TextUnformatted(label);
    ImGui::SetNextItemWidth(width);
    ImGui::InputText(id, buffer, size, flags);
}

void draw_join_direct(LauncherModel* model, const LauncherTheme& theme) {
    NetplayPageState& state = model->netplay_page;
    if (!begin_netplay_modal("Join Direct", state.join_direct_open, 520)) return;
    wrapped("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh \xE2\x80\x94 hosts "
            "announce via UDP broadcast). The host must create with LAN/Direct IP Only checked and keep the waiting "
            "room open. Use their LAN IP on the same network, or their Public IP with UDP port-forwarded to the host "
            "PC. Online (Ostrel) lobbies: join from the server list instead.");
    // Host and port are edited in the model itself, so they survive Cancel. The password lives in
    // the page state.
    labelled_field("Host IP", "##join_host", model->join_host, sizeof model->join_host, 280);
    labelled_field("Port", "##join_port", model->join_port, sizeof model->join_port, 160);
    labelled_field("Password (optional)", "##join_direct_password", state.join_direct_password,
                   sizeof state.join_direct_password, 280, ImGuiInputTextFlags_Password);
    // The same join_error buffer serves the password prompt above.
    draw_dialog_error(theme, state.join_error);
    if (button("Cancel")) state.join_direct_open = 0;
    ImGui::SameLine();
    // Checked afresh on each frame against what the fields now hold, so the button follows the
    // typing.
    ImGui::BeginDisabled(!netplay_join_direct_ready(model->join_host, model->join_port));
    if (button("Join Direct", 140) && netplay_join_direct(model)) state.join_direct_open = 0;
    ImGui::EndDisabled();
    ImGui::EndPopup();
}

void draw_moderation_rows(const LauncherTheme& theme) {
    coloured_wrapped(theme.text_dim,
                     "Names are only labels -- the list follows the account, so renaming does not escape it.");
    // EndTable may be called only after BeginTable returned true, hence the early return.
    if (!ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) return;
    ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("State", ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableHeadersRow();
    for (int index = 0; index < moderation_count(); ++index) {
        char id[40], label[64];
        int level = 0;
        // An entry that cannot be read is skipped before a row is begun, so it leaves no blank
        // line.
        if (!moderation_entry(index, id, sizeof id, label, sizeof label, &level)) continue;
        char shown[96];
        // The filtered text is for display. The removal below passes the label as stored, not this
        // copy.
        filter_display_text(label[0] ? label : "(unknown)", shown, sizeof shown);
        // The Remove buttons share one label; the row index in the id stack is what tells them
        // apart.
        ImGui::PushID(index);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted(shown);
        ImGui::TableSetColumnIndex(1);
        // Level 2 reads as Blocked and any other level as Ignored.
        ImGui::TextUnformatted(level == 2 ? "Blocked" : "Ignored");
        ImGui::TableSetColumnIndex(2);
        const bool remove = ImGui::SmallButton("Remove");
        // Popped before the possible break, so that the id stack is balanced on both ways out of
        // the loop.
        ImGui::PopID();
        if (remove) {
            // Level 0 takes the entry off the list.
            moderation_set(id, label, 0);
            break;  // the rows after it moved up; they are drawn next frame
        }
    }
    ImGui::EndTable();
}

void draw_moderation_list(LauncherModel* model, const LauncherTheme& theme) {
    NetplayPageState& state = model->netplay_page;
    if (!begin_netplay_modal("Ignored & Blocked", state.moderation_list_open, 520)) return;
    // Asked on each frame, so removing the last row turns the list into the empty text on the next
    // one.
    if (moderation_count() > 0) {
        draw_moderation_rows(theme);
    } else {
        wrapped("Nobody is ignored or blocked.");
        coloured_wrapped(theme.text_dim, "Right-click a player's name to add one.");
    }
    if (button("Close")) state.moderation_list_open = 0;
    ImGui::EndPopup();
}

}  // namespace

// Call it once per frame, always from the same ImGui window and id scope, because popup ids are
// derived from both.
void draw_launcher_dialogs(LauncherModel* model, const LauncherTheme& theme) {
    draw_setup_wizard_modal(model, theme);
    draw_switch_bios(model);
    draw_bios_not_ready(model);
    draw_fmv_dialog(model, theme, fmv_optimize, model->fmv_optimize_confirm);
    draw_fmv_dialog(model, theme, fmv_timing, model->fmv_timing_confirm);
    draw_builtin_picker_modal(theme);
    draw_skip_launcher(model);
    // Without netplay the flags in the page state are not looked at, so a set one opens nothing.
    if (model->netplay_available) {
        draw_player_name_modal(model, theme);
        draw_network_settings(model, theme);
        draw_host_lobby_modal(model, theme);
        draw_join_lobby(model, theme);
        draw_join_direct(model, theme);
        draw_automatch_modal(model, theme);
        draw_moderation_list(model, theme);
        draw_report_message_modal(model, theme);
    }
    draw_restore_defaults(model);
}
