/*
 * Draws one player's controller page as a stack of bordered blocks, chosen by the console profile,
 * the player's input source and the model's feature flags. The page clamps the selected player
 * once and hands the 0-based index down; the save, forget and rename calls add 1 because those
 * functions count players from 1. Two tables keyed by console id decide which profile buttons and
 * which rename modal a console gets. Widgets edit local copies and pass changes to the model's
 * setters, while the rename texts, their open flags and the time limit of the saved notice live in
 * statics between frames.
 */
#include "launcher/bindings/binding_pages.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/bindings/binds_theme.h"
#include "launcher/bindings/pad_assignment.h"
#include "launcher/bindings/snes_gamepad_map.h"
#include "launcher/model/launcher_helpers.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/mod_provider_glue.h"
#include "launcher/model/player_input.h"
#include "launcher/model/players.h"
#include "launcher/pages/pak_cards.h"
#include "launcher/shell/gamepads.h"
#include "launcher/widgets/shared_widgets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One console's rename modal; the buffer keeps its last text between
// openings and is refilled each time the rename button is pressed.
struct RenameDialog {
    // Compared with the active profile's id, so a console has a modal only if a row here names it.
    const char* console;
    const char* title;
    const char* prompt;
    const char* input_id;
    // Receives the player as 1..8, unlike the 0-based index used by the drawing code.
    void (*confirm)(LauncherModel* model, int player, const char* name);
    char buffer[64];
    // Raised by open_rename; lowered by Cancel, by an accepted name, or by ImGui itself when the
    // modal's close button is pressed.
    bool open;
};

RenameDialog rename_dialogs[] = {
    {"snes", "Rename Controller", "Display name for this controller:", "##snes_rename_pad",
     binds_rename_snes_controller, {}, false},
    {"n64", "Rename Gamepad", "Display name for this gamepad:", "##n64_rename_pad", binds_rename_n64_controller, {},
     false},
    {"psx", "Rename Gamepad", "Display name for this gamepad:", "##rename_pad", binds_rename_psx_controller, {}, false},
};

// ImGui time in seconds at which the saved notice disappears; the initial 0 keeps it hidden.
double n64_saved_until = 0;

RenameDialog* rename_dialog_of(const LauncherModel* m) {
    for (RenameDialog& d : rename_dialogs)
        if (binds_console_is(m, d.console)) return &d;
    return nullptr;
}

// Fills the buffer from the player's current name, cut to 63 characters, and raises the flag. The
// popup itself is opened by draw_rename_modal, which runs after the buttons in the same frame.
void open_rename(LauncherModel* m, int p) {
    RenameDialog* d = rename_dialog_of(m);
    if (!d) return;
    std::snprintf(d->buffer, sizeof d->buffer, "%s", m->gamepad_name[p]);
    d->open = true;
}

void save_n64(LauncherModel* m, int p) {
    binds_save_n64_controller(m, p + 1);
    // A save at 10.0 seconds shows the notice until 12.5; saving again during that time extends
    // it.
    n64_saved_until = ImGui::GetTime() + 2.5;
}
// These small adapters give the console functions the signature of ProfileButton::press and turn
// the 0-based index into the 1-based player.
void save_snes(LauncherModel* m, int p) { binds_save_snes_controller_profile(m, p + 1); }
void forget_snes(LauncherModel* m, int p) { binds_forget_snes_controller(m, p + 1); }
void forget_n64(LauncherModel* m, int p) { binds_forget_n64_controller(m, p + 1); }
void forget_psx(LauncherModel* m, int p) { binds_forget_psx_controller(m, p + 1); }

struct ProfileButton {
    const char* label;
    const char* tooltip;  // null: none
    void (*press)(LauncherModel* m, int p);
};

struct ProfileButtons {
    const char* console;
    ProfileButton buttons[3];
    // How many entries of buttons are in use: the psx row fills 2 of the 3, and the drawing loop
    // must not reach the empty one, whose label and press are null.
    int count;
};

constexpr const char* save_tip =
    "Store this controller's mapping, name and deadzone so it comes back next time it is selected";
const ProfileButtons profile_buttons[] = {
    {"snes",
     {{"Save Profile", save_tip, save_snes},
      {"Rename", nullptr, open_rename},
      {"Delete Profile", "Forget this controller's saved profile. The mapping in use is not changed.", forget_snes}},
     3},
    {"n64",
     {{"Save Profile", save_tip, save_n64},
      {"Rename Gamepad", nullptr, open_rename},
      {"Delete Gamepad", "Forget this controller's saved mapping, name and deadzone.", forget_n64}},
     3},
    {"psx", {{"Rename Gamepad", nullptr, open_rename}, {"Delete Gamepad", nullptr, forget_psx}}, 2},
};

// The per-controller profile buttons on the line of the source combo; they
// act only on a gamepad player whose controller has a GUID.
void draw_profile_buttons(LauncherModel* m, const LauncherTheme& theme, int p) {
    const ProfileButtons* row = nullptr;
    for (const ProfileButtons& r : profile_buttons)
        if (binds_console_is(m, r.console)) row = &r;
    // A console without a row gets no buttons, and the line ends with the source combo.
    if (!row) return;
    // Source 2 is a gamepad. The GUID is required as well because the stored profile belongs to a
    // controller, not to a player number.
    bool enabled = m->settings.player_source[p] == 2 && m->settings.gamepad_guid[p][0];
    bool always_right = std::strcmp(row->console, "psx") == 0;
    ImGui::BeginDisabled(!enabled);
    for (int i = 0; i < row->count; ++i) {
        const ProfileButton& b = row->buttons[i];
        bool last = i == row->count - 1;
        // The left edge at which a button 130 wide ends flush with the content: with the content's
        // right limit at 600, this is 470. The last button is given that fixed width for this
        // reason, while the others size to their text.
        float right = ImGui::GetWindowContentRegionMax().x - 130;
        if (last && (always_right || ImGui::GetCursorPosX() + ImGui::GetStyle().ItemSpacing.x < right))
            ImGui::SameLine(right);
        else
            ImGui::SameLine();
        if (ImGui::Button(launcher_text(b.label), ImVec2(last ? 130 : 0, 0))) b.press(m, p);
        if (enabled && b.tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_text(b.tooltip));
    }
    ImGui::EndDisabled();
    // Drawn after EndDisabled, so the notice keeps its full colour even if the buttons are greyed
    // out.
    if (binds_console_is(m, "n64") && ImGui::GetTime() < n64_saved_until)
        ImGui::TextColored(theme_colour(theme.accent), "%s", launcher_text("Input Profile Saved!"));
}

void draw_rename_modal(LauncherModel* m, int p) {
    RenameDialog* d = rename_dialog_of(m);
    if (!d || !d->open) return;
    // Called on each frame while the flag is set, which leaves a popup that is already open as it
    // is. The title doubles as the popup's id, so this call and BeginPopupModal must be given the
    // same text.
    ImGui::OpenPopup(d->title);
    // Centred only when the modal appears; applying the position on each frame would stop the user
    // from dragging it away.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // ImGui clears the flag through the second argument when the window is closed. After a false
    // result EndPopup must not be called, hence the direct return.
    if (!ImGui::BeginPopupModal(d->title, &d->open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted(launcher_text(d->prompt));
    ImGui::SetNextItemWidth(320);
    bool entered = ImGui::InputText(d->input_id, d->buffer, sizeof d->buffer, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::Spacing();
    if (ImGui::Button(launcher_text("Cancel"), ImVec2(120, 0))) {
        d->open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // An empty name can't be confirmed with the button; Enter in the text field bypasses the
    // button, so the same test is repeated below.
    ImGui::BeginDisabled(!d->buffer[0]);
    bool ok = ImGui::Button(launcher_text("OK"), ImVec2(120, 0));
    ImGui::EndDisabled();
    if ((ok || entered) && d->buffer[0]) {
        d->confirm(m, p + 1, d->buffer);
        d->open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void draw_source_block(LauncherModel* m, const LauncherTheme& theme, int p) {
    char title[64];
    std::snprintf(title, sizeof title, "%s %d", launcher_text("CONTROLLER - PLAYER"), p + 1);
    draw_binds_heading(theme, title);
    ImGui::Spacing();
    draw_row_label("Input source", theme);
    ImGui::SetNextItemWidth(200);
    if (ImGui::BeginCombo("##csrc", launcher_text(launcher_model_get_player_source_label(m, p)))) {
        draw_input_source_items(m, p);
        ImGui::EndCombo();
    }
    // The buttons come before the modal because Rename only raises a flag, which the modal call
    // then picks up in the same frame and the same ImGui window.
    draw_profile_buttons(m, theme, p);
    draw_rename_modal(m, p);
    draw_row_label("Deadzone", theme);
    ImGui::SetNextItemWidth(240);
    int deadzone = m->settings.player_deadzone[p];
    // The range follows the current value: 30 gets a slider of 0 to 50, while a stored 70 gets 0
    // to 100, so that it isn't clamped to 50 on the first touch. Once the value is 50 or less the
    // slider goes back to the short range. AlwaysClamp holds typed numbers to the range too.
    if (ImGui::SliderInt("##dz", &deadzone, 0, deadzone <= 50 ? 50 : 100, "%d%%", ImGuiSliderFlags_AlwaysClamp))
        launcher_model_set_player_deadzone(m, p, deadzone);
}

void draw_pak_block(LauncherModel* m, const LauncherTheme& theme, int p) {
    draw_section_title("CONTROLLER PAK");
    // Keeps the widget ids of the players' pak blocks apart, so ImGui doesn't carry state from one
    // player to another when the selection changes.
    ImGui::PushID(p);
    draw_pak_kind_combo(m, p, ImGui::GetContentRegionAvail().x);
    if (launcher_model_tpak_enabled(m, p) == 1) {
        ImGui::Dummy(ImVec2(0, 8));
        pak_body_transfer(m, theme, p);
    }
    ImGui::PopID();
}

// Takes no player index, since the mouse settings exist once in the model; the page shows this
// block for a player whose source is the keyboard.
void draw_mouse_block(LauncherModel* m, const LauncherTheme& theme) {
    LauncherSettings& s = m->settings;
    draw_section_title("MOUSE");
    draw_row_label("Sensitivity", theme);
    ImGui::SetNextItemWidth(200);
    float sensitivity = s.mouse_sensitivity;
    if (ImGui::SliderFloat("##msens", &sensitivity, 0.01f, 0.5f, "%.2f"))
        launcher_model_set_mouse_sensitivity(m, sensitivity);
    // The checkboxes write to these copies, which are then dropped; the model changes only through
    // the toggle calls.
    bool invert_x = s.mouse_invert_x, invert_y = s.mouse_invert_y;
    if (ImGui::Checkbox(launcher_text("Invert X"), &invert_x)) launcher_model_toggle_mouse_invert_x(m);
    if (ImGui::Checkbox(launcher_text("Invert Y"), &invert_y)) launcher_model_toggle_mouse_invert_y(m);
    static constexpr const char* rows[3] = {"Left click", "Right click", "Middle click"};
    int buttons = m->profile ? m->profile->button_count : 0;
    for (int row = 0; row < 3; ++row) {
        // The three rows use the same combo id, so the row number has to tell them apart.
        ImGui::PushID(row);
        draw_row_label(rows[row], theme);
        int bound = s.mouse_button[row];
        // A binding outside the profile's list reads as "None": with 12 buttons, 11 shows a name,
        // while -1 and 12 do not.
        bool named = bound >= 0 && bound < buttons;
        ImGui::SetNextItemWidth(200);
        if (ImGui::BeginCombo("##mbtn", named ? binds_action_name(m, bound) : launcher_text("None"))) {
            if (ImGui::Selectable(launcher_text("None"), bound < 0)) launcher_model_set_mouse_button(m, row, -1);
            for (int j = 0; j < buttons; ++j) {
                // Names may repeat, for example when several buttons have none and show as "?", so
                // the index supplies the unique id.
                ImGui::PushID(j);
                if (ImGui::Selectable(binds_action_name(m, j), j == bound)) launcher_model_set_mouse_button(m, row, j);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::PopID();
    }
}

// Player 1's controller when it is connected: by its instance id, else by
// the saved GUID.
const PuiGamepadInfo* gyro_pad(const LauncherModel* m) {
    // Motion is read for the first player only, and only while a gamepad is that player's source.
    // An instance id of 0 or an empty GUID counts as unset and matches no pad.
    if (m->settings.player_source[0] != 2) return nullptr;
    int count = 0;
    const PuiGamepadInfo* pads = pui_gamepads(&count);
    const char* guid = m->settings.gamepad_guid[0];
    for (int i = 0; i < count; ++i)
        if ((m->gamepad_instance[0] != 0 && pads[i].instance_id == m->gamepad_instance[0]) ||
            (guid[0] && std::strcmp(pads[i].guid, guid) == 0))
            return &pads[i];
    return nullptr;
}

void draw_motion_block(LauncherModel* m, const LauncherTheme& theme) {
    draw_section_title("MOTION");
    draw_row_label("Gyro sensitivity", theme);
    ImGui::SetNextItemWidth(200);
    float sensitivity = m->settings.gyro_sensitivity;
    if (ImGui::SliderFloat("##gyrosens", &sensitivity, 0.25f, 4.0f, "%.2fx"))
        launcher_model_set_gyro_sensitivity(m, sensitivity);
    const PuiGamepadInfo* pad = gyro_pad(m);
    bool sensor = pad && pad->motion_valid;
    // Without a sensor the rate stays 0, so the meter is still drawn, with its needle at the
    // centre.
    float rate = sensor ? pad->motion_rate : 0.0f;
    // + 0 turns a still pad's -0 into the +0 the meter prints.
    float output = sensor ? std::clamp(rate * -128.0f * m->settings.gyro_sensitivity, -1536.0f, 1536.0f) + 0.0f : 0.0f;
    // Scales the output to -1..1. A rate of 3 rad/s at sensitivity 2 gives 3 * -128 * 2 = -768, so
    // f is -0.5 and the needle on a meter 360 wide stands 90 pixels left of the centre. Positive
    // rates go left because the factor is negative.
    float f = output / 1536.0f;
    ImGui::Spacing();
    ImGui::TextUnformatted(pad && sensor ? pad->name
                           : pad         ? launcher_text("Selected controller has no gyro sensor")
                                         : launcher_text("No gyro controller detected"));

    float w = std::min(ImGui::GetContentRegionAvail().x, 360.0f);
    ImVec2 a = ImGui::GetCursorScreenPos();
    // Reserves the meter's area in the layout; the draw list calls below paint at screen positions
    // and don't move the cursor themselves.
    ImGui::InvisibleButton("##gyro_meter", ImVec2(w, 26));
    ImVec2 b(a.x + w, a.y + 26);
    float cx = a.x + w * 0.5f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImU32 border = ImGui::GetColorU32(theme_colour(theme.border));
    draw->AddRectFilled(a, b, ImGui::GetColorU32(theme_colour(theme.control_bg)), theme.radius_small);
    draw->AddRect(a, b, border, theme.radius_small);
    // Five marks a fifth of the width apart, the middle one thicker and in another colour. The
    // first mark on either side stands for an output of about 614, the second for about 1229.
    for (int k = -2; k <= 2; ++k) {
        float x = cx + k * w * 0.2f;
        draw->AddLine(ImVec2(x, a.y + 7), ImVec2(x, b.y - 7),
                      k ? border : ImGui::GetColorU32(theme_colour(theme.text_dim)), k ? 1.0f : 2.0f);
    }
    float x = cx + w * f * 0.5f;
    // The bar runs from the centre to the needle, so there is nothing to fill at 0. Taking min and
    // max keeps its corners in order when the needle is on the left.
    if (f != 0)
        draw->AddRectFilled(ImVec2(std::min(x, cx), a.y + 9), ImVec2(std::max(x, cx), b.y - 9),
                            ImGui::GetColorU32(theme_colour(theme.accent)), 3);
    draw->AddLine(ImVec2(x, a.y + 3), ImVec2(x, b.y - 3),
                  ImGui::GetColorU32(theme_colour(sensor ? theme.ok : theme.warn)), 3);
    ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", output, rate);
    ImGui::PushStyleColor(ImGuiCol_Text, theme_colour(theme.text_dim));
    ImGui::TextWrapped("%s", launcher_text("A compatible controller motion sensor is used automatically. Mouse drag "
                                           "remains available as a fallback."));
    ImGui::PopStyleColor();
}

// The camera keys belong to a mod: shown while an enabled feature takes
// live camera input.
bool camera_mod_running(const LauncherModel* m) {
    bool running = false;
    mod_for_each_feature(m->mod_provider, [&](const ModFeatureRecord& feature) {
        // Each feature overwrites the result instead of adding to it, so the walk has to end at
        // the first match; the callback answers false at that point to ask for this.
        running = feature.enabled && feature.live_camera_input;
        return !running;
    });
    return running;
}

void draw_zapper_block(LauncherModel* m, const LauncherTheme& theme) {
    ImGui::TextColored(theme_colour(theme.accent), "%s", launcher_text("ZAPPER (LIGHT GUN)"));
    ImGui::Spacing();
    ImGui::TextColored(theme_colour(theme.text_dim), "%s",
                       launcher_text("The mouse is the Zapper: move to aim, left-click to fire."));
    ImGui::Dummy(ImVec2(0, 4));
    // Copies again, as in the mouse block: the toggle calls change the model, not the checkboxes.
    bool mouse = m->zapper_mouse, crosshair = m->zapper_crosshair;
    if (ImGui::Checkbox(launcher_text("Mouse acts as the Zapper"), &mouse)) launcher_model_toggle_zapper_mouse(m);
    if (ImGui::Checkbox(launcher_text("Show crosshair (hides the OS cursor)"), &crosshair))
        launcher_model_toggle_zapper_crosshair(m);
}

// A bordered block that sizes to its content; the content is skipped
// while the block is out of view.
template <typename Draw>
void block(const char* id, Draw draw) {
    // Width 0 takes the available width. EndChild must be called even when BeginChild answers
    // false, unlike EndCombo and EndPopup, which belong only to a successful begin.
    if (ImGui::BeginChild(id, ImVec2(0, 0), ImGuiChildFlags_Border | ImGuiChildFlags_AutoResizeY)) draw();
    ImGui::EndChild();
}

}  // namespace

// Forwards unchanged, so the section and the page share the same blocks and the same null check.
void draw_controller_config_section(LauncherModel* model, const LauncherTheme& theme) {
    draw_controller_config_page(model, theme);
}

void draw_controller_config_page(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return;
    LauncherModel* m = model;
    // The index goes into the per-player arrays of the settings, so an out-of-range selection is
    // brought to 0..7 before anything reads them.
    int p = std::clamp(m->selected_player, 0, 7);
    // A psx gamepad with a GUID but no name gets its default name before the source block is
    // drawn, and thus before Rename can copy the name into its buffer.
    if (binds_console_is(m, "psx") && m->settings.player_source[p] == 2 && m->settings.gamepad_guid[p][0] &&
        !m->gamepad_name[p][0])
        binds_default_psx_pad_names(m);
    block("cfg_src", [&] { draw_source_block(m, theme, p); });
    // This test and those below run after the source block, so they see what its combo left in the
    // settings.
    if (p < launcher_model_pak_port_count(m)) block("cfg_pak", [&] { draw_pak_block(m, theme, p); });
    if (m->mouse_supported && m->settings.player_source[p] == 1) block("cfg_mouse", [&] { draw_mouse_block(m, theme); });
    if (m->motion_supported && p == 0) block("cfg_motion", [&] { draw_motion_block(m, theme); });
    if (p == 0 && camera_mod_running(m)) draw_camera_bindings(m, theme);
    // Leaves out everything below, the zapper and shortcut blocks included; a block that must show
    // without the binding tables belongs above this line.
    if (m->keyboard_table_hidden) return;
    draw_binding_tables(m, theme, p);
    if (m->zapper_present) block("cfg_zapper", [&] { draw_zapper_block(m, theme); });
    if (m->assist_count >= 1 && m->assist_names) block("cfg_assist_binds", [&] { draw_page_shortcuts(m, theme); });
}
