/*
 * Draws the hotkey, shortcut and input-switch sections from the launcher model, afresh each frame.
 * A binding button never reads a key itself: a click asks the model to start a capture, and later
 * frames see that capture state and show a prompt in the button until it ends. Both shortcut
 * tables share one row builder and one footer, and each page asks once whether Player 1's gamepad
 * is connected, so that its header, rows and footer agree on the controller column. Most edits go
 * through model functions, while the fast-forward speed and shortcut mode are written straight
 * into the settings.
 */
#include "launcher/bindings/binding_labels.h"
#include "launcher/bindings/binding_pages.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/bindings/binds_theme.h"
#include "launcher/shell/gamepads.h"
#include "launcher/bindings/ini_text.h"
#include "launcher/bindings/keymap_hotkeys.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/player_input.h"
#include "launcher/model/players.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Bit i stands for hotkey i of the keymap table. Without a profile id, 0x7FF shows hotkeys 0 to
// 10. The two additions are or-ed in afterwards, so they show even where the profile's own mask
// leaves them out: 0x3800 is bits 11, 12 and 13, the three Solar keys, and bit 16 is OpenLauncher.
uint32_t hotkey_mask(const LauncherModel* m) {
    uint32_t mask = m->profile && m->profile->id ? static_cast<uint32_t>(m->profile->hotkey_mask) : 0x7FFu;
    if (m->solar_sensor) mask |= 0x3800u;
    if (m->open_launcher_hotkey) mask |= 1u << 16;
    return mask;
}

// A code outside SDL's scancode range, 0 included, and a scancode without a name both end as
// "(unbound)". Returning out lets the caller use the call inside an expression, but the text lives
// only as long as that buffer.
const char* key_caption(int32_t code, char* out, size_t size) {
    const char* name = code >= 1 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : "";
    std::snprintf(out, size, "%s", name && *name ? name : "(unbound)");
    return out;
}

// On the PSX console codes 1 to 999 are single buttons that fire with Select held, so the caption
// says "select + " before the label. Codes from 1000 up show the label alone. The range must stay
// equal to the one in draw_assist_chord_hint.
void pad_caption(const LauncherModel* m, int32_t code, char* out, size_t size) {
    char label[96];
    pad_code_label(code, label, sizeof label);
    bool with_select = binds_console_is(m, "psx") && code >= 1 && code <= 999;
    ini_copy(out, size, with_select ? std::string("select + ") + label : std::string(label));
}

// Row and device must both match, so a capture lights up one cell of the table and not the whole
// row.
bool shortcut_capture_of(const LauncherModel* m, int i, bool pad) {
    const BindingCaptureState& c = m->capture;
    return c.capturing && c.shortcut_capture && c.target == i && (c.on_gamepad != 0) == pad;
}

// The rows of both shortcut tables; the page's table has shorter captions.
void shortcut_rows(LauncherModel* m, const LauncherTheme& theme, bool with_pad, bool short_captions, float width) {
    // The cap of eight rows is the same one that the reset loop and the chord hint use; change
    // them together.
    for (int i = 0; i < m->assist_count && i < 8; ++i) {
        // ImGui builds a button's id from its label, and several rows can read "(unbound)" at
        // once. The row number keeps their ids apart.
        ImGui::PushID(i);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(m->assist_names[i] ? m->assist_names[i] : "");
        ImGui::TableNextColumn();
        char caption[96];
        bool capturing = shortcut_capture_of(m, i, false);
        // A second id scope separates the key button from the pad button, whose captions may be
        // equal within one row.
        ImGui::PushID("key");
        // Push and pop both follow this local flag. The button between them can start a capture,
        // so asking the model again for the pop could remove a colour that was never pushed.
        if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, theme_colour(theme.accent));
        const char* text = capturing ? (short_captions ? "[ key... ]" : "[ press a key... ]")
                                     : key_caption(m->settings.assist_key_binds[i], caption, sizeof caption);
        // The last argument picks the device: 0 captures a key, 1 a controller button. A width of
        // -1 stretches the button to the right edge of its cell.
        if (ImGui::Button(text, ImVec2(width, 0))) launcher_model_begin_assist_capture(m, i, 0);
        if (capturing) ImGui::PopStyleColor();
        ImGui::PopID();
        if (with_pad) {
            ImGui::TableNextColumn();
            capturing = shortcut_capture_of(m, i, true);
            ImGui::PushID("pad");
            if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, theme_colour(theme.accent));
            // The caption buffer can be reused here because ImGui has already taken the key
            // button's text into its draw data. While capturing, the caption is built but not
            // shown.
            pad_caption(m, m->settings.assist_pad_binds[i], caption, sizeof caption);
            if (ImGui::Button(capturing ? (short_captions ? "[ button... ]" : "[ press a button... ]") : caption,
                              ImVec2(width, 0)))
                launcher_model_begin_assist_capture(m, i, 1);
            if (capturing) ImGui::PopStyleColor();
            ImGui::PopID();
        }
        ImGui::PopID();
    }
}

// Must get the same with_pad as the table above it. Without the controller column it says which
// test in player1_gamepad_connected failed: source 2 means a gamepad is chosen but absent, any
// other source means none is chosen.
void after_shortcut_table(LauncherModel* m, const LauncherTheme& theme, bool with_pad) {
    if (with_pad)
        draw_assist_chord_hint(m, theme);
    else
        ImGui::TextColored(theme_colour(theme.text_dim), "%s",
                           m->settings.player_source[0] == 2
                               ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                               : "Controller shortcuts hidden: set Player 1's input source to a gamepad.");
}

// Both flags are needed: a capture that leaves shortcut_capture clear shows no line here.
void listening_line(const LauncherModel* m, const LauncherTheme& theme) {
    if (m->capture.capturing && m->capture.shortcut_capture)
        ImGui::TextColored(theme_colour(theme.warn), "Listening... (Esc cancels, Backspace unbinds)");
}

}  // namespace

// Decides whether the controller column is shown. A null model or a console other than PSX answers
// true, so the column is hidden only on PSX.
bool player1_gamepad_connected(const LauncherModel* model) {
    if (!model || !binds_console_is(model, "psx")) return true;
    if (model->settings.player_source[0] != 2) return false;
    int count = 0;
    const PuiGamepadInfo* pads = pui_gamepads(&count);
    for (int k = 0; k < count; ++k) {
        // Instance id 0 counts as no device; without that test an unset id in the model would
        // match a pad entry that is also 0.
        if (pads[k].instance_id != 0 && pads[k].instance_id == model->gamepad_instance[0]) return true;
        // Falls back to the saved GUID, for a pad whose instance id differs from the stored one.
        // An empty saved GUID is skipped. SDL GUIDs describe a kind of device, so another pad of
        // the same model also counts as connected.
        if (model->settings.gamepad_guid[0][0] && std::strcmp(pads[k].guid, model->settings.gamepad_guid[0]) == 0)
            return true;
    }
    return false;
}

// Lays out the visible hotkeys in a grid of name and button, in two passes: the first finds the
// widest name, the second draws. Both passes use the same mask, so a hidden hotkey does not widen
// the labels.
void draw_hotkeys_section(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return;
    if (ImGui::BeginChild("hotkeys", ImVec2(0, 0), ImGuiChildFlags_Border | ImGuiChildFlags_AutoResizeY)) {
        draw_binds_heading(theme, "HOTKEYS");
        uint32_t mask = hotkey_mask(model);
        float label_width = 0;
        for (int i = 0; i < keymap_hotkey_count; ++i)
            if (mask & (1u << i)) label_width = std::max(label_width, ImGui::CalcTextSize(launcher_hotkey_name(i)).x);
        label_width += 16;
        // One column for each 280 pixels, kept within 1 to 3: 700 pixels give 2 columns, 200 would
        // give 0 and become 1, and 1200 would give 4 and become 3.
        int columns = std::clamp(static_cast<int>(ImGui::GetContentRegionAvail().x / 280), 1, 3);
        if (ImGui::BeginTable("hk", columns)) {
            for (int i = 0; i < keymap_hotkey_count; ++i) {
                if (!(mask & (1u << i))) continue;
                ImGui::TableNextColumn();
                ImGui::PushID(i);
                const char* name = launcher_hotkey_name(i);
                ImGui::AlignTextToFramePadding();
                ImGui::TextColored(theme_colour(theme.text_dim), "%s", name);
                // The gap fills up what the name leaves of label_width, so the buttons line up.
                // With a label_width of 116, a name 60 wide gets a gap of 56 and its button starts
                // 116 pixels after the name's left edge.
                ImGui::SameLine(0, label_width - ImGui::CalcTextSize(name).x);
                bool capturing = model->capture.hotkey_capture && model->capture.hotkey_index == i;
                const char* label = model->hotkey_labels[i][0] ? model->hotkey_labels[i] : "(unbound)";
                // Finds the first other visible hotkey with the same label text, or leaves -1.
                // Unbound hotkeys are left out, since they all share one text without being in
                // conflict, and a hotkey hidden by the mask is not reported.
                int twin = -1;
                for (int j = 0; j < keymap_hotkey_count && twin < 0 && std::strcmp(label, "(unbound)") != 0; ++j)
                    if (j != i && (mask & (1u << j)) && std::strcmp(model->hotkey_labels[j], label) == 0) twin = j;
                if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, theme_colour(theme.accent));
                if (twin >= 0) ImGui::PushStyleColor(ImGuiCol_Text, theme_colour(theme.warn));
                if (ImGui::Button(capturing ? "[ press... ]" : label, ImVec2(130, 0)))
                    launcher_model_begin_hotkey_capture(model, i);
                if (twin >= 0) ImGui::PopStyleColor();
                if (capturing) ImGui::PopStyleColor();
                // IsItemHovered asks about the last item drawn, so no other widget may come
                // between the button and this test.
                if (twin >= 0 && ImGui::IsItemHovered())
                    ImGui::SetTooltip("Also assigned to %s", launcher_hotkey_name(twin));
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
    }
    // ImGui wants EndChild after every BeginChild, even one that returned false, which is why it
    // stands outside the if. EndTable is different and is called only when BeginTable returned
    // true.
    ImGui::EndChild();
}

void draw_assist_controls(LauncherModel* model, const LauncherTheme& theme) {
    if (!model || model->assist_count <= 0 || !model->assist_names) return;
    bool assist = model->shortcut_mode_host != 0;
    draw_binds_heading(theme, assist ? "ASSIST CONTROLS" : "HOST SHORTCUTS");
    ImGui::TextColored(theme_colour(theme.text_dim), "%s",
                       assist ? "Global controls; they only operate while Assist Tools is enabled."
                              : "Press a controller button or chord.");
    bool with_pad = player1_gamepad_connected(model);
    // The column count and the TableSetupColumn calls below depend on the same flag and must
    // change together.
    if (ImGui::BeginTable("assist_binds", with_pad ? 3 : 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthFixed, 150);
        ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthFixed, 180);
        if (with_pad) ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthFixed, 180);
        ImGui::TableHeadersRow();
        shortcut_rows(model, theme, with_pad, false, 170);
        ImGui::EndTable();
    }
    after_shortcut_table(model, theme, with_pad);
    if (ImGui::Button(assist ? "Reset Assist Controls" : "Reset Host Shortcuts")) {
        // The order matters: the loop reads the key binds as the reset left them and hands each to
        // binds_set_shortcut_key, which writes the [KeyMap] line. That function returns without
        // writing on consoles other than PSX and for shortcuts from index 4 up.
        launcher_model_reset_assist_binds(model);
        for (int i = 0; i < model->assist_count && i < 8; ++i)
            binds_set_shortcut_key(model, i, model->settings.assist_key_binds[i]);
    }
    listening_line(model, theme);
}

// The compact form of the shortcut table for a page, with the fast-forward settings above it when
// the model offers fractional speeds. It has no reset button.
void draw_page_shortcuts(LauncherModel* model, const LauncherTheme& theme) {
    if (!model || model->assist_count <= 0 || !model->assist_names) return;
    bool assist = model->shortcut_mode_host != 0;
    draw_binds_heading(theme, assist ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS");
    ImGui::SameLine();
    ImGui::TextColored(theme_colour(theme.text_dim), "%s",
                       assist ? "(global; requires Assist Tools)" : "(keyboard and controller)");
    // The number of stored steps that make up 1x. With a unit of 10, a stored speed of 25 shows as
    // 2.5x. A unit of 1 or less hides the whole block.
    int scale = model->fast_forward_unit;
    if (scale > 1) {
        ImGui::SeparatorText("FAST FORWARD");
        float v = static_cast<float>(model->settings.fast_forward_speed) / scale;
        float lo = static_cast<float>(model->fast_forward_min) / scale, hi = static_cast<float>(model->fast_forward_max) / scale;
        ImGui::SetNextItemWidth(220);
        bool changed = ImGui::SliderFloat("##ff_slider", &v, lo, hi, "%.1fx");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Set fast-forward speed in 0.1 steps. Music and sound also speed up. Normal play remains "
                              "at the original speed.");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(120);
        // Slider and field edit the same v, so the field shows a slider move in the same frame.
        // The |= always evaluates its right side; a short-circuiting || would skip drawing the
        // field whenever the slider moved.
        changed |= ImGui::InputFloat("Speed", &v, 0.1f, 1.0f, "%.1f");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Enter a target speed from 1.0x to 5.0x. Actual speed depends on your PC.");
        // Typed text can give values outside the slider's range, so v is tested for being finite
        // and clamped before it becomes an integer. Rounding picks the nearest step: with a unit
        // of 10, 2.46 becomes 24.6 and is stored as 25.
        if (changed && std::isfinite(v))
            model->settings.fast_forward_speed = static_cast<int32_t>(std::lround(scale * std::clamp(v, lo, hi)));
        for (int k = 2; k <= 5; ++k) {
            char preset[8];
            std::snprintf(preset, sizeof preset, "%dx", k);
            if (k > 2) ImGui::SameLine();
            if (ImGui::Button(preset)) model->settings.fast_forward_speed = k * scale;
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Select this fast-forward speed preset.");
        }
        // Any stored value other than 0 shows as Toggle, which keeps the index within the two
        // entries of the list.
        int mode = model->settings.shortcut_mode != 0 ? 1 : 0;
        // Combo reads items separated by zero bytes up to an empty one; the literal's own
        // terminator supplies that final zero.
        if (ImGui::Combo("Shortcut mode", &mode, "Hold\0Toggle\0")) model->settings.shortcut_mode = mode;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Hold: fast-forward while pressed. Toggle: press once to start and again to stop.");
        ImGui::TextWrapped("Target speed: 1.0x to 5.0x in 0.1 steps. Actual speed depends on hardware. Fast-forward "
                           "Toggle always switches on/off independently.");
    }
    bool with_pad = player1_gamepad_connected(model);
    if (ImGui::BeginTable("controller_assist_binds", with_pad ? 3 : 2,
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        // These are weights, not pixels: Action gets 1.1 parts where each other column gets 1. The
        // rows pass a width of -1 so that their buttons follow the stretched columns.
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.1f);
        ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        if (with_pad) ImGui::TableSetupColumn("Controller", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        shortcut_rows(model, theme, with_pad, true, -1);
        ImGui::EndTable();
    }
    after_shortcut_table(model, theme, with_pad);
    listening_line(model, theme);
}

// Returns at the first single-button bind it finds, so the hint appears at most once however many
// shortcuts need it.
void draw_assist_chord_hint(LauncherModel* model, const LauncherTheme& theme) {
    if (!model || !binds_console_is(model, "psx")) return;
    for (int i = 0; i < model->assist_count && i < 8; ++i)
        if (model->settings.assist_pad_binds[i] >= 1 && model->settings.assist_pad_binds[i] <= 999) {
            ImGui::TextColored(theme_colour(theme.text_dim),
                               "Single-button shortcuts fire with Select held; capture two buttons together for a "
                               "chord without Select.");
            return;
        }
}

// Repeats the offered tests of the switches table in draw_input_section. A switch added there
// needs its test here too, or the section may be judged empty while it has a row to show.
bool input_section_visible(LauncherModel* model) {
    return launcher_model_multitap_available(model) || launcher_model_multitap_analog_available(model) ||
           launcher_model_has_virtual_stylus(model);
}

void draw_input_section(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return;
    if (ImGui::BeginChild("input", ImVec2(0, 0), ImGuiChildFlags_Border | ImGuiChildFlags_AutoResizeY)) {
        draw_binds_heading(theme, "INPUT");
        // One row of the section: offered decides whether it is drawn, value gives its state and
        // flip inverts that state. A null tooltip means none.
        struct Switch {
            int (*offered)(const LauncherModel*);
            int (*value)(const LauncherModel*);
            void (*flip)(LauncherModel*);
            const char* label;
            const char* tooltip;
        };
        static constexpr Switch switches[] = {
            {launcher_model_multitap_available, launcher_model_get_multitap, launcher_model_toggle_multitap, "Multitap",
             "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller ports. "
             "Netplay lobbies with 3 or more players always use multitap."},
            {launcher_model_multitap_analog_available, launcher_model_get_multitap_analog,
             launcher_model_toggle_multitap_analog, "Multitap analog (hack)",
             "Allow DualShock sticks on multitap tap seats (not faithful \u2014 many titles expect digital taps). "
             "Saved to game.toml / settings. Netplay hosts can enforce this for the lobby."},
            {launcher_model_has_virtual_stylus, launcher_model_get_virtual_stylus, launcher_model_toggle_virtual_stylus,
             "Virtual Stylus", nullptr},
        };
        bool first = true;
        for (const Switch& s : switches) {
            if (!s.offered(model)) continue;
            // The flag marks the first row drawn, not the first in the table, so skipped switches
            // leave no blank space at the top.
            if (!first) ImGui::Dummy(ImVec2(0, theme.space[1]));
            first = false;
            bool on = s.value(model) != 0;
            // Checkbox edits the local copy, and the model has only a flip, not a set. Comparing
            // with the model again means the flip happens only when the box and the model really
            // differ.
            if (ImGui::Checkbox(s.label, &on) && on != (s.value(model) != 0)) s.flip(model);
            if (s.tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) {
                ImGui::BeginTooltip();
                ImGui::PushTextWrapPos(320);
                ImGui::TextUnformatted(s.tooltip);
                ImGui::PopTextWrapPos();
                ImGui::EndTooltip();
            }
        }
    }
    ImGui::EndChild();
}
