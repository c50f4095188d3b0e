/*
 * Draws a player's key and pad binding tables and the 3D camera keys, and steps through the
 * automatic mapping of the generic table. Everything is redrawn each frame from the model: a click
 * only starts a capture there, and later frames recognise the cell being captured and show a
 * prompt in it. The PlayStation console has its own fixed layout, and other consoles share a table
 * whose shape depends on their profile. Player indexes are 0-based here, while the binds_
 * functions that reset, save or clear a player's bindings get the number plus one. The auto map
 * step and player are shared state that must outlive a frame.
 */
#include "launcher/bindings/binding_labels.h"
#include "launcher/bindings/binding_pages.h"
#include "launcher/bindings/binds_capture.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/bindings/binds_theme.h"
#include "launcher/shell/gamepads.h"
#include "launcher/bindings/pad_assignment.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/player_input.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The two PlayStation "Save Profile" buttons say so until these times.
double psx_keys_saved_until = 0;
double psx_pad_saved_until = 0;

// Three columns of eight actions, stored one column after the other. Each action from 0 to 23
// appears once.
constexpr int psx_table_order[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

// True only for the one cell a key capture is aimed at. Pad and shortcut captures use the same
// state, so they are excluded here.
bool key_capture_of(const LauncherModel* m, int action, int slot) {
    const BindingCaptureState& c = m->capture;
    return c.capturing && !c.on_gamepad && !c.shortcut_capture && c.target == action && c.slot == slot;
}

// No slot is compared, because an action has a single pad binding.
bool pad_capture_of(const LauncherModel* m, int action) {
    const BindingCaptureState& c = m->capture;
    return c.capturing && c.on_gamepad && !c.shortcut_capture && c.target == action;
}

bool any_capture(const LauncherModel* m) {
    return m->capture.capturing || m->capture.hotkey_capture || m->capture.camera_capture;
}

// A button that shows the capture in the accent colour; true when clicked.
bool capture_button(const LauncherTheme& theme, const char* caption, bool capturing, float width) {
    // The flag is passed by value, so the push and the pop stay paired even when the click starts
    // a capture.
    if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, theme_colour(theme.accent));
    bool clicked = ImGui::Button(caption, ImVec2(width, 0));
    if (capturing) ImGui::PopStyleColor();
    return clicked;
}

// Width of the widest action name plus 20 pixels of gap, but never less than the minimum, so the
// buttons of a table line up.
float label_column(const LauncherModel* m, const int* actions, int count, float minimum) {
    float widest = 0;
    for (int i = 0; i < count; ++i) widest = std::max(widest, ImGui::CalcTextSize(binds_action_name(m, actions[i])).x);
    return std::max(widest + 20, minimum);
}

void action_label(const LauncherModel* m, const LauncherTheme& theme, int action, float column) {
    const char* name = binds_action_name(m, action);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(theme_colour(theme.text_dim), "%s", name);
    // The gap fills what the name leaves of the column: a 50 pixel name in a 90 pixel column gets
    // 40. At least 6 pixels remain if the name is too wide.
    ImGui::SameLine(0, std::max(column - ImGui::CalcTextSize(name).x, 6.0f));
}

const char* or_unbound(const char* label) { return label && *label ? label : "(unbound)"; }

void draw_psx_tables(LauncherModel* m, const LauncherTheme& theme, int p) {
    // A pad source without a stored GUID still gets the keyboard table.
    bool pad_table = m->settings.player_source[p] == 2 && m->settings.gamepad_guid[p][0];
    float column = label_column(m, psx_table_order, 24, 90);
    char text[160];
    std::snprintf(text, sizeof text, "%s BINDINGS - PLAYER %d", pad_table ? "GAMEPAD" : "KEYBOARD", p + 1);
    draw_binds_heading(theme, text);
    if (!pad_table) {
        ImGui::SameLine();
        ImGui::TextColored(theme_colour(theme.text_dim),
                           "  (click to rebind, right-click to clear; yellow = bound more than once)");
    }
    ImGui::Spacing();
    // The two layouts use different table ids because ImGui keeps column state per id and their
    // widths differ. The fixed parts are 140 + 16 for one pad button and 112 + 6 + 112 + 16 for
    // two key buttons.
    if (ImGui::BeginTable(pad_table ? "psx_pad_binds" : "psx_key_binds", 3, ImGuiTableFlags_SizingFixedFit)) {
        for (int c = 0; c < 3; ++c)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, column + (pad_table ? 156 : 246));
        for (int row = 0; row < 8; ++row) {
            ImGui::TableNextRow();
            for (int col = 0; col < 3; ++col) {
                ImGui::TableSetColumnIndex(col);
                // Rows are drawn across while the order is stored down: column 1, row 0 reads
                // entry 8, which is action 6.
                int a = psx_table_order[col * 8 + row];
                // Many buttons share a caption such as "(unbound)", so the action number is what
                // keeps their ImGui ids apart.
                ImGui::PushID(a);
                action_label(m, theme, a, column);
                if (pad_table) {
                    bool capturing = pad_capture_of(m, a);
                    const char* caption = !capturing                  ? or_unbound(m->pad_labels[p][a])
                                          : m->capture.wait_for_release ? "[ release button... ]"
                                                                      : "[ press a button... ]";
                    if (capture_button(theme, caption, capturing, 140)) {
                        // Cleared before the capture starts, so a single rebind does not carry on
                        // as a leftover Map All.
                        m->capture.map_all = m->capture.wait_for_release = 0;
                        launcher_model_begin_pad_capture(m, a);
                        // The setting holds the device index plus one; 0 means none and becomes -1
                        // here.
                        int32_t device = m->settings.gamepad_device[p] - 1;
                        // A button already held at the click would otherwise be taken as the
                        // answer, so the capture first waits for the pad to be idle. The capturing
                        // flag is read again because the start may not have taken effect.
                        if (m->capture.capturing && device >= 0 && !pui_gamepad_is_idle(device))
                            m->capture.wait_for_release = 1;
                    }
                } else {
                    for (int slot = 0; slot < 2; ++slot) {
                        ImGui::PushID(slot);
                        if (slot) ImGui::SameLine(0, 6);
                        const char* label = slot ? m->key_labels_alternate[p][a] : m->key_labels[p][a];
                        bool capturing = key_capture_of(m, a, slot);
                        bool unbound = !*label || std::strcmp(label, "(unbound)") == 0;
                        int same = 0;
                        // Counts the label over both slots of all 24 actions, including this cell
                        // itself. One is therefore normal and two means a double binding, also
                        // when both slots of one action hold the same key.
                        for (int o = 0; o < 24 && !unbound; ++o)
                            same += (std::strcmp(m->key_labels[p][o], label) == 0) +
                                    (std::strcmp(m->key_labels_alternate[p][o], label) == 0);
                        bool warn = same >= 2, dim = slot == 1 && unbound;
                        // One push serves both states, with the warning colour first; the pop
                        // below must use the same condition.
                        if (warn || dim)
                            ImGui::PushStyleColor(ImGuiCol_Text, theme_colour(warn ? theme.warn : theme.text_dim));
                        const char* caption = capturing ? "[ press... ]" : dim ? "-" : or_unbound(label);
                        if (capture_button(theme, caption, capturing, 112)) {
                            m->capture.map_all = 0;
                            launcher_model_begin_key_capture_slot(m, a, slot);
                        }
                        if (warn || dim) ImGui::PopStyleColor();
                        if (!capturing && ImGui::IsItemHovered()) {
                            char tip[400];
                            psx_key_tooltip(m, p, a, slot, tip, sizeof tip);
                            ImGui::SetTooltip("%s", tip);
                        }
                        // Right-click clears the slot by storing code 0. It is blocked during any
                        // capture, where a mouse button may be the input being waited for.
                        if (!any_capture(m) && !unbound && ImGui::IsItemHovered() &&
                            ImGui::IsMouseClicked(ImGuiMouseButton_Right))
                            binds_set_key_slot(m, p + 1, a, slot, 0);
                        ImGui::PopID();
                    }
                }
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();
    if (ImGui::Button("Map All Bindings")) launcher_model_begin_map_all(m);
    ImGui::SameLine();
    if (ImGui::Button("Reset to Defaults")) binds_reset_player(m, p + 1);
    // Places the 120 pixel Save button against the right edge, or at 0 in a window narrower than
    // that.
    ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - 120, 0.0f));
    // A reference, so the click below extends the message time of the table on screen and leaves
    // the other one's alone.
    double& saved_until = pad_table ? psx_pad_saved_until : psx_keys_saved_until;
    if (ImGui::Button("Save Profile", ImVec2(120, 0))) {
        if (pad_table)
            binds_save_psx_controller(m, p + 1);
        else
            binds_save_psx_keys(m, p + 1);
        saved_until = ImGui::GetTime() + 2.5;
    }
    if (m->capture.capturing && !m->capture.shortcut_capture) {
        int t = m->capture.target;
        // The target is checked before it is used as an action number, since it may lie outside
        // the table.
        const char* name = t >= 0 && t <= 23 ? binds_action_name(m, t) : "?";
        const char* suffix = m->capture.map_all ? " \u2014 Map All" : "";
        if (m->capture.on_gamepad && m->capture.wait_for_release)
            std::snprintf(text, sizeof text, "Release Button (Esc cancels, Backspace unbinds)%s", suffix);
        else if (m->capture.on_gamepad)
            std::snprintf(text, sizeof text, "Map an input to %s (Esc cancels, Backspace unbinds)%s", name, suffix);
        else
            std::snprintf(text, sizeof text, "Map %s to %s (Esc cancels, Backspace unbinds)%s",
                          m->capture.slot ? "an alternate key / mouse button" : "a key", name, suffix);
        ImGui::TextColored(theme_colour(theme.warn), "%s", text);
    }
    if (ImGui::GetTime() < saved_until) draw_binds_heading(theme, "Input Profile Saved!");
}

void start_auto_map_capture(LauncherModel* m, bool pad_mode, int action) {
    if (pad_mode)
        launcher_model_begin_pad_capture(m, action);
    else
        launcher_model_begin_key_capture(m, action);
}

void draw_reset_button(LauncherModel* m, bool settings_mode, int p) {
    if (!ImGui::Button("Reset to Defaults")) return;
    if (settings_mode)
        launcher_model_reset_player_bindings(m, p);
    else
        binds_reset_player(m, p + 1);
}

// Covers consoles without a fixed layout. Bindings live either in the settings record, with one
// slot and raw codes, or in a binding profile with ready-made labels; settings_mode selects the
// source for labels and for the reset.
void draw_generic_table(LauncherModel* m, const LauncherTheme& theme, int p) {
    bool settings_mode = m->host_input_in_settings != 0;
    bool on_pad = m->settings.player_source[p] == 2;
    int slots = settings_mode ? 1 : binds_profile_key_slots(m);
    bool pad_column = on_pad && (settings_mode || binds_profile_has_input_bindings(m));
    bool input_heading = settings_mode || binds_profile_has_input_bindings(m);
    binds_refresh_all_labels(m);
    char text[160];
    std::snprintf(text, sizeof text, "%s BINDINGS - PLAYER %d", input_heading ? "INPUT" : "KEYBOARD", p + 1);
    draw_binds_heading(theme, text);
    ImGui::Spacing();

    int n = launcher_model_port_button_count(m, p);
    const int32_t* grid = nullptr;
    int grid_columns = 0, grid_rows = 0;
    // A profile may supply its own arrangement. Otherwise the actions are laid out in number order
    // in as many columns as fit.
    bool use_grid = binds_profile_layout_grid(m, n, &grid, &grid_columns, &grid_rows);
    int actions[24];
    for (int i = 0; i < 24; ++i) actions[i] = i;
    // The count is limited to the 24 entries of the array above, whatever the console reports.
    float column = label_column(m, actions, std::clamp(n, 0, 24), 70);
    float button = slots == 2 ? 118 : 160;
    float cell = column + (slots == 2 ? 118 + 6 + 118 : 160) + 16;
    // Without a grid, 800 free pixels and a 70 pixel label column give 800 / 246 = 3 columns for
    // single buttons. The clamp keeps at least one column in a very narrow window.
    int columns = use_grid ? grid_columns
                           : std::clamp(static_cast<int>(ImGui::GetContentRegionAvail().x / cell), 1, 4);
    int cells = use_grid ? grid_columns * grid_rows : std::max(n, 0);
    if (ImGui::BeginTable("binds", columns, ImGuiTableFlags_SizingFixedFit)) {
        for (int c = 0; c < columns; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, cell);
        for (int k = 0; k < cells; ++k) {
            // The grid is stored column by column but filled row by row. With 3 columns and 4
            // rows, cell 5 is row 1, column 2, and reads grid[1 + 2 * 4], entry 9.
            int a = use_grid ? grid[k / columns + (k % columns) * grid_rows] : k;
            ImGui::TableNextColumn();
            ImGui::PushID(a);
            action_label(m, theme, a, column);
            if (slots == 2) {
                for (int slot = 0; slot < 2; ++slot) {
                    ImGui::PushID(slot);
                    if (slot) ImGui::SameLine(0, 6);
                    bool capturing = key_capture_of(m, a, slot);
                    const char* label = slot ? m->key_labels_alternate[p][a] : m->key_labels[p][a];
                    if (capture_button(theme, capturing ? "[ press a key... ]" : label, capturing, button))
                        launcher_model_begin_key_capture_slot(m, a, slot);
                    ImGui::PopID();
                }
            } else if (pad_column) {
                ImGui::PushID("pad");
                bool capturing = pad_capture_of(m, a);
                char label[48];
                if (settings_mode)
                    pad_code_label(m->settings.pad_binds[p][a], label, sizeof label);
                else
                    std::snprintf(label, sizeof label, "%s", or_unbound(m->pad_labels[p][a]));
                if (capture_button(theme, capturing ? "[ press a button... ]" : label, capturing, button))
                    launcher_model_begin_pad_capture(m, a);
                ImGui::PopID();
            } else {
                bool capturing = key_capture_of(m, a, 0);
                char label[binds_label_size];
                // Codes above 512 are mouse buttons, which this table shows as unbound.
                if (settings_mode)
                    binds_key_label(m->settings.key_binds[p][a] > 512 ? 0 : m->settings.key_binds[p][a], label,
                                    sizeof label);
                else
                    std::snprintf(label, sizeof label, "%s", m->key_labels[p][a]);
                if (capture_button(theme, capturing ? "[ press a key... ]" : label, capturing, button))
                    launcher_model_begin_key_capture(m, a);
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();

    // Without a running auto map for this player only the start and reset buttons are drawn. A run
    // that belongs to another player does not advance from this page.
    if (auto_map_step < 0 || auto_map_player != p) {
        if (ImGui::Button("Auto Map All")) {
            // Only arms the run; the first capture starts when the next frame gets past this
            // block.
            auto_map_step = 0;
            auto_map_player = p;
        }
        ImGui::SameLine();
        draw_reset_button(m, settings_mode, p);
        if (any_capture(m))
            ImGui::TextColored(theme_colour(theme.warn), "Listening... (Esc cancels, Backspace unbinds)");
        return;
    }
    int count = use_grid ? grid_columns * grid_rows : n;
    // Steps follow the grid's storage order, down each column, and not the order in which the
    // cells were drawn.
    auto step_action = [&](int s) { return use_grid ? grid[s] : s; };
    int32_t device = m->settings.gamepad_device[p] - 1;
    // Between two captures the pad must return to idle, or the button just mapped would also
    // answer the next action.
    bool waiting_for_pad = pad_column && device >= 0 && !m->capture.capturing && !pui_gamepad_is_idle(device);
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, true)) {
        binds_stop_auto_map();
    } else if (!m->capture.capturing && !waiting_for_pad) {
        // The end is noticed only once the last capture has finished, because this branch is not
        // entered while one is active.
        if (auto_map_step >= count) {
            binds_stop_auto_map();
        } else {
            // The step is advanced before the capture begins, so while an action is waiting
            // auto_map_step is already its 1-based number. The progress text relies on this and
            // looks one back for the name.
            int action = step_action(auto_map_step++);
            start_auto_map_capture(m, pad_column, action);
        }
    }
    if (ImGui::Button("Cancel Auto Map")) {
        binds_stop_auto_map();
        // Stopping the sequence alone would leave the capture in progress still listening.
        launcher_model_cancel_capture(m);
    }
    ImGui::SameLine();
    draw_reset_button(m, settings_mode, p);
    if (waiting_for_pad) {
        ImGui::TextColored(theme_colour(theme.warn), "Auto Map - release the controller to continue");
    } else if (auto_map_step >= 0) {
        // Before the first capture there is no previous step, so the first action's name is shown.
        int shown = auto_map_step - 1 >= 0 && auto_map_step - 1 < count ? step_action(auto_map_step - 1) : step_action(0);
        std::snprintf(text, sizeof text, "Auto Map %d/%d - press %s%s", auto_map_step, count,
                      binds_action_name(m, shown), pad_column ? " on the controller" : "");
        ImGui::TextColored(theme_colour(theme.accent), "%s", text);
    }
}

}  // namespace

void psx_key_tooltip(const LauncherModel* m, int p, int action, int slot, char* out, size_t size) {
    const char* label = slot ? m->key_labels_alternate[p][action] : m->key_labels[p][action];
    // Holds as many names as fit. snprintf cuts the rest, and with the buffer full it gets a size
    // of 1 and writes just the terminator.
    char others[161] = {};
    bool bound = *label && std::strcmp(label, "(unbound)") != 0;
    for (int o = 0; o < 24 && bound; ++o) {
        // The action's own slots are skipped, and the break below lists another action once even
        // if both of its slots hold the key.
        for (int other_slot = 0; other_slot < 2 && o != action; ++other_slot) {
            const char* other = other_slot ? m->key_labels_alternate[p][o] : m->key_labels[p][o];
            if (std::strcmp(other, label) != 0) continue;
            size_t used = std::strlen(others);
            std::snprintf(others + used, sizeof others - used, "%s%s", used ? ", " : "", binds_action_name(m, o));
            break;
        }
    }
    const char* which = slot ? "Alternate" : "Primary";
    const char* hint = "Click to rebind (key or mouse button), right-click to clear";
    if (others[0])
        std::snprintf(out, size, "%s bind: %s\nAlso bound to: %s\n%s", which, label, others, hint);
    else
        std::snprintf(out, size, "%s bind: %s\n%s", which, or_unbound(label), hint);
}

void draw_binding_tables(LauncherModel* model, const LauncherTheme& theme, int player) {
    if (!model) return;
    // Keeps the index within the eight player entries the tables read.
    int p = std::clamp(player, 0, 7);
    if (ImGui::BeginChild("cfg_binds", ImVec2(0, 0), ImGuiChildFlags_Border | ImGuiChildFlags_AutoResizeY)) {
        if (binds_console_is(model, "psx"))
            draw_psx_tables(model, theme, p);
        else
            draw_generic_table(model, theme, p);
    }
    // ImGui wants EndChild even when BeginChild returned false, unlike EndTable, which belongs
    // inside the successful branch.
    ImGui::EndChild();
    binds_update_capture_index(model);
}

void draw_camera_bindings(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return;
    // The row number is also the index into camera_labels and the camera capture, so the rows
    // cannot be reordered on their own. The second text is display only and is not read from any
    // binding.
    static constexpr const char* rows[12][2] = {
        {"Look up", "Right stick up"}, {"Look down", "Right stick down"}, {"Look left", "Right stick left"},
        {"Look right", "Right stick right"}, {"Roll left", "-"}, {"Roll right", "-"}, {"Zoom in", "-"},
        {"Zoom out", "-"}, {"Sprites smaller", "-"}, {"Sprites larger", "-"}, {"Reset view", "-"},
        {"Toggle Voxel 3D", "-"}};
    if (ImGui::BeginChild("cfg_camera", ImVec2(0, 0), ImGuiChildFlags_Border | ImGuiChildFlags_AutoResizeY)) {
        binds_refresh_camera_labels(model);
        draw_binds_heading(theme, "3D CAMERA");
        ImGui::TextColored(theme_colour(theme.text_dim),
                           "Active while the enabled Voxel mod is running. Right-stick look is the gamepad default; "
                           "keyboard actions use the numpad.");
        ImGui::Spacing();
        if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
            ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.2f);
            ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
            ImGui::TableSetupColumn("Gamepad default", ImGuiTableColumnFlags_WidthStretch, 1.0f);
            ImGui::TableHeadersRow();
            for (int i = 0; i < 12; ++i) {
                ImGui::PushID(i);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(rows[i][0]);
                ImGui::TableNextColumn();
                bool capturing = model->capture.camera_capture && model->capture.camera_index == i;
                // The negative width stretches the button to the edge of its column.
                if (capture_button(theme, capturing ? "[ press a key... ]" : model->camera_labels[i], capturing, -1))
                    launcher_model_begin_camera_capture(model, i);
                ImGui::TableNextColumn();
                ImGui::TextColored(theme_colour(theme.text_dim), "%s", rows[i][1]);
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        ImGui::Spacing();
        if (ImGui::Button("Reset Camera Bindings")) binds_reset_camera_keys(model);
        if (model->capture.camera_capture)
            ImGui::TextColored(theme_colour(theme.warn), "Listening... (Esc cancels, Backspace unbinds)");
    }
    ImGui::EndChild();
}
