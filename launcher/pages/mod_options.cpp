/*
 * Draws one mod option as a row of widgets and writes an edited value back to the provider as
 * text. Feature and package options share draw_option_row, which copies the current value into a
 * local buffer, lets the widget for the option's kind change that copy, and stores it only when
 * the widget reports a change. Text fields and key bindings span several frames, so their progress
 * sits in shared state: one text buffer and one binding capture for all rows. A path chosen
 * through Browse takes its own way to the provider, through callbacks.
 */
#include "launcher/pages/mod_options.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/pages/mod_feature_list.h"
#include "launcher/pages/mod_status.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/settings_rows.h"

namespace {

// The option row's scope: a feature's option, or a package's (feature null).
struct OptionScope {
    // Both pointers are borrowed from the caller and need to last only while the row is drawn.
    const char* package_id;
    const char* feature_id;
};

// The one text field being typed in, and what it holds meanwhile.
struct TextEdit {
    char buffer[128];
    // ImGui ID of the field being typed in, 0 when there is none.
    ImGuiID editing;
};
TextEdit text_edit{};

// Accepts digits up to the end of the text and nothing else. strtol alone would take leading
// blanks and signs, hence the digit test on the first character: in "mouse:3", read from 6, "3"
// passes, while "3x", " 3" and "+3" fail. An overflowing number comes back as the largest long and
// falls to the range test. On failure, out is left alone.
bool strict_number(const std::string& text, size_t from, int low, int high, int& out) {
    if (from >= text.size()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + from, &end, 10);
    if (*end != '\0' || !std::isdigit(static_cast<unsigned char>(text[from])) || value < low || value > high)
        return false;
    out = int(value);
    return true;
}

void cancel_binding_capture() {
    ModBindingCapture& capture = mod_binding_capture();
    capture.widget_id = 0;
    capture.slot = 0;
    capture.last_frame = 0;
    capture.wheel_allowed = false;
    capture.captured_text.clear();
}

// A window that loses keyboard focus, or a widget that stopped drawing,
// takes its capture with it. Without a video subsystem there is no window
// whose focus could go.
void expire_binding_capture() {
    const ModBindingCapture& capture = mod_binding_capture();
    if (capture.widget_id == 0) return;
    const bool unfocused = SDL_WasInit(SDL_INIT_VIDEO) && !SDL_GetKeyboardFocus();
    // The owner stamps last_frame each time it draws. Stamped in frame 100, the capture survives a
    // check by an earlier row in frame 101, where the difference is 1, and ends in frame 102 if
    // the owner was not drawn in between.
    if (ImGui::GetFrameCount() - capture.last_frame > 1 || unfocused) cancel_binding_capture();
}

// Picks the getter by scope and answers false when the provider lacks it, so callers need no check
// of their own. The choice is cleared first, leaving empty strings after a failure.
bool choice_at(const PlinthLauncherCModProvider* provider, const OptionScope& scope,
               const PlinthLauncherCModOption& option, int index, ModOptionChoice& choice) {
    std::memset(&choice, 0, sizeof choice);
    if (scope.feature_id) {
        return provider->feature_option_choice_get &&
               provider->feature_option_choice_get(provider->user_data, scope.package_id, scope.feature_id,
                                                   option.option_id, index, &choice);
    }
    return provider->package_option_choice_get &&
           provider->package_option_choice_get(provider->user_data, scope.package_id, option.option_id, index,
                                               &choice);
}

bool draw_choice_option(const PlinthLauncherCModProvider* provider, const OptionScope& scope,
                        const PlinthLauncherCModOption& option, char* value) {
    draw_option_label(option.label);
    // A stored value that matches none of the choices is shown as it is, rather than as an empty
    // box.
    std::string preview = value;
    ModOptionChoice choice;
    for (int j = 0; j < option.choice_count; ++j)
        if (choice_at(provider, scope, option, j, choice) && std::strcmp(choice.value, value) == 0) {
            preview = choice.label[0] ? choice.label : choice.value;
            break;
        }
    bool changed = false;
    if (ImGui::BeginCombo("##choice", preview.c_str())) {
        for (int j = 0; j < option.choice_count; ++j) {
            if (!choice_at(provider, scope, option, j, choice)) continue;
            const bool selected = std::strcmp(choice.value, value) == 0;
            ImGui::PushID(j);
            if (ImGui::Selectable(choice.label, selected)) {
                // The size is that of the value buffer in draw_option_row, which every caller must
                // match. Picking the entry already selected also counts as a change.
                std::snprintf(value, 128, "%s", choice.value);
                changed = true;
            }
            if (selected) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool audio_buffer_option(const OptionScope& scope, const PlinthLauncherCModOption& option) {
    // The scope test comes first because a package option has a null feature_id, which strcmp must
    // not receive.
    return scope.feature_id && std::strcmp(scope.package_id, "psx.audio.low-latency") == 0 &&
           std::strcmp(scope.feature_id, "low-latency-audio") == 0 && std::strcmp(option.option_id, "target_ms") == 0;
}

void draw_option_row(LauncherModel* model, const OptionScope& scope, const PlinthLauncherCModOption& option) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    // The widgets inside use fixed labels such as "##text" and "##binding"; this ID keeps those of
    // different options apart. The capture and the text field are recognised by the resulting IDs.
    ImGui::PushID(option.option_id);
    char value[128];
    std::snprintf(value, sizeof value, "%s", option.value);
    // Package-scoped options are never locked.
    const bool locked = scope.feature_id && option.locked;
    ImGui::BeginDisabled(locked);
    bool changed = false;
    // Kinds without a case of their own are drawn as numbers.
    switch (option.kind) {
    case 0: {
        bool on = std::strcmp(value, "true") == 0;
        if (ImGui::Checkbox(option.label, &on)) {
            std::snprintf(value, sizeof value, "%s", on ? "true" : "false");
            changed = true;
        }
        break;
    }
    case 1: changed = draw_choice_option(provider, scope, option, value); break;
    case 3: changed = draw_mod_text_option(model, scope.package_id, scope.feature_id, option, value, sizeof value); break;
    case 4: changed = draw_binding_button(option, value); break;
    default: changed = draw_numeric_option(option, value, audio_buffer_option(scope, option)); break;
    }
    // Tests the last widget the row drew. The flag lets a locked option still show its help.
    if (option.help[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(420.0f);
        ImGui::TextUnformatted(option.help);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    // The lock is tested again here, so a change reported by a disabled row never reaches the
    // provider.
    if (changed && !locked) {
        if (!mod_provider_set_option(provider, scope.package_id, scope.feature_id, option.option_id, value))
            set_mod_error_status(model);
        refresh_bios_after_mod_change(model);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
}

}  // namespace

// One capture serves all binding rows, so starting one on another button replaces the one in
// progress.
ModBindingCapture& mod_binding_capture() {
    static ModBindingCapture capture{};
    return capture;
}

// The result has one entry for each slot, with "none" where the text ends early; entries past the
// last slot are dropped. "key:4,mouse:1" gives "key:4", "mouse:1" and then "none". An empty entry
// between two commas stays empty, and mod_binding_slot_text shows it like "none".
std::vector<std::string> mod_binding_split(const char* value) {
    std::vector<std::string> slots(mod_binding_slots, "none");
    const char* start = value ? value : "";
    for (int i = 0; i < mod_binding_slots && *start; ++i) {
        const char* comma = std::strchr(start, ',');
        slots[size_t(i)].assign(start, comma ? size_t(comma - start) : std::strlen(start));
        if (!comma) break;
        start = comma + 1;
    }
    return slots;
}

// Needs at least three slots. Trailing "none" entries are left out, but a middle one is written to
// hold its place: "key:4", "none", "mouse:1" becomes "key:4,none,mouse:1", while "key:4" alone
// stays "key:4". With nothing bound the result is "none".
std::string mod_binding_join(const std::vector<std::string>& slots) {
    std::string value = slots[0];
    if (slots[1] != "none" || slots[2] != "none") value += "," + slots[1];
    if (slots[2] != "none") value += "," + slots[2];
    // Leaves room for the terminating zero in the 128-byte value buffer.
    if (value.size() > 127) value.resize(127);
    return value;
}

std::string mod_binding_slot_text(const std::string& slot) {
    static const char* const mouse_names[] = {"Left mouse", "Middle mouse", "Right mouse", "Mouse X1", "Mouse X2"};
    if (slot.empty() || slot == "none") return "Add...";
    if (slot == "wheel:up") return "Wheel up";
    if (slot == "wheel:down") return "Wheel down";
    int number = 0;
    // Buttons count from 1 and the names from 0, so "mouse:2" reads "Middle mouse". A number
    // outside 1 to 5 falls through and the slot's own text is shown.
    if (slot.rfind("mouse:", 0) == 0 && strict_number(slot, 6, 1, 5, number)) return mouse_names[number - 1];
    // The range covers SDL's scancode table without 0, the unknown key. A scancode that SDL has no
    // name for is also shown as its raw text.
    if (slot.rfind("key:", 0) == 0 && strict_number(slot, 4, 1, 511, number)) {
        const char* name = SDL_GetScancodeName(SDL_Scancode(number));
        if (name && *name) return name;
    }
    return slot;
}

void draw_mod_option(LauncherModel* model, const ModFeatureRecord* feature, const PlinthLauncherCModOption& option) {
    draw_option_row(model, {feature->package_id, feature->feature_id}, option);
}

// The null feature sends choice lookups to the package getter and makes the row ignore the
// option's lock.
void draw_mod_package_option(LauncherModel* model, const char* package_id, const PlinthLauncherCModOption& option) {
    draw_option_row(model, {package_id, nullptr}, option);
}

bool draw_mod_text_option(LauncherModel* model, const char* package_id, const char* feature_id,
                          const PlinthLauncherCModOption& option, char* value, size_t value_size) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    draw_option_label(option.label);
    const bool candidates = mod_option_cache_get(provider, package_id, feature_id, option.option_id, nullptr) != 0;
    const ImGuiID field = ImGui::GetID("##text");
    if (text_edit.editing != field) std::snprintf(text_edit.buffer, sizeof text_edit.buffer, "%s", option.value);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Two labels, the padding on both sides of each, and the gap between them. With labels of 48
    // and 40, padding 4 and spacing 8, that is 88 + 16 + 8 = 112.
    const float buttons = ImGui::CalcTextSize("Browse").x + ImGui::CalcTextSize("Clear").x +
                          4 * style.FramePadding.x + style.ItemSpacing.x;
    const float avail = ImGui::GetContentRegionAvail().x;
    // Keeps at least 96 for the field. In the example above the buttons fit beside it from a width
    // of 216 on; below that they go under it.
    const bool buttons_inline = candidates && avail >= buttons + 96 + style.ItemSpacing.x;
    if (candidates) {
        const float width = buttons_inline ? avail - buttons - style.ItemSpacing.x : avail;
        // The lower bound matters because ImGui reads zero and negative widths as special
        // requests, not as sizes.
        ImGui::SetNextItemWidth(std::max(1.0f, std::min(width, ImGui::CalcItemWidth())));
    }
    bool changed = false;
    ImGui::InputText("##text", text_edit.buffer, sizeof text_edit.buffer);
    if (ImGui::IsItemActivated()) text_edit.editing = field;
    // Typing is handed over once, when the field is left after an edit, so the provider does not
    // receive every keystroke.
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        std::snprintf(value, value_size, "%s", text_edit.buffer);
        changed = true;
    }
    if (ImGui::IsItemDeactivated() && text_edit.editing == field) text_edit.editing = 0;
    if (!candidates) return changed;
    if (buttons_inline) ImGui::SameLine();
    const bool browse = ImGui::Button("Browse");
    // Under the field, Clear joins Browse on one row only if both fit; otherwise it takes a row of
    // its own.
    if (ImGui::GetContentRegionAvail().x >= buttons || buttons_inline) ImGui::SameLine();
    if (ImGui::Button("Clear")) {
        value[0] = '\0';
        changed = true;
    }
    if (!browse) return changed;
    // Success and failure are reported by the second callback, not by the return value. Both
    // callbacks hold the model pointer itself, so the model must outlive them.
    pui_mod_text_browse(
        provider, package_id, feature_id, option.option_id, option.label,
        [model](const char* title, std::vector<std::string> patterns, const char* filter,
                std::function<void(const char*)> on_path) {
            request_file_picker(model, title, std::move(patterns), filter, std::move(on_path));
        },
        [model](bool accepted) {
            if (accepted) refresh_bios_after_mod_change(model);
            else set_mod_error_status(model);
        },
        changed ? value : nullptr);
    // A pending typed value went to the provider with the Browse.
    return false;
}

bool draw_binding_button(const PlinthLauncherCModOption& option, char* value) {
    // Comes before the capture is looked at, so input belonging to an abandoned capture is not put
    // into a slot.
    expire_binding_capture();
    ModBindingCapture& capture = mod_binding_capture();
    const ImGuiID id = ImGui::GetID("##binding");
    std::vector<std::string> slots = mod_binding_split(value);
    bool changed = false;
    if (capture.widget_id == id) {
        capture.last_frame = ImGui::GetFrameCount();
        // Text in captured_text means the input has arrived. It is copied into its slot before the
        // cancel, which clears both the text and the slot number.
        if (!capture.captured_text.empty()) {
            slots[size_t(capture.slot)] = capture.captured_text;
            cancel_binding_capture();
            changed = true;
        }
    }
    const float row_start = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(option.label);
    ImGui::SameLine(row_start + 260);
    for (int i = 0; i < mod_binding_slots; ++i) {
        if (i > 0) ImGui::SameLine();
        const bool capturing = capture.widget_id == id && capture.slot == i;
        const std::string text = capturing ? "Press..." : mod_binding_slot_text(slots[size_t(i)]);
        ImGui::PushID(i);
        if (ImGui::Button(text.c_str(), ImVec2(120, 0))) {
            capture.captured_text.clear();
            capture.widget_id = id;
            capture.slot = i;
            capture.last_frame = ImGui::GetFrameCount();
            capture.wheel_allowed = option.wheel_bindable != 0;
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s\nClick to rebind; right-click to clear. Escape cancels.%s", text.c_str(),
                              option.wheel_bindable ? " Wheel input is allowed." : "");
            // While this slot waits for input, a right click does not clear it.
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && !capturing) {
                slots[size_t(i)] = "none";
                changed = true;
            }
        }
        ImGui::PopID();
    }
    ImGui::SameLine();
    // Restores the whole default value, all slots at once, and discards slot changes made earlier
    // in this call. It also ends a capture running in another row, as there is only one.
    if (ImGui::SmallButton("Reset")) {
        cancel_binding_capture();
        std::snprintf(value, 128, "%s", option.default_value);
        return true;
    }
    if (changed) std::snprintf(value, 128, "%s", mod_binding_join(slots).c_str());
    return changed;
}
