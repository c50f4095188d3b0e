/*
 * Draws the settings rows for the picture in one of two layouts. draw_display_controls asks
 * full_layout about the model's offers and runs draw_full_rows or draw_compact_rows, which share
 * the row helpers and rows such as aspect ratio, shader and fullscreen. The rows keep no state of
 * their own: they read the model's settings, draw, and pass a click or pick back through
 * launcher_model functions, or write the setting directly for the thread switches. Hover texts
 * belong to the item drawn just before them, so the order of calls matters.
 */
#include "launcher/pages/display_section.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/model/display_settings.h"
#include "launcher/model/rom_patch_media.h"
#include "launcher/pages/page_paths.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"
#include "launcher/pages/settings_rows.h"
#include "launcher/pages/shader_presets.h"

namespace {

// One entry of a fixed combo: the number kept in the settings and the word shown for it.
struct Choice {
    int value;
    const char* label;
};

// The order here is the order in the menu. The numbers are what is stored, so a row can be moved
// but its number has to stay with its label.
const Choice window_scale_choices[] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
const Choice fullscreen_choices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
const Choice run_ahead_choices[] = {{0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};
// Off is 2 and not 0, which the compact layout relies on when it compares the mode with 2. VRR
// stands last so that a count of 3 leaves it out.
const Choice vsync_choices[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}, {4, "VRR"}};  // "VRR" needs its offer

// The help texts carry their own line breaks because hover_text shows them with SetTooltip, which
// does not wrap.
constexpr const char* frame_blending_help =
    "Average each frame with the previous one.\nSteadies alternate-frame flicker transparency\n(thrusters, "
    "explosions) as a CRT would; costs a\nlittle motion ghosting.";
constexpr const char* internal_resolution_help =
    "Renders the game at this height, not an upscale.\nCost grows with the square of the scale.\nMatch display "
    "uses your monitor's full resolution.\nApplies when the game starts.\nAuto renders at your monitor's "
    "resolution and steps down\nwhen the game would miss frames, then back up.\nNetplay: your view only; other "
    "players are unaffected.";
constexpr const char* supersampling_help =
    "Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): present quality via "
    "GPU FBO;\nCPU VRAM authority stays at 1x for snaps/digests.";
constexpr const char* scanlines_help =
    "Darkens the gaps between display lines for a CRT look.\nApplied at the console's own scanline pitch; "
    "cleanest when the\nwindow is at least twice the console's line count tall.";
constexpr const char* rewind_help =
    "Preview earlier moments and continue from one (F8, or Select+R3).\nTurning rewind off clears the stored "
    "history.";
constexpr const char* rewind_buffer_help =
    "How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nKeeping more history uses more "
    "memory.\nTakes effect on the next launch.";
constexpr const char* rewind_interval_help =
    "Frames between rewind snapshots (1 / 4 / 8 / 12 / 15 / 30).\nSmaller intervals give finer control when "
    "choosing a moment.\nTakes effect on the next launch.";
// The compact layout shows this text next to its on/off switch. The full layout has a combo with
// more modes and uses the longer text below.
constexpr const char* vsync_switch_help =
    "On: the swap waits for the panel — no tearing.\nOff: swap immediately — lowest display latency, may "
    "tear.\n\nThe runtime still paces frames to the console's own rate either way, so Off does not run the game "
    "fast.";
constexpr const char* vsync_combo_help =
    "VRR: software-paced presentation for variable-refresh displays.\nOn: the swap waits for the panel — no "
    "tearing.\nOff: swap immediately — lowest display latency, may tear.\nAdaptive: vsync while the game keeps "
    "up, immediate when it drops below the refresh rate.\n\nThe runtime still paces frames to the console's own "
    "rate either way, so Off does not run the game fast.";
constexpr const char* run_ahead_help =
    "Emulate ahead and show a frame from the future, so\nthe game's own input lag is hidden. Each frame of "
    "depth\ncosts one extra emulated frame -- start at 1.\n\nLocal only: the runtime turns it off during "
    "netplay,\nwhere a peer's input cannot be predicted.";

// Works on the last item drawn, so it must come directly after the widget it explains. A null text
// is allowed and shows nothing. The text goes through "%s", so a percent sign in it is not read as
// a format.
void hover_text(const char* text, ImGuiHoveredFlags flags = ImGuiHoveredFlags_DelayNormal) {
    if (text && ImGui::IsItemHovered(flags)) ImGui::SetTooltip("%s", launcher_text(text));
}

// A switch: label on the left, a checkbox at the right edge; true when clicked.
bool draw_checkbox_row(const LauncherTheme& theme, const char* label, const char* id, bool on,
                       const char* help = nullptr) {
    // An ImGui checkbox without a visible label is a square as tall as a frame, so the frame
    // height is the width to keep free for it.
    draw_setting_label(label, theme, ImGui::GetFrameHeight());
    // ImGui needs a bool to flip, but the caller gets only the click and changes the setting
    // itself. The copy is thrown away.
    bool value = on;
    const bool clicked = ImGui::Checkbox(id, &value);
    hover_text(help);
    return clicked;
}

// A button that steps a setting through its values, labelled with the
// current one.
void draw_cycle_row(LauncherModel* model, const LauncherTheme& theme, const char* label, LauncherCycleFunction cycle,
                    LauncherLabelFunction label_of, const char* help = nullptr) {
    // The width is worked out from the cycle and label functions, so label and button agree on the
    // room the button takes.
    const float width = setting_cycle_button_width(model, label, theme, cycle, label_of);
    draw_setting_label(label, theme, width);
    // The button's text is the current value, and two rows can both read "Off". The row label in
    // the id stack keeps their ImGui ids apart.
    ImGui::PushID(label);
    if (ImGui::Button(launcher_text(label_of(model)), ImVec2(width, 30))) cycle(model);
    hover_text(help);
    ImGui::PopID();
}

// Measures the labels after launcher_text, since that is the text drawn. A count below N leaves
// out the last choices, and it must not be above N.
template <size_t N>
float widest_choice(const Choice (&choices)[N], size_t count = N) {
    float widest = 0.0f;
    for (size_t i = 0; i < count; ++i) widest = std::max(widest, ImGui::CalcTextSize(launcher_text(choices[i].label)).x);
    return widest;
}

// A value without a row gives an empty string, so the result can be shown without a null check.
const char* choice_label(const Choice* choices, size_t count, int value) {
    for (size_t i = 0; i < count; ++i)
        if (choices[i].value == value) return choices[i].label;
    return "";
}

// A combo of fixed choices; returns the value picked this frame, or -1.
template <size_t N>
int draw_choice_combo(const LauncherTheme& theme, const char* label, const char* id, const Choice (&choices)[N],
                      int current, const char* preview, size_t count = N) {
    // The width is taken from the widest label and not from the current one, so the combo keeps
    // its size when another choice is picked.
    const float width = setting_combo_width(label, theme, true, widest_choice(choices, count));
    draw_setting_label(label, theme, width);
    ImGui::SetNextItemWidth(width);
    // The tables hold no negative values, so -1 can stand for no pick. Picking the current entry
    // again returns its value like any other pick.
    int picked = -1;
    // The preview is passed in separately because the stored value may have no row of its own, as
    // with a window scale above 6.
    if (ImGui::BeginCombo(id, launcher_text(preview))) {
        for (size_t i = 0; i < count; ++i)
            if (ImGui::Selectable(launcher_text(choices[i].label), choices[i].value == current))
                picked = choices[i].value;
        ImGui::EndCombo();
    }
    return picked;
}

void draw_window_scale_combo(LauncherModel* model, const LauncherTheme& theme) {
    const int stored = model->settings.window_scale;
    // A stored scale of 0 or less is shown as 1x. A stored 9 has no row, so the preview stays
    // blank, and 9 itself is what goes to the setter until a row is picked.
    const int shown = std::max(1, stored);
    const int picked = draw_choice_combo(theme, "Window scale", "##window_scale", window_scale_choices, shown,
                                         stored > 6 ? "" : choice_label(window_scale_choices, 6, shown));
    // Written back every frame, so a stored value outside 1..6 is mended
    // as soon as the section shows it.
    launcher_model_set_window_scale(model, picked >= 0 ? picked : shown);
}

void draw_fullscreen_combo(LauncherModel* model, const LauncherTheme& theme) {
    // The preview comes from the model and not from the table, while the marked row is found by
    // comparing the stored number with the table.
    const int picked = draw_choice_combo(theme, "Fullscreen", "##fullscreen", fullscreen_choices,
                                         model->settings.fullscreen, launcher_model_get_fullscreen_label(model));
    if (picked >= 0) launcher_model_set_fullscreen(model, picked);
}

void draw_run_ahead_combo(LauncherModel* model, const LauncherTheme& theme) {
    const int stored = model->settings.run_ahead;
    const int picked = draw_choice_combo(theme, "Run-ahead", "##run_ahead", run_ahead_choices, stored,
                                         choice_label(run_ahead_choices, 5, stored));
    hover_text(run_ahead_help);
    // The setter runs in each frame the row is drawn, with the stored value as long as nothing is
    // picked.
    launcher_model_set_run_ahead(model, picked >= 0 ? picked : stored);
}

// Must count the choices as draw_vsync_combo does, so the greyed row drawn for a mod has the same
// width as the live combo it replaces.
float vsync_combo_width(LauncherModel* model, const LauncherTheme& theme) {
    return setting_combo_width("VSync", theme, true, widest_choice(vsync_choices, model->vrr_offered ? 4 : 3));
}

// Returns true when a mod keeps VSync off and the greyed row was drawn. The caller then leaves out
// its own VSync control. The stored mode is not touched, so the player's choice is still there
// when the mod is turned off.
bool draw_vsync_overridden_row(LauncherModel* model, const LauncherTheme& theme) {
    const char* mod = launcher_model_find_vsync_off_mod(model);
    if (!mod) return false;
    const float width = vsync_combo_width(model, theme);
    draw_setting_label("VSync", theme, width);
    ImGui::SetNextItemWidth(width);
    ImGui::BeginDisabled();
    // A disabled combo cannot be opened by a click, but should BeginCombo return true, EndCombo
    // has to follow it.
    if (ImGui::BeginCombo("##vsync_overridden", launcher_text("Off"))) ImGui::EndCombo();
    ImGui::EndDisabled();
    ImGui::PushStyleColor(ImGuiCol_Text, im_colour(theme.text_dim));
    ImGui::TextWrapped("%s %s", launcher_text("Off while this mod is on:"), mod);
    ImGui::PopStyleColor();
    return true;
}

void draw_vsync_combo(LauncherModel* model, const LauncherTheme& theme) {
    // Without the offer the first three rows remain. A stored mode of 4 then marks no row, while
    // the preview still shows the label the model gives for it.
    const int count = model->vrr_offered ? 4 : 3;
    const int picked = draw_choice_combo(theme, "VSync", "##vsync_mode", vsync_choices, model->settings.vsync_mode,
                                         launcher_model_get_vsync_mode_label(model), size_t(count));
    hover_text(vsync_combo_help);
    if (picked >= 0) launcher_model_set_vsync_mode(model, picked);
}

// Either a list of ratios or a bit mask is enough for the row to appear.
bool aspect_offered(const LauncherModel* model) { return model->aspect_count > 0 || model->aspect_mask != 0; }

void draw_aspect_ratio_row(LauncherModel* model, const LauncherTheme& theme) {
    if (!aspect_offered(model)) return;
    // The model can rename the row. A null or empty name falls back to the standard one.
    const char* label = model->aspect_label && *model->aspect_label ? model->aspect_label : "Aspect ratio";
    float widest = 0.0f;
    // The visitor goes over the labels the button can step through and collects the widest in the
    // float, so the button does not change size as it is clicked.
    launcher_model_visit_cycle_labels(model, launcher_model_cycle_aspect_ratio, launcher_model_get_aspect_ratio_label,
                                      measure_label_width, &widest);
    const float width = setting_combo_width(label, theme, false, widest);
    // The tag needs its text plus the gap of 8 used before it below: a text of 90 reserves 98.
    // Without the tag nothing is added.
    const float tag = model->aspect_experimental ? ImGui::CalcTextSize(launcher_text("EXPERIMENTAL")).x + 8 : 0.0f;
    draw_setting_label(label, theme, width + tag);
    ImGui::PushID("aspect_ratio");
    if (ImGui::Button(launcher_text(launcher_model_get_aspect_ratio_label(model)), ImVec2(width, 30)))
        launcher_model_cycle_aspect_ratio(model);
    if (model->aspect_experimental) {
        ImGui::SameLine(0.0f, 8.0f);
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(im_colour(theme.warn), "%s", launcher_text("EXPERIMENTAL"));
    }
    // The note belongs to the last item, which is the EXPERIMENTAL tag when there is one and the
    // button otherwise.
    if (model->aspect_note && *model->aspect_note) hover_text(model->aspect_note);
    ImGui::PopID();
}

void draw_render_thread_options(LauncherModel* model, const LauncherTheme& theme) {
    if (!launcher_model_render_thread_offered(model)) return;
    LauncherSettings& s = model->settings;
    if (draw_checkbox_row(theme, "Render thread", "##render_thread", s.render_thread != 0,
                          "Draws on a separate thread so the game keeps running while a frame renders.\nTurn off if "
                          "you see stutter or glitches. Applies at next launch."))
        s.render_thread = s.render_thread ? 0 : 1;
    // Asked after the click above was applied, so the two dependent switches become usable or grey
    // in the same frame.
    const bool on = launcher_model_render_thread_on(model) != 0;
    // Greyed switches keep their stored values, which count again once the render thread is back
    // on.
    ImGui::BeginDisabled(!on);
    // No help text is passed here, as the default hover flags do not react to a disabled item. The
    // call below adds the flag for it, so the text that names the missing render thread can be
    // read while the switch is grey.
    if (draw_checkbox_row(theme, "Present thread", "##present_thread", s.present_thread != 0, nullptr))
        s.present_thread = s.present_thread ? 0 : 1;
    hover_text("Shows finished frames from another thread so waiting for the display never stalls drawing.\nNeeds "
               "Render thread. Applies at next launch.",
               ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled);
    if (draw_checkbox_row(theme, "Smooth motion", "##frame_generation", s.frame_generation != 0, nullptr))
        s.frame_generation = s.frame_generation ? 0 : 1;
    hover_text("Adds extra in-between frames up to your display's refresh rate, made from the camera.\nAdds up to "
               "one frame of delay. Needs Render thread. Applies at next launch.",
               ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::EndDisabled();
}

// Where a chosen preset is stored: relative to the shaders folder for the
// Super Nintendo host (which reads presets from there), else to the
// working folder.
std::string shader_path_to_store(const LauncherModel* model, const ShaderPreset& preset) {
    // A null system name is treated like any other host and takes the path relative to the working
    // folder.
    if (model->system_name && std::strcmp(model->system_name, "SUPER NINTENDO") == 0)
        return shader_preset_stored_path(preset.path, shader_presets_folder(), "assets/shaders");
    // The overload with an error code does not throw. If the working folder cannot be read, it
    // returns an empty path, which is passed on as the base.
    std::error_code error;
    return shader_preset_stored_path(preset.path, std::filesystem::current_path(error).string(), "");
}

void draw_shader_row(LauncherModel* model, const LauncherTheme& theme) {
    if (!model->shader_presets_offered) return;
    draw_row_label("Shader", theme);
    const float s = theme.space[1];
    // Points into the live settings, so after a pick or a clear it already reads the new path.
    const char* stored = model->settings.shader_preset;
    // Taken once at the start of the row. The Clear button, the tooltip and the None entry go by
    // this state until the next frame.
    const bool has_path = stored[0] != '\0';
    // A stored path that matches no scanned preset keeps the name Custom, and an empty one reads
    // None.
    std::string preview = has_path ? "Custom" : "None";
    for (const ShaderPreset& preset : scan_shader_presets())
        if (shader_preset_matches(preset.path, stored)) {
            preview = preset.display_name;
            break;
        }
    // Three buttons of 78, 72 and 64 and three gaps are taken off the line. With 500 available and
    // gaps of 8 the combo gets 500 - 214 - 24 = 262. On a narrow page it stays at 120.
    ImGui::SetNextItemWidth(std::max(120.0f, ImGui::GetContentRegionAvail().x - 78 - 72 - 64 - 3 * s));
    if (ImGui::BeginCombo("##shader_preset", launcher_text(preview.c_str()))) {
        const std::vector<ShaderPreset> presets = scan_shader_presets();
        if (ImGui::Selectable(launcher_text("None"), !has_path)) launcher_model_clear_shader_preset(model);
        for (const ShaderPreset& preset : presets) {
            if (ImGui::Selectable(preset.display_name.c_str(), shader_preset_matches(preset.path, stored)))
                launcher_model_set_shader_preset(model, shader_path_to_store(model, preset).c_str());
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", preset.path.c_str());
        }
        // The extra entry shows which row is active for a path outside the presets. It is disabled
        // because there is nothing to choose.
        if (has_path && preview == "Custom") {
            ImGui::BeginDisabled();
            ImGui::Selectable(launcher_text("Custom"), true);
            ImGui::EndDisabled();
        }
        ImGui::EndCombo();
    }
    // The preview can be a display name or just Custom, so the tooltip gives the stored path
    // itself.
    if (has_path && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", stored);
    ImGui::SameLine(0.0f, s);
    // A browsed path is stored as the picker returns it, while a preset from the list first goes
    // through shader_path_to_store. The callback holds the model by pointer, so the model must
    // outlive the picker.
    if (ImGui::Button(launcher_text("Browse"), ImVec2(78, 30)))
        request_file_picker(model, "Select GLSL shader", {"*.glsl", "*.glslp"}, "GLSL shader (.glsl .glslp)",
                            [model](const char* path) {
                                if (page_path_fits(model, path, sizeof model->settings.shader_preset))
                                    launcher_model_set_shader_preset(model, path);
                            });
    ImGui::SameLine(0.0f, s);
    if (ImGui::Button(launcher_text("Folder"), ImVec2(72, 30))) {
        // The UI back-end of this build has no open-in-shell hook: the
        // folder is made ready for presets to be copied in.
        std::error_code ignored;
        std::filesystem::create_directories(shader_presets_folder(), ignored);
    }
    hover_text("Open assets/shaders to add presets.");
    ImGui::SameLine(0.0f, s);
    // The Clear button stays in place when no preset is set and is only greyed, so the row does
    // not shift.
    ImGui::BeginDisabled(!has_path);
    if (ImGui::Button(launcher_text("Clear"), ImVec2(64, 30))) launcher_model_clear_shader_preset(model);
    ImGui::EndDisabled();
}

// The text after the last separator that has a character after it, so a
// folder "a/b/" shows "b/".
const char* folder_last_component(const char* folder) {
    // "C:\packs\hd" gives "hd", and a name without a separator comes back whole. The result points
    // into the text passed in, so it is valid only as long as that text.
    const char* name = folder;
    for (const char* c = folder; *c; ++c)
        if ((*c == '/' || *c == '\\') && c[1]) name = c + 1;
    return name;
}

// The compact layout's version, with a Browse button and the path shortened to the room left. The
// full layout uses draw_hd_textures_row, which shows the folder's name without a button.
void draw_hd_pack_block(LauncherModel* model, const LauncherTheme& theme) {
    bool on = model->settings.hd_pack_enabled != 0;
    if (ImGui::Checkbox(launcher_text("HD texture pack"), &on)) launcher_model_toggle_hd_texture_pack(model);
    ImGui::SameLine(0.0f, 14.0f);
    const char* folder = model->settings.hd_pack_folder;
    char shown[192];
    // Leaves room for the 78 wide button and one gap, and keeps at least 50 for the path.
    const float field = std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - theme.space[1]);
    shorten_path_to_width(folder[0] ? folder : launcher_text("(not set)"), shown, sizeof shown, field);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(im_colour(theme.text_dim), "%s", shown);
    // The cursor is at the start of the next line here, so x plus the available width is the right
    // edge, and the button starts 78 before it.
    ImGui::SameLine(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 78);
    if (ImGui::Button(launcher_text("Browse"), ImVec2(78, 30)))
        request_folder_picker(model, "Select HD pack folder (contains hires.txt)", [model](const char* path) {
            if (page_path_fits(model, path, sizeof model->settings.hd_pack_folder))
                launcher_model_set_hd_pack_folder(model, path);
        });
}

void draw_hd_textures_row(LauncherModel* model, const LauncherTheme& theme) {
    bool on = model->settings.hd_pack_enabled != 0;
    if (ImGui::Checkbox(launcher_text("HD textures"), &on)) launcher_model_toggle_hd_texture_pack(model);
    ImGui::SameLine(0.0f, 14.0f);
    const char* folder = model->settings.hd_pack_folder;
    // The last folder name is shown because it tells packs apart better than the start of a long
    // path. The tooltip below has the full path.
    const std::string shown = shorten_text_to_width(folder[0] ? folder_last_component(folder)
                                                              : launcher_text("(none selected)"),
                                                    ImGui::GetContentRegionAvail().x);
    ImGui::TextColored(im_colour(theme.text_dim), "%s", shown.c_str());
    if (folder[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", folder);
}

void draw_linear_filter_row(LauncherModel* model, const LauncherTheme& theme) {
    // This flag works the other way round from the offers: the row is there unless the model hides
    // it.
    if (model->linear_filter_hidden) return;
    if (draw_checkbox_row(theme, "Linear filtering", "##filter", model->settings.linear_filter != 0))
        launcher_model_toggle_linear_filter(model);
}

void draw_rewind_rows(LauncherModel* model, const LauncherTheme& theme) {
    if (draw_checkbox_row(theme, "Rewind", "##rewind_enabled", model->settings.rewind_enabled != 0, rewind_help))
        launcher_model_toggle_rewind(model);
    // Read after the switch above, so a click counts for the rows below at once. They stay visible
    // while grey, which shows the values that will apply when rewind is on.
    ImGui::BeginDisabled(!model->settings.rewind_enabled);
    draw_cycle_row(model, theme, "Rewind buffer", launcher_model_cycle_rewind_buffer,
                   launcher_model_get_rewind_buffer_label, rewind_buffer_help);
    draw_cycle_row(model, theme, "Rewind interval", launcher_model_cycle_rewind_interval,
                   launcher_model_get_rewind_interval_label, rewind_interval_help);
    ImGui::EndDisabled();
}

// One of these offers is enough to change the whole page to the full layout. Offers found in both
// layouts, such as shaders or VSync, are not listed because they do not decide between them.
bool full_layout(const LauncherModel* model) {
    return model->window_size_offered || launcher_model_has_renderer_choice(model) ||
           model->internal_resolution_offered || model->antialiasing_offered || model->texture_filter_offered ||
           model->fmv_filter_offered || model->screen_model_offered || model->scanlines_offered ||
           model->presentation_target_offered || model->skip_fmvs_offered || model->rewind_offered;
}

// The short page for hosts without any of the offers in full_layout. The order of the calls is the
// order on screen.
void draw_compact_rows(LauncherModel* model, const LauncherTheme& theme) {
    draw_window_scale_combo(model, theme);
    draw_render_thread_options(model, theme);
    draw_fullscreen_combo(model, theme);
    if (model->screen_layout_count > 0)
        draw_cycle_row(model, theme, "Screen layout", launcher_model_cycle_screen_layout,
                       launcher_model_get_screen_layout_label);
    draw_aspect_ratio_row(model, theme);
    // The offer has to be the first operand. The second one draws the row, so swapping them would
    // show the switch on hosts that do not have the setting.
    if (model->integer_scaling_offered &&
        draw_checkbox_row(theme, "Integer scaling", "##intscale", model->settings.integer_scaling != 0))
        launcher_model_toggle_integer_scaling(model);
    // The scaling filter takes the place of the linear filter switch, so the two are not shown
    // together.
    if (model->sharp_filter_offered)
        draw_cycle_row(model, theme, "Scaling filter", launcher_model_cycle_scaling_filter,
                       launcher_model_get_scaling_filter_label);
    else draw_linear_filter_row(model, theme);
    if (model->affine_smoothing_offered &&
        draw_checkbox_row(theme, "Affine background smoothing", "##affine_filter",
                          model->settings.affine_smoothing != 0))
        launcher_model_toggle_affine_smoothing(model);
    if (model->frame_blending_offered &&
        draw_checkbox_row(theme, "Frame blending", "##frame_blend", model->settings.frame_blending != 0,
                          frame_blending_help))
        launcher_model_toggle_frame_blending(model);
    if (model->run_ahead_offered) draw_run_ahead_combo(model, theme);
    // The middle operand draws the greyed row and returns true when a mod holds VSync off, which
    // stops the chain before the switch. The switch counts each mode other than 2 as on, so a
    // stored Adaptive (3) shows a tick.
    if (model->vsync_offered && !draw_vsync_overridden_row(model, theme) &&
        draw_checkbox_row(theme, "VSync", "##vsync", model->settings.vsync_mode != 2, vsync_switch_help))
        launcher_model_toggle_vsync(model);
    draw_shader_row(model, theme);
    if (model->hd_pack_offered) draw_hd_pack_block(model, theme);
}

void draw_full_rows(LauncherModel* model, const LauncherTheme& theme) {
    // A reference and not a copy: rows further down see what a click higher up changed in the same
    // frame.
    LauncherSettings& s = model->settings;
    // A host with a list of window sizes gets those in place of the scale factors.
    if (model->window_size_offered)
        draw_cycle_row(model, theme, "Window size", launcher_model_cycle_window_size,
                       launcher_model_get_window_size_label);
    else draw_window_scale_combo(model, theme);
    if (model->integer_scaling_offered &&
        draw_checkbox_row(theme, "Integer scaling", "##intscale", s.integer_scaling != 0))
        launcher_model_toggle_integer_scaling(model);
    if (launcher_model_has_renderer_choice(model)) {
        float widest = 0.0f;
        const int count = launcher_model_get_renderer_count(model);
        // Measured over the whole list, so the combo is wide enough for each renderer whichever
        // one is chosen.
        for (int i = 0; i < count; ++i)
            widest = std::max(widest, ImGui::CalcTextSize(launcher_text(launcher_model_get_renderer_label_at(model, i))).x);
        const float width = setting_combo_width("Renderer", theme, true, widest);
        draw_setting_label("Renderer", theme, width);
        ImGui::SetNextItemWidth(width);
        if (ImGui::BeginCombo("##renderer", launcher_text(launcher_model_get_renderer_label(model)))) {
            for (int i = 0; i < count; ++i) {
                const char* label = launcher_model_get_renderer_label_at(model, i);
                // Renderers without a label are left out of the menu, but i still counts them, so
                // the number passed on stays the renderer's own index.
                if (label && *label && ImGui::Selectable(launcher_text(label), i == s.renderer_index))
                    launcher_model_set_renderer(model, i);
            }
            ImGui::EndCombo();
        }
        hover_text(launcher_model_get_renderer_label(model));
        const char* note = launcher_model_get_renderer_note(model);
        if (note && *note) ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text(note));
    }
    draw_render_thread_options(model, theme);
    // There are three cases: a list of resolutions gives a combo, a bare offer gives the
    // supersampling button, and with neither the row is missing.
    if (launcher_model_has_internal_resolution(model)) {
        float widest = 0.0f;
        const int count = launcher_model_get_internal_resolution_count(model);
        for (int i = 0; i < count; ++i)
            widest = std::max(widest,
                              ImGui::CalcTextSize(launcher_text(launcher_model_get_internal_resolution_label_at(model, i))).x);
        const float width = setting_combo_width("Internal resolution", theme, true, widest);
        draw_setting_label("Internal resolution", theme, width);
        ImGui::SetNextItemWidth(width);
        // Read once before the list opens, so a pick inside the loop does not move the mark to a
        // second row in that frame.
        const int selected = launcher_model_get_internal_resolution_index(model);
        if (ImGui::BeginCombo("##internal_resolution",
                              launcher_text(launcher_model_get_internal_resolution_label(model)))) {
            for (int i = 0; i < count; ++i)
                if (ImGui::Selectable(launcher_text(launcher_model_get_internal_resolution_label_at(model, i)),
                                      i == selected))
                    launcher_model_set_internal_resolution(model, i);
            ImGui::EndCombo();
        }
        hover_text(internal_resolution_help);
        const char* note = launcher_model_get_internal_resolution_note(model);
        if (note && *note) {
            ImGui::PushStyleColor(ImGuiCol_Text, im_colour(theme.text_dim));
            // The note is wrapped, unlike the renderer's note above, which stays on one line.
            ImGui::TextWrapped("%s", launcher_text(note));
            ImGui::PopStyleColor();
        }
    } else if (model->internal_resolution_offered) {
        ImGui::PushID("supersampling");
        draw_cycle_row(model, theme, "Supersampling", launcher_model_cycle_supersampling,
                       launcher_model_get_supersampling_label, supersampling_help);
        ImGui::PopID();
    }
    draw_fullscreen_combo(model, theme);
    if (model->screen_layout_count > 0) {
        ImGui::PushID("screen_layout");
        draw_cycle_row(model, theme, "Screen layout", launcher_model_cycle_screen_layout,
                       launcher_model_get_screen_layout_label);
        ImGui::PopID();
    }
    draw_aspect_ratio_row(model, theme);
    // One filter row is drawn at most. The scaling filter goes before the texture filter, and
    // linear filtering is what remains when neither is offered.
    if (model->sharp_filter_offered)
        draw_cycle_row(model, theme, "Scaling filter", launcher_model_cycle_scaling_filter,
                       launcher_model_get_scaling_filter_label);
    else if (model->texture_filter_offered)
        draw_cycle_row(model, theme, "Texture filtering", launcher_model_cycle_texture_filter,
                       launcher_model_get_texture_filter_label);
    else draw_linear_filter_row(model, theme);
    if (model->frame_blending_offered &&
        draw_checkbox_row(theme, "Frame blending", "##frame_blend", s.frame_blending != 0, frame_blending_help))
        launcher_model_toggle_frame_blending(model);
    if (model->antialiasing_offered) {
        ImGui::PushID("antialiasing");
        draw_cycle_row(model, theme, "Antialiasing", launcher_model_cycle_antialiasing,
                       launcher_model_get_antialiasing_label);
        ImGui::PopID();
    }
    if (model->fmv_filter_offered) {
        ImGui::PushID("fmv_filter");
        // Where antialiasing is not offered its setting says nothing about video, so the row stays
        // usable. It is replaced by the fixed one only if antialiasing is offered and set to 0.
        if (!model->antialiasing_offered || s.antialiasing != 0) {
            draw_cycle_row(model, theme, "FMV filtering", launcher_model_cycle_fmv_filter,
                           launcher_model_get_fmv_filter_label);
        } else {
            // The width is measured over the real labels and not over "Nearest", so the row does
            // not change size when antialiasing is switched.
            const float width = setting_cycle_button_width(model, "FMV filtering", theme,
                                                           launcher_model_cycle_fmv_filter,
                                                           launcher_model_get_fmv_filter_label);
            draw_setting_label("FMV filtering", theme, width);
            ImGui::BeginDisabled();
            // Shows a fixed word, and the stored FMV filter is left alone, so the earlier choice
            // returns together with antialiasing.
            ImGui::Button(launcher_text("Nearest"), ImVec2(width, 30));
            ImGui::EndDisabled();
            hover_text("Antialiasing is off, so video is presented with hard pixels.",
                       ImGuiHoveredFlags_AllowWhenDisabled);
        }
        ImGui::PopID();
    }
    if (model->affine_smoothing_offered &&
        draw_checkbox_row(theme, "Affine background smoothing", "##affine_filter", s.affine_smoothing != 0))
        launcher_model_toggle_affine_smoothing(model);
    draw_shader_row(model, theme);
    if (model->screen_model_offered)
        draw_cycle_row(model, theme, "Screen model", launcher_model_cycle_screen_model,
                       launcher_model_get_screen_model_label);
    if (model->scanlines_offered) {
        draw_row_label("Scanlines", theme);
        bool on = s.scanlines != 0;
        if (ImGui::Checkbox("##scanlines", &on)) launcher_model_toggle_scanlines(model);
        hover_text(scanlines_help);
        // Tests the setting and not the local copy, after the toggle has run, so the strength
        // slider comes and goes with the click.
        if (s.scanlines) {
            draw_row_label("Scanline strength", theme);
            ImGui::PushID("scanline_strength");
            int strength = launcher_model_get_scanline_strength(model);
            ImGui::SetNextItemWidth(150);
            // The doubled percent sign prints one, so 40 reads "40%". The setter is called only
            // when the slider moved.
            if (ImGui::SliderInt("##scanline_strength", &strength, 1, 100, "%d%%"))
                launcher_model_set_scanline_strength(model, strength);
            ImGui::PopID();
        }
    }
    // The renderer at index 0 gets no interpolation rows. The index is read after the renderer
    // combo above, so a new pick already counts here.
    if (model->presentation_target_offered && s.renderer_index != 0) {
        if (draw_checkbox_row(theme, "Frame interpolation", "##fi", s.frame_interpolation != 0))
            launcher_model_toggle_frame_interpolation(model);
        // The target has a meaning only with interpolation on, so its row is hidden and not greyed
        // while it is off.
        if (s.frame_interpolation)
            draw_cycle_row(model, theme, "Presentation target", launcher_model_cycle_presentation_target,
                           launcher_model_get_presentation_target_label);
    }
    // Drawing the mod's greyed row is part of the condition: when it appears, the combo is left
    // out.
    if (model->vsync_offered && !draw_vsync_overridden_row(model, theme)) draw_vsync_combo(model, theme);
    if (model->skip_fmvs_offered && draw_checkbox_row(theme, "Skip FMVs", "##skipfmv", s.skip_fmvs != 0))
        launcher_model_toggle_skip_fmvs(model);
    if (model->rewind_offered) draw_rewind_rows(model, theme);
    if (model->run_ahead_offered) draw_run_ahead_combo(model, theme);
    if (model->hd_pack_offered) draw_hd_textures_row(model, theme);
}

}  // namespace

// Tells whether the section has more than its basic rows. Window scale, fullscreen and linear
// filtering need no offer and are not counted, so false does not mean an empty section. A null
// model gives false.
bool display_rows_offered(const LauncherModel* model) {
    return model && (full_layout(model) || aspect_offered(model) || model->shader_presets_offered ||
                     model->sharp_filter_offered || model->affine_smoothing_offered ||
                     model->frame_blending_offered || model->vsync_offered || model->run_ahead_offered ||
                     model->integer_scaling_offered || model->hd_pack_offered || model->screen_layout_count > 0);
}

void draw_video_section(LauncherModel* model, const LauncherTheme& theme) {
    // The child is closed even if its content was skipped, as ImGui asks for an EndChild after
    // each begun child.
    if (begin_settings_section_child("disp", display_rows_offered(model))) draw_display_controls(model, theme);
    ImGui::EndChild();
}

void draw_display_controls(LauncherModel* model, const LauncherTheme& theme) {
    // draw_video_section passes its model on unchecked, so the null case is caught here, before
    // the title is drawn.
    if (!model) return;
    draw_section_title("DISPLAY");
    if (full_layout(model)) draw_full_rows(model, theme);
    else draw_compact_rows(model, theme);
}
