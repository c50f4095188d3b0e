// The editable rows of mod options: switches, choices, numbers, texts with
// an optional Browse picker, and input bindings captured from the next key,
// mouse button or wheel turn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/model/mod_provider_glue.h"
#include "runtime/launcher_mod_provider.h"

// The binding being captured, shared with the launcher's run loop, which
// fills captured_text from the next input event.
struct ModBindingCapture {
    uint32_t widget_id;  // ImGui id of the capturing widget; 0 none
    int32_t slot;        // 0..2
    int32_t last_frame;  // ImGui frame the widget last drew
    bool wheel_allowed;
    std::string captured_text;
};
ModBindingCapture& mod_binding_capture();

constexpr int mod_binding_slots = 3;
// The slots of a binding value ("key:4,none,mouse:3"); missing ones "none",
// parts past the third dropped.
std::vector<std::string> mod_binding_split(const char* value);
// The slots joined back, trailing "none" slots left out (at most 127 bytes).
std::string mod_binding_join(const std::vector<std::string>& slots);
// What a slot button reads: "Add...", "Wheel up", "Left mouse", a key name.
std::string mod_binding_slot_text(const std::string& slot);

// One feature option's row; a change goes to the provider.
void draw_mod_option(LauncherModel* model, const ModFeatureRecord* feature, const PlinthLauncherCModOption& option);
// One package-scoped option's row (never locked).
void draw_mod_package_option(LauncherModel* model, const char* package_id, const PlinthLauncherCModOption& option);
// The text row; value is the caller's 128-byte copy of the current value.
bool draw_mod_text_option(LauncherModel* model, const char* package_id, const char* feature_id,
                          const PlinthLauncherCModOption& option, char* value, size_t value_size);
// The binding row; value is a 128-byte buffer.
bool draw_binding_button(const PlinthLauncherCModOption& option, char* value);

// The Browse picker of a text option: a pending typed value is sent first,
// then the picked path. Nothing without file candidates for the option.
template <typename PickerMaker, typename Completion>
void pui_mod_text_browse(const PlinthLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                         const char* option_id, const char* title, PickerMaker make_picker, Completion complete,
                         const char* pending_value) {
    ModOptionCandidates candidates;
    if (!mod_option_cache_get(provider, package_id, feature_id, option_id, &candidates)) return;
    std::vector<std::string> patterns;
    for (int i = 0; i < candidates.count && i < 8; ++i) patterns.emplace_back(candidates.candidates[i]);
    const char* feature = feature_id ? feature_id : "";
    if (pending_value) complete(mod_provider_set_option(provider, package_id, feature, option_id, pending_value) != 0);
    const std::string package = package_id, feature_copy = feature, option = option_id;
    make_picker(title, std::move(patterns), candidates.label,
                [provider, package, feature_copy, option, complete](const char* path) {
                    if (!path || !*path) return;
                    complete(mod_provider_set_option(provider, package.c_str(), feature_copy.c_str(), option.c_str(),
                                                     path) != 0);
                });
}
