/*
 * Draws the sound and language rows and sends each change to the model or, for the buffer, to the
 * mod provider. draw_audio_section opens the child window and calls draw_audio_controls, which
 * chooses rows by what the profile and the model offer and ends with draw_audio_buffer_option.
 * That function looks for one package and feature pair among the provider's features and hands the
 * match to draw_buffer_feature. The widgets work on copies made for the frame, while the settings
 * themselves live in the model.
 */
#include "launcher/pages/audio_section.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/model/display_settings.h"
#include "launcher/model/mod_provider_glue.h"
#include "launcher/model/readiness.h"
#include "launcher/model/rom_patch_media.h"
#include "launcher/pages/audio_buffer_slider.h"
#include "launcher/pages/mod_options.h"
#include "launcher/pages/mod_status.h"
#include "launcher/pages/page_paths.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"
#include "launcher/pages/settings_rows.h"

namespace {

// The mod feature that offers a low-latency audio buffer.
constexpr const char* low_latency_package = "psx.audio.low-latency";
// Both names have to match, since draw_audio_buffer_option compares the package and the feature
// id.
constexpr const char* low_latency_feature = "low-latency-audio";

void draw_volume_row(LauncherModel* model, const LauncherTheme& theme) {
    draw_setting_label("Volume", theme, 150);
    ImGui::PushID("vol");
    // The text shows the value before this frame's click.
    const int volume = model->settings.volume;
    const bool minus = ImGui::Button("-", ImVec2(32, 30));
    ImGui::SameLine(0.0f, 6.0f);
    const float field_x = ImGui::GetCursorPosX();
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", volume, "%");
    // The number is centred in a field 74 wide: a text of 40 starts (74 - 40) / 2 = 17 to the
    // right of field_x. The plus button is placed from field_x too, so it stays put when the text
    // goes from "95%" to "100%".
    ImGui::SetCursorPosX(field_x + (74 - ImGui::CalcTextSize(text).x) * 0.5f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::SameLine(field_x + 74 + 6);
    const bool plus = ImGui::Button("+", ImVec2(32, 30));
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
        ImGui::SetTooltip("%s", launcher_text("Adjust the game's output volume."));
    // The change is applied after both buttons are drawn, in steps of 5, and the model function
    // does the arithmetic on the stored volume.
    if (plus) launcher_model_adjust_volume(model, 5);
    else if (minus) launcher_model_adjust_volume(model, -5);
    ImGui::PopID();
}

void draw_output_device_row(LauncherModel* model, const LauncherTheme& theme) {
    draw_row_label("Output device", theme);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    // A closed combo returns here without EndCombo, which ImGui allows only after BeginCombo
    // returned true.
    if (!ImGui::BeginCombo("##audiodev", launcher_text(launcher_model_get_audio_device_label(model)))) return;
    const char* stored = model->settings.audio_device;
    // An empty stored name stands for the system default, and choosing that entry passes null to
    // the setter.
    if (ImGui::Selectable(launcher_text("(system default)"), stored[0] == '\0'))
        launcher_model_set_audio_device(model, nullptr);
    for (int i = 0; i < model->audio_device_count; ++i) {
        const char* name = model->audio_devices[i];
        // Null and empty names are skipped, as an empty one would look like the system default
        // once stored.
        if (!name || !*name) continue;
        if (ImGui::Selectable(name, std::strcmp(name, stored) == 0)) launcher_model_set_audio_device(model, name);
    }
    ImGui::EndCombo();
}

void draw_msu1_row(LauncherModel* model, const LauncherTheme& theme) {
    bool on = model->settings.msu1_enabled != 0;
    // The checkbox changes a local copy. The model function flips the setting itself, so the copy
    // is dropped.
    if (ImGui::Checkbox(launcher_text("Enable MSU-1 music"), &on)) launcher_model_toggle_msu1(model);
    const char* hint = model->msu1_text;
    if (hint && *hint) {
        ImGui::SameLine(0.0f, 6.0f);
        ImGui::TextColored(im_colour(theme.accent), "(?)");
        if (ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            ImGui::PushTextWrapPos(360.0f);
            ImGui::TextUnformatted(launcher_text(hint));
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
    }
    ImGui::SameLine(0.0f, 14.0f);
    const char* folder = model->settings.msu1_folder;
    char shown[192];
    // The path gets what is left of the line after the 78 wide button and one gap, but at least
    // 50.
    shorten_path_to_width(folder[0] ? folder : launcher_text("(not set)"), shown, sizeof shown,
                          std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - theme.space[1]));
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(im_colour(theme.text_dim), "%s", shown);
    // After the text the cursor is back at the start of the next line, so its x plus the available
    // width is the right edge. Taking off 78 puts the button flush with it.
    ImGui::SameLine(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 78);
    // The callback holds the model by pointer, so the model must still exist when a folder is
    // chosen. A path that page_path_fits turns down for the size of the settings field is not
    // stored.
    if (ImGui::Button(launcher_text("Browse"), ImVec2(78, 30)))
        request_folder_picker(model, "Select MSU-1 music folder", [model](const char* path) {
            if (page_path_fits(model, path, sizeof model->settings.msu1_folder))
                launcher_model_set_msu1_folder(model, path);
        });
}

// Expects a provider whose option hooks were already checked by draw_audio_buffer_option, and does
// not test them again.
void draw_buffer_feature(LauncherModel* model, const LauncherTheme& theme, const ModFeatureRecord& feature) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    ImGui::PushID("audio_buffer_settings");
    ImGui::BeginDisabled(!launcher_model_can_open_mods(model) || !feature.enabled);
    for (int j = 0; j < feature.option_count; ++j) {
        PlinthLauncherCModOption option{};
        if (!provider->feature_option_get(provider->user_data, feature.package_id, feature.feature_id, j, &option))
            continue;
        // The slider counts its positions with the constants 20, 180 and 5. An option with another
        // range, say 10 to 180, would be given wrong values, so it gets no slider here.
        if (std::strcmp(option.option_id, "target_ms") == 0 && option.minimum == audio_buffer_min_ms &&
            option.maximum == audio_buffer_max_ms && option.step == audio_buffer_step_ms) {
            ImGui::BeginDisabled(option.locked != 0);
            draw_setting_label("Audio Buffer", theme, 150);
            ImGui::SetNextItemWidth(150);
            // Option values travel as text. Text that is not a number reads as 0, which the slider
            // shows at position 0.
            int value = std::atoi(option.value);
            // The lock is tested here as well as in BeginDisabled, so a locked option is not sent
            // to the provider even if the slider reports a change.
            if (draw_audio_buffer_slider("##buffer", &value) && !option.locked) {
                char text[24];
                std::snprintf(text, sizeof text, "%d", value);
                if (!provider->set_feature_option(provider->user_data, feature.package_id, feature.feature_id,
                                                  option.option_id, text))
                    set_mod_error_status(model);
            }
            ImGui::EndDisabled();
        } else if (std::strcmp(option.option_id, "diagnostics") == 0) {
            draw_mod_option(model, &feature, option);
        }
    }
    ImGui::EndDisabled();
    ImGui::TextDisabled("%s", launcher_text("Applies at next game start."));
    ImGui::PopID();
}

}  // namespace

// Languages and output devices are the lists that add rows here. A null model counts as not
// growing.
bool audio_section_grows(const LauncherModel* model) {
    return model && (model->language_count > 0 || model->audio_device_count > 0);
}

void draw_audio_section(LauncherModel* model, const LauncherTheme& theme) {
    // EndChild follows whether or not the child reported itself visible, because ImGui needs it
    // for each child that was begun.
    if (begin_settings_section_child("audio", audio_section_grows(model))) draw_audio_controls(model, theme);
    ImGui::EndChild();
}

void draw_audio_controls(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return;
    draw_section_title("AUDIO");
    // A profile with audio_option set hides the sample rate row. Without a profile the row is
    // shown.
    const bool sample_rate_hidden = model->profile && model->profile->audio_option;
    if (!sample_rate_hidden) {
        // The same width goes to the label and to the button, so the label leaves exactly the room
        // the button takes.
        const float width = setting_cycle_button_width(model, "Sample rate", theme, launcher_model_cycle_sample_rate,
                                                       launcher_model_get_sample_rate_label);
        draw_setting_label("Sample rate", theme, width);
        if (ImGui::Button(launcher_text(launcher_model_get_sample_rate_label(model)), ImVec2(width, 30)))
            launcher_model_cycle_sample_rate(model);
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
            ImGui::SetTooltip("%s", launcher_text("Choose the host audio output sample rate. Game and music speed "
                                                  "stay unchanged."));
    }
    draw_volume_row(model, theme);
    if (model->audio_device_count > 0) draw_output_device_row(model, theme);
    if (model->msu1_supported) draw_msu1_row(model, theme);
    if (model->language_count > 0) {
        ImGui::Dummy(ImVec2(0, 6));
        draw_section_title("LOCALIZATION");
        const float width = setting_cycle_button_width(model, "Language", theme, launcher_model_cycle_language,
                                                       launcher_model_get_language_label);
        draw_setting_label("Language", theme, width);
        if (ImGui::Button(launcher_text(launcher_model_get_language_label(model)), ImVec2(width, 30)))
            launcher_model_cycle_language(model);
    }
    draw_audio_buffer_option(model, theme);
}

void draw_audio_buffer_option(LauncherModel* model, const LauncherTheme& theme) {
    const PlinthLauncherCModProvider* provider = model ? model->mod_provider : nullptr;
    // The four hooks are tested together before the first call, so the loop and
    // draw_buffer_feature can use them freely.
    if (!provider || !provider->feature_count || !provider->feature_get || !provider->feature_option_get ||
        !provider->set_feature_option)
        return;
    const int count = provider->feature_count(provider->user_data);
    for (int i = 0; i < count; ++i) {
        ModFeatureRecord feature{};
        if (!provider->feature_get(provider->user_data, i, &feature)) continue;
        // Features that are off are passed over like foreign ones, so the row appears only while
        // the mod feature is enabled.
        if (std::strcmp(feature.package_id, low_latency_package) != 0 ||
            std::strcmp(feature.feature_id, low_latency_feature) != 0 || !mod_feature_enabled(provider, &feature))
            continue;
        // The search ends at the first match, which keeps the buffer row from being drawn twice.
        draw_buffer_feature(model, theme, feature);
        return;
    }
}
