/*
 * Changes the launcher's video, audio, input and language settings and turns the stored values
 * into labels. Cycle, toggle and set functions write to model->settings, many of them just when
 * the model offers the option, and label functions read the same fields back. Host lists replace
 * the built-in choices where they exist, so each label lookup has to pick the same list as its
 * cycle. Stored values may be out of range, which is why both sides clamp them or fall back to a
 * default. Labels built from numbers sit in a static buffer per function and last until that
 * function's next call.
 */
#include "launcher/model/display_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/model/mod_provider_glue.h"
#include "launcher/model/selection_files.h"

namespace {

// Indexed by aspect_index, with the same numbers the aspect mask uses for its choices.
const char* const aspect_labels[3] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
// Used when the profile brings no list of its own. Its length must agree with the fallback count
// of 4 in screen_model_count.
const char* const builtin_screen_models[4] = {"Raw", "CRT", "Composite", "Trinitron"};
const char* const fullscreen_labels[3] = {"Off", "Borderless", "Exclusive"};
// Bounds both the label walk and its local array: 64 labels of 64 bytes take 4096 bytes of stack.
constexpr int visit_limit = 64;
constexpr size_t visit_label_size = 64;

// Any non-zero value counts as on and becomes 0, so the result is 0 or 1.
void flip(int32_t& value) { value = value ? 0 : 1; }

// The value after the current one in a fixed cycle; an unlisted value
// goes to `otherwise`.
template <size_t N>
int next_in_cycle(const int (&cycle)[N], int value, int otherwise) {
    // The modulo takes the last entry back to the first: in the sample rates, 32040 is followed by
    // 32000.
    for (size_t i = 0; i < N; ++i)
        if (cycle[i] == value) return cycle[(i + 1) % N];
    return otherwise;
}

// Lets a label tell a value from the cycle apart from one that was stored some other way.
template <size_t N>
bool in_cycle(const int (&cycle)[N], int value) {
    return std::find(cycle, cycle + N, value) != cycle + N;
}

// The order is the order of cycling, not of size. The first entry is also the choice for an
// unlisted rate.
constexpr int sample_rates[] = {32000, 44100, 48000, 32040};
constexpr int window_widths[] = {960, 1280, 1600, 1920};
constexpr int antialiasing_levels[] = {0, 2, 4, 8};
constexpr int presentation_targets[] = {0, 90, 120, 144, 165, 240};
constexpr int rewind_buffers[] = {50, 100, 150, 200};
constexpr int rewind_intervals[] = {1, 4, 8, 12, 15, 30};

// The next index of a host list of n entries: a negative value starts at 1.
int next_list_index(int value, int count) { return (value < 0 ? 1 : std::min(value, count - 1) + 1) % count; }

// Null means there is no list, which tells the caller to use its built-in text. An empty string
// means the list exists but has no text at that place. The index is clamped, so a stale setting
// shows the nearest entry.
const char* list_entry(const char* const* list, int count, int index) {
    if (!list || count <= 0) return nullptr;
    const char* entry = list[std::clamp(index, 0, count - 1)];
    return entry ? entry : "";
}

int screen_model_count(const LauncherModel* model) {
    return model->profile && model->profile->screen_model_count > 0 ? model->profile->screen_model_count : 4;
}

// Tests the same condition as screen_model_count. If the two differed, an index valid for one list
// could run past the end of the other.
const char* const* screen_model_names(const LauncherModel* model) {
    return model->profile && model->profile->screen_model_count > 0 ? model->profile->screen_models
                                                                     : builtin_screen_models;
}

// The stored setting can be on while the model doesn't offer it, so both are needed before it
// counts.
bool adaptive_on(const LauncherModel* model) {
    return model->adaptive_aspect_offered && model->settings.adaptive_aspect;
}

bool has_renderer_ids(const LauncherModel* model) { return model->renderer_ids != nullptr; }

// Keeps the stored id in step with an index. An index outside the list passes null instead of
// reading past the ids.
void set_renderer_id(LauncherModel* model, int index) {
    const char* id = has_renderer_ids(model) && index >= 0 && index < model->renderer_name_count
                         ? model->renderer_ids[index]
                         : nullptr;
    launcher_text_copy(model->settings.renderer_id, sizeof model->settings.renderer_id, id);
}

// Requires both arrays and at least one entry, so callers may use entry 0 without further tests.
bool internal_resolution_usable(const LauncherModel* model) {
    return model && model->internal_resolution_offered && model->internal_resolution_names &&
           model->internal_resolution_values && model->internal_resolution_count > 0;
}

bool texture_list(const LauncherModel* model) {
    return model->texture_filter_names && model->texture_filter_values && model->texture_filter_count > 0;
}

// The setting holds a filter value, not a list position, so the position has to be searched for.
// Gives -1 when the list doesn't contain the value.
int texture_index(const LauncherModel* model, int value) {
    for (int i = 0; i < model->texture_filter_count; ++i)
        if (model->texture_filter_values[i] == value) return i;
    return -1;
}

// The next built-in aspect choice the mask allows after `from`.
int next_masked_aspect(int from, int mask) {
    // Bit 2 allows choice 1 and bit 4 allows choice 2, while choice 0 needs no bit. Mask 6 cycles
    // 0, 1, 2, 0; mask 4 skips choice 1 and cycles 0, 2, 0.
    if (from <= 0) return (mask & 2) ? 1 : (mask & 4) ? 2 : 0;
    if (from == 1) return (mask & 4) ? 2 : 0;
    return 0;
}

}  // namespace

void launcher_model_set_window_scale(LauncherModel* model, int scale) {
    if (model) model->settings.window_scale = std::clamp(scale, 1, 6);
}

// Steps from 1 to 6 and then back to 1. A stored 0 moves to 1, and anything above 5 also restarts
// at 1.
int launcher_model_cycle_window_scale(LauncherModel* model) {
    if (!model) return 1;
    int32_t& scale = model->settings.window_scale;
    scale = scale <= 5 ? scale + 1 : 1;
    return scale;
}

const char* launcher_model_get_scale_label(const LauncherModel* model) {
    static char label[16];
    std::snprintf(label, sizeof label, "%dx", model ? std::max(1, int(model->settings.window_scale)) : 1);
    return label;
}

// Linear and sharp fractional filtering exclude each other, so turning linear on clears the sharp
// setting where that filter is offered.
void launcher_model_toggle_linear_filter(LauncherModel* model) {
    if (!model) return;
    flip(model->settings.linear_filter);
    if (model->settings.linear_filter && model->sharp_filter_offered) model->settings.sharp_fractional = 0;
}

// Cycles Nearest, Linear, Sharp fractional and returns 0, 1 or 2 for them. Each step leaves at
// most one of the two flags set, the state toggle_linear_filter also aims for.
int launcher_model_cycle_scaling_filter(LauncherModel* model) {
    if (!model || !model->sharp_filter_offered) return 0;
    LauncherSettings& s = model->settings;
    if (s.sharp_fractional) {
        s.sharp_fractional = s.linear_filter = 0;
        return 0;
    }
    if (s.linear_filter) {
        s.linear_filter = 0;
        s.sharp_fractional = 1;
        return 2;
    }
    s.linear_filter = 1;
    return 1;
}

const char* launcher_model_get_scaling_filter_label(const LauncherModel* model) {
    if (!model) return "Nearest";
    // Sharp is tested first, so it decides the label should both flags be stored as on.
    if (model->settings.sharp_fractional) return "Sharp fractional";
    return model->settings.linear_filter ? "Linear" : "Nearest";
}

void launcher_model_toggle_affine_smoothing(LauncherModel* model) {
    if (model && model->affine_smoothing_offered) flip(model->settings.affine_smoothing);
}

void launcher_model_toggle_frame_blending(LauncherModel* model) {
    if (model && model->frame_blending_offered) flip(model->settings.frame_blending);
}

void launcher_model_set_run_ahead(LauncherModel* model, int frames) {
    if (model && model->run_ahead_offered) model->settings.run_ahead = std::clamp(frames, 0, 4);
}

void launcher_model_toggle_widescreen_fixed(LauncherModel* model) {
    if (model && model->widescreen_offered) flip(model->settings.widescreen_fixed);
}

void launcher_model_toggle_adaptive_aspect(LauncherModel* model) {
    if (model && model->adaptive_aspect_offered) flip(model->settings.adaptive_aspect);
}

// Steps through one of three sets of choices: two flags when there is neither a host list nor a
// mask, the masked built-in ratios, or the host's list. Adaptive, where offered, is the stop after
// the last ratio. The returned index doesn't change on entering adaptive, so the label function is
// needed to tell the two apart.
int launcher_model_cycle_widescreen_mode(LauncherModel* model) {
    if (!model) return 0;
    LauncherSettings& s = model->settings;
    const bool adaptive_offered = model->adaptive_aspect_offered;
    // With both modes offered, the flags go from Native to fixed 16:9, then Adaptive, then Native
    // again.
    if (model->aspect_count <= 0 && !model->aspect_mask) {
        if (s.adaptive_aspect) {
            if (adaptive_offered) {
                s.adaptive_aspect = 0;
                s.widescreen_fixed = 0;
            } else {
                // A stored adaptive flag that isn't offered is left alone, and the step just
                // switches the fixed mode if that is offered.
                s.widescreen_fixed = model->widescreen_offered && !s.widescreen_fixed;
            }
        } else if (model->widescreen_offered && !s.widescreen_fixed) {
            s.widescreen_fixed = 1;
        } else {
            s.widescreen_fixed = 0;
            if (adaptive_offered) s.adaptive_aspect = 1;
        }
        return s.aspect_index;
    }
    // Leaving adaptive restarts at the first ratio, because aspect_index still holds the last one
    // from before adaptive was entered.
    if (s.adaptive_aspect && adaptive_offered) {
        s.adaptive_aspect = 0;
        s.aspect_index = 0;
        return s.aspect_index;
    }
    if (model->aspect_count <= 0) {
        int next = 0;
        // Searches upwards from the current choice. From index 0 with mask 4, choice 1 is not
        // available and choice 2 is taken. Zero can serve as "none found" since the search starts
        // at 1 or higher.
        for (int choice = std::max(0, int(s.aspect_index)) + 1; choice <= 2 && !next; ++choice)
            if (launcher_model_aspect_option_available(model, choice)) next = choice;
        if (next) {
            s.aspect_index = next;
        } else if (adaptive_offered) {
            s.adaptive_aspect = 1;
        } else {
            s.aspect_index = 0;
        }
        return s.aspect_index;
    }
    // A host list of three goes 0, 1, 2, Adaptive, 0, or straight back to 0 when adaptive is not
    // offered.
    if (s.aspect_index >= 0 && s.aspect_index + 1 < model->aspect_count) {
        ++s.aspect_index;
    } else if (adaptive_offered) {
        s.adaptive_aspect = 1;
    } else {
        s.aspect_index = 0;
    }
    return s.aspect_index;
}

// Tests the sources in an order that fits the cycle: adaptive first, then the host's names, then
// the flags, and the built-in ratios when a mask is set.
const char* launcher_model_get_widescreen_mode_label(const LauncherModel* model) {
    if (!model) return "Native";
    if (adaptive_on(model)) return "Adaptive";
    if (const char* entry = list_entry(model->aspect_names, model->aspect_count, model->settings.aspect_index))
        return entry;
    if (!model->aspect_mask) return model->settings.widescreen_fixed ? "16:9 fixed" : "Native";
    return aspect_labels[std::clamp(int(model->settings.aspect_index), 0, 2)];
}

int launcher_model_cycle_screen_layout(LauncherModel* model) {
    if (!model) return 0;
    // next_list_index divides by the count, so the count must be above 0. With three layouts,
    // index 2 wraps to 0, an index past the end counts as the last one, and a negative index
    // counts as 1 and moves to 2.
    if (model->screen_layout_count > 0)
        model->settings.screen_layout = next_list_index(model->settings.screen_layout, model->screen_layout_count);
    return model->settings.screen_layout;
}

const char* launcher_model_get_screen_layout_label(const LauncherModel* model) {
    const char* entry = model ? list_entry(model->screen_layouts, model->screen_layout_count, model->settings.screen_layout)
                              : nullptr;
    return entry ? entry : "Default";
}

// A stored 0 stands for the default of 8, so the first step of -1 gives 7. Profiles without the
// cells option get the stored value back unchanged.
int launcher_model_adjust_cells(LauncherModel* model, int delta) {
    if (!model) return 8;
    if (!model->profile || !model->profile->cells_option) return model->settings.cells;
    const int cells = model->settings.cells == 0 ? 8 : model->settings.cells;
    model->settings.cells = std::clamp(cells + delta, 1, 16);
    return model->settings.cells;
}

const char* launcher_model_get_cells_label(const LauncherModel* model) {
    static char label[16];
    // Shows the default for 0 and clamps other values, so the text agrees with what the next
    // adjustment starts from.
    const int cells = !model || model->settings.cells == 0 ? 8 : std::clamp(int(model->settings.cells), 1, 16);
    std::snprintf(label, sizeof label, "%d cells", cells);
    return label;
}

// Choice 0 is available for any model, even a null one, because it needs no bit in the mask.
// Choices above 2 don't exist here.
int launcher_model_aspect_option_available(const LauncherModel* model, int choice) {
    if (choice == 0) return 1;
    if (!model) return 0;
    if (choice == 1) return (model->aspect_mask & 2) ? 1 : 0;
    if (choice == 2) return (model->aspect_mask & 4) ? 1 : 0;
    return 0;
}

int launcher_model_cycle_aspect_ratio(LauncherModel* model) {
    if (!model) return 0;
    LauncherSettings& s = model->settings;
    // With adaptive aspect active in fullscreen, the ratio is held and the step has no effect.
    if (adaptive_on(model) && s.fullscreen) return s.aspect_index;
    // A host list takes priority over the mask. With neither, the index stays as it is.
    if (model->aspect_count > 0)
        s.aspect_index = next_list_index(s.aspect_index, model->aspect_count);
    else if (model->aspect_mask)
        s.aspect_index = next_masked_aspect(s.aspect_index, model->aspect_mask);
    return s.aspect_index;
}

const char* launcher_model_get_aspect_ratio_label(const LauncherModel* model) {
    if (!model) return aspect_labels[0];
    if (const char* entry = list_entry(model->aspect_names, model->aspect_count, model->settings.aspect_index))
        return entry;
    return aspect_labels[std::clamp(int(model->settings.aspect_index), 0, 2)];
}

int launcher_model_cycle_sample_rate(LauncherModel* model) {
    if (!model) return sample_rates[0];
    model->settings.sample_rate = next_in_cycle(sample_rates, model->settings.sample_rate, sample_rates[0]);
    return model->settings.sample_rate;
}

const char* launcher_model_get_sample_rate_label(const LauncherModel* model) {
    static char label[16];
    std::snprintf(label, sizeof label, "%d Hz", model ? int(model->settings.sample_rate) : sample_rates[0]);
    return label;
}

// The sum is clamped, so a step of 10 from 95 ends at 100.
void launcher_model_adjust_volume(LauncherModel* model, int delta) {
    if (model) model->settings.volume = std::clamp(model->settings.volume + delta, 0, 100);
}

int launcher_model_cycle_window_size(LauncherModel* model) {
    if (!model) return window_widths[0];
    // An unlisted width goes to 1280, the same step as from the first entry, 960.
    model->settings.window_width = next_in_cycle(window_widths, model->settings.window_width, 1280);
    return model->settings.window_width;
}

const char* launcher_model_get_window_size_label(const LauncherModel* model) {
    static char label[32];
    const int width = model && model->settings.window_width > 0 ? model->settings.window_width : 960;
    const int aspect = model ? model->settings.aspect_index : 0;
    // Multiplies before dividing so that whole-number division loses less than one pixel. A width
    // of 1280 gives 960 for index 0, 720 for index 1 and 548 for anything higher.
    const int height = aspect <= 0 ? width * 3 / 4 : aspect == 1 ? width * 9 / 16 : width * 9 / 21;
    std::snprintf(label, sizeof label, "%d \xC3\x97 %d", width, height);
    return label;
}

// A mode that is not allowed is ignored instead of clamped, so asking for 4 without VRR keeps the
// current mode.
void launcher_model_set_vsync_mode(LauncherModel* model, int mode) {
    if (!model || !model->vsync_offered) return;
    if ((mode >= 1 && mode <= 3) || (mode == 4 && model->vrr_offered)) model->settings.vsync_mode = mode;
}

int launcher_model_cycle_vsync_mode(LauncherModel* model) {
    if (!model) return 1;
    int32_t& mode = model->settings.vsync_mode;
    if (!model->vsync_offered) return mode;
    const int last = model->vrr_offered ? 4 : 3;
    // Steps On (1), Off (2), Adaptive (3), VRR (4) and back to On, leaving out VRR if it is not
    // offered. A value outside the range goes to Off, which includes a stored 4 once VRR is no
    // longer offered.
    mode = mode >= 1 && mode <= last ? (mode == last ? 1 : mode + 1) : 2;
    return mode;
}

const char* launcher_model_get_vsync_mode_label(const LauncherModel* model) {
    switch (model ? model->settings.vsync_mode : 1) {
    case 2: return "Off";
    case 3: return "Adaptive";
    case 4: return "VRR";
    default: return "On";
    }
}

// Any mode other than Off counts as on. Turning vsync off from Adaptive or VRR therefore forgets
// that mode, and turning it back on gives plain On.
void launcher_model_toggle_vsync(LauncherModel* model) {
    if (model && model->vsync_offered) model->settings.vsync_mode = model->settings.vsync_mode == 2 ? 1 : 2;
}

// Returns the name of the first enabled mod feature that turns vsync off, or null if there is
// none. The name sits in a static buffer and is overwritten by the next call that finds one.
const char* launcher_model_find_vsync_off_mod(const LauncherModel* model) {
    static char name[128];
    bool found = false;
    mod_for_each_feature(model ? model->mod_provider : nullptr, [&](ModFeatureRecord& feature) {
        // Returning true goes on to the next feature; returning false below ends the walk at the
        // first hit.
        if (!feature.enabled || !feature.vsync_off) return true;
        // The record comes from a mod provider, so both texts get a forced terminator before they
        // are read.
        feature.label[sizeof feature.label - 1] = '\0';
        feature.feature_id[sizeof feature.feature_id - 1] = '\0';
        launcher_text_copy(name, sizeof name, feature.label[0] ? feature.label : feature.feature_id);
        found = true;
        return false;
    });
    return found ? name : nullptr;
}

int launcher_model_cycle_supersampling(LauncherModel* model) {
    if (!model) return 1;
    int32_t& factor = model->settings.supersampling;
    // Steps 1, 2, 3, 4 and back to 1. A value of 0 or less counts as 1 and therefore moves to 2.
    factor = factor <= 0 ? 2 : factor >= 4 ? 1 : factor + 1;
    return factor;
}

const char* launcher_model_get_supersampling_label(const LauncherModel* model) {
    static char label[16];
    const int factor = model ? model->settings.supersampling : 1;
    // Shows the range the cycle works in: values up to 1 read "1x" and those above 4 read "4x".
    std::snprintf(label, sizeof label, "%dx", factor > 1 ? std::min(factor, 4) : 1);
    return label;
}

int launcher_model_cycle_antialiasing(LauncherModel* model) {
    if (!model) return 0;
    model->settings.antialiasing = next_in_cycle(antialiasing_levels, model->settings.antialiasing, 0);
    return model->settings.antialiasing;
}

const char* launcher_model_get_antialiasing_label(const LauncherModel* model) {
    switch (model ? model->settings.antialiasing : 0) {
    case 0: return "Off";
    case 2: return "2x";
    case 4: return "4x";
    case 8: return "8x";
    // An unlisted level such as 3 shows as "On", and the next cycle step takes it to 0.
    default: return "On";
    }
}

int launcher_model_cycle_texture_filter(LauncherModel* model) {
    if (!model) return 0;
    int32_t& value = model->settings.texture_filter;
    if (texture_list(model)) {
        const int index = texture_index(model, value);
        // A value missing from the list restarts at the first entry. With the values 0, 2 and 5, 2
        // is followed by 5 and 5 by 0.
        value = model->texture_filter_values[index < 0 ? 0 : (index + 1) % model->texture_filter_count];
    } else {
        value = value ? 0 : 1;
    }
    return value;
}

const char* launcher_model_get_texture_filter_label(const LauncherModel* model) {
    if (!model) return "Nearest";
    if (texture_list(model)) {
        const int index = texture_index(model, model->settings.texture_filter);
        // An unlisted value is shown under the first entry's name, the entry that
        // normalize_texture_filter would also choose for it.
        const char* name = model->texture_filter_names[index < 0 ? 0 : index];
        return name ? name : "";
    }
    return model->settings.texture_filter ? "Bilinear" : "Nearest";
}

// Returns the value to use and leaves the model alone, so the caller has to store it.
int launcher_model_normalize_texture_filter(const LauncherModel* model, int value) {
    if (model && texture_list(model)) return texture_index(model, value) >= 0 ? value : model->texture_filter_values[0];
    return value ? 1 : 0;
}

int launcher_model_cycle_fmv_filter(LauncherModel* model) {
    if (!model) return 1;
    int32_t& filter = model->settings.fmv_filter;
    // Steps from 1 to 4 and back to 1; a value outside 1 to 3 goes to 1. The label function shows
    // 4, and any unlisted value, as "Bicubic".
    if (model->fmv_filter_offered) filter = filter >= 1 && filter <= 3 ? filter + 1 : 1;
    return filter;
}

const char* launcher_model_get_fmv_filter_label(const LauncherModel* model) {
    switch (model ? model->settings.fmv_filter : 4) {
    case 1: return "Nearest";
    case 2: return "Bilinear";
    case 3: return "Sharp";
    default: return "Bicubic";
    }
}

// Choosing a preset also switches the backend and selects renderer 1, with its id where the host
// gives one. An empty path just removes the preset and leaves the renderer as it was.
void launcher_model_set_shader_preset(LauncherModel* model, const char* path) {
    if (!model || !model->shader_presets_offered) return;
    LauncherSettings& s = model->settings;
    launcher_text_copy(s.shader_preset, sizeof s.shader_preset, path);
    if (!s.shader_preset[0]) return;
    s.video_backend = 2;
    s.renderer_index = 1;
    // The id list is read at position 1, so it must hold at least two entries.
    const bool second_id = has_renderer_ids(model) && model->renderer_name_count > 1;
    launcher_text_copy(s.renderer_id, sizeof s.renderer_id, second_id ? model->renderer_ids[1] : nullptr);
}

// Clears the path alone. The renderer that choosing the preset selected stays in use.
void launcher_model_clear_shader_preset(LauncherModel* model) {
    if (model && model->shader_presets_offered) model->settings.shader_preset[0] = '\0';
}

int launcher_model_cycle_screen_model(LauncherModel* model) {
    if (!model) return 0;
    // With the four built-in models, index 3 wraps to 0, and a stored 9 counts as the last one and
    // wraps too.
    model->settings.screen_model = next_list_index(model->settings.screen_model, screen_model_count(model));
    return model->settings.screen_model;
}

int launcher_model_get_screen_model_count(const LauncherModel* model) { return model ? screen_model_count(model) : 4; }

// Without a model it still answers from the built-in names, and an index out of range shows the
// nearest name.
const char* launcher_model_get_screen_model_label_at(const LauncherModel* model, int index) {
    const int count = model ? screen_model_count(model) : 4;
    const char* const* names = model ? screen_model_names(model) : builtin_screen_models;
    const char* name = names[std::clamp(index, 0, count - 1)];
    return name ? name : "";
}

void launcher_model_set_screen_model(LauncherModel* model, int index) {
    if (model && model->screen_model_offered)
        model->settings.screen_model = std::clamp(index, 0, screen_model_count(model) - 1);
}

const char* launcher_model_get_screen_model_label(const LauncherModel* model) {
    return launcher_model_get_screen_model_label_at(model, model ? model->settings.screen_model : 0);
}

void launcher_model_toggle_scanlines(LauncherModel* model) {
    if (!model || !model->scanlines_offered) return;
    flip(model->settings.scanlines);
    // A strength of 0 means it was never set, since the setter allows 1 to 100. Without this
    // default, scanlines could be switched on at no strength.
    if (model->settings.scanlines && model->settings.scanline_strength == 0) model->settings.scanline_strength = 50;
}

void launcher_model_set_scanline_strength(LauncherModel* model, int percent) {
    if (model && model->scanlines_offered) model->settings.scanline_strength = std::clamp(percent, 1, 100);
}

int launcher_model_get_scanline_strength(const LauncherModel* model) {
    const int strength = model ? model->settings.scanline_strength : 0;
    // Values outside 1 to 100 are read as 50, the same default that switching scanlines on would
    // store.
    return strength >= 1 && strength <= 100 ? strength : 50;
}

void launcher_model_toggle_frame_interpolation(LauncherModel* model) {
    if (model) flip(model->settings.frame_interpolation);
}

int launcher_model_cycle_presentation_target(LauncherModel* model) {
    if (!model) return 0;
    // An unlisted target goes to 90, the step after 0, and 240 returns to 0.
    model->settings.presentation_target = next_in_cycle(presentation_targets, model->settings.presentation_target, 90);
    return model->settings.presentation_target;
}

const char* launcher_model_get_presentation_target_label(const LauncherModel* model) {
    static char label[16];
    const int target = model ? model->settings.presentation_target : 0;
    // Zero is not a frame rate but stands for following the display, so it gets its own text.
    if (target == 0) return "Display refresh";
    std::snprintf(label, sizeof label, "%d fps", target);
    return label;
}

void launcher_model_toggle_hq_spu(LauncherModel* model) {
    if (model) flip(model->settings.hq_spu);
}

void launcher_model_toggle_skip_fmvs(LauncherModel* model) {
    if (model) flip(model->settings.skip_fmvs);
}

void launcher_model_toggle_spare(LauncherModel* model) {
    if (model) flip(model->settings.spare_toggle);
}

void launcher_model_toggle_rewind(LauncherModel* model) {
    if (model && model->rewind_offered) flip(model->settings.rewind_enabled);
}

// An unlisted value goes to 100. This fits the label, which shows such a value as 50, the entry
// before 100.
int launcher_model_cycle_rewind_buffer(LauncherModel* model) {
    if (!model) return rewind_buffers[0];
    if (model->rewind_offered)
        model->settings.rewind_buffer = next_in_cycle(rewind_buffers, model->settings.rewind_buffer, 100);
    return model->settings.rewind_buffer;
}

const char* launcher_model_get_rewind_buffer_label(const LauncherModel* model) {
    static char label[16];
    const int buffer = model ? model->settings.rewind_buffer : 0;
    std::snprintf(label, sizeof label, "%d", in_cycle(rewind_buffers, buffer) ? buffer : 50);
    return label;
}

int launcher_model_cycle_rewind_interval(LauncherModel* model) {
    if (!model) return 15;
    // An unlisted interval is shown as 15, so its next step is 30, the entry after 15.
    if (model->rewind_offered)
        model->settings.rewind_interval = next_in_cycle(rewind_intervals, model->settings.rewind_interval, 30);
    return model->settings.rewind_interval;
}

const char* launcher_model_get_rewind_interval_label(const LauncherModel* model) {
    static char label[16];
    const int interval = model ? model->settings.rewind_interval : 0;
    // Changes the text alone; the stored interval keeps its value until the next cycle step.
    std::snprintf(label, sizeof label, "%d", in_cycle(rewind_intervals, interval) ? interval : 15);
    return label;
}

void launcher_model_set_fullscreen(LauncherModel* model, int mode) {
    if (model) model->settings.fullscreen = std::clamp(mode, 0, 2);
}

int launcher_model_cycle_fullscreen(LauncherModel* model) {
    if (!model) return 0;
    int32_t& mode = model->settings.fullscreen;
    // A negative mode counts as Off and moves to Borderless, while 2 and above return to Off.
    mode = mode < 0 ? 1 : mode >= 2 ? 0 : mode + 1;
    return mode;
}

void launcher_model_toggle_fullscreen(LauncherModel* model) {
    // Switches between Off and Borderless. Coming from Exclusive it goes to Off, and the next
    // toggle gives Borderless.
    if (model) model->settings.fullscreen = model->settings.fullscreen == 0 ? 1 : 0;
}

const char* launcher_model_get_fullscreen_label(const LauncherModel* model) {
    return fullscreen_labels[std::clamp(model ? int(model->settings.fullscreen) : 0, 0, 2)];
}

int launcher_model_cycle_language(LauncherModel* model) {
    if (!model) return 0;
    // The modulo needs a count above 0; without languages the stored index is returned unchanged.
    if (model->language_count > 0)
        model->settings.language_index = (model->settings.language_index + 1) % model->language_count;
    return model->settings.language_index;
}

const char* launcher_model_get_language_label(const LauncherModel* model) {
    const char* entry = model ? list_entry(model->languages, model->language_count, model->settings.language_index)
                              : nullptr;
    return entry ? entry : "";
}

void launcher_model_step_deadzone(LauncherModel* model) {
    if (!model) return;
    // Whole-number division rounds down to a multiple of 5 before the step, so 12 becomes 10 and
    // then 15. From 50 the result is 55, which the next line turns into 0.
    int deadzone = std::clamp(int(model->settings.player_deadzone[0]), 0, 50) / 5 * 5 + 5;
    if (deadzone >= 51) deadzone = 0;
    // The step starts from the first player's value and is written to both, so any difference
    // between the two is lost.
    model->settings.player_deadzone[0] = model->settings.player_deadzone[1] = deadzone;
}

const char* launcher_model_get_deadzone_label(const LauncherModel* model) {
    static char label[16];
    std::snprintf(label, sizeof label, "%d%%", model ? std::clamp(int(model->settings.player_deadzone[0]), 0, 50) : 0);
    return label;
}

int launcher_model_has_default_settings(const LauncherModel* model) { return model && model->has_defaults; }

// Raises the question without changing a setting. Restoring or closing then clears the flag, and
// restoring doesn't test whether the question was asked.
void launcher_model_ask_restore_defaults(LauncherModel* model) {
    if (model && model->has_defaults) model->restore_defaults_confirm = 1;
}

void launcher_model_restore_defaults(LauncherModel* model) {
    if (!model || !model->has_defaults) return;
    LauncherSettings& s = model->settings;
    // Copies the whole structure, so the BIOS path, the shader preset and the renderer choice are
    // replaced along with the display options.
    s = model->defaults;
    // The host's defaults may hold any depth and interval config.ini
    // allows; only impossible values are replaced.
    if (s.rewind_buffer <= 0) s.rewind_buffer = rewind_buffers[0];
    if (s.rewind_interval <= 0) s.rewind_interval = 15;
    // Applies the same 0 to 4 range as the run-ahead setter, since the copied defaults did not
    // pass through it.
    s.run_ahead = std::clamp(s.run_ahead, 0, 4);
    model->restore_defaults_confirm = 0;
}

void launcher_model_close_restore_defaults(LauncherModel* model) {
    if (model) model->restore_defaults_confirm = 0;
}

// Lists every label an option can show by cycling a copy of the model until a label comes round
// again, starting from the current one. With fullscreen off it visits "Off", "Borderless" and
// "Exclusive". Returns the number of labels visited.
int launcher_model_visit_cycle_labels(const LauncherModel* model, LauncherCycleFunction cycle,
                                      LauncherLabelFunction label, LauncherLabelVisitor visit, void* user) {
    if (!model || !cycle || !label || !visit) return 0;
    // Static storage keeps the whole model off the stack, but the copy is shared between calls. A
    // visitor must not start another walk from inside its callback.
    static LauncherModel scratch;
    // A byte copy, so pointers inside it still lead to the host's lists and callbacks. The
    // settings are held by value, which lets cycling leave the real model unchanged.
    std::memcpy(&scratch, model, sizeof scratch);
    char seen[visit_limit][visit_label_size];
    int visited = 0;
    while (visited < visit_limit) {
        const char* text = label(&scratch);
        // The label is copied because many label functions reuse one static buffer, and the next
        // call would overwrite the text.
        launcher_text_copy(seen[visited], visit_label_size, text);
        visit(seen[visited], user, int(std::strlen(seen[visited])));
        ++visited;
        cycle(&scratch);
        char next[visit_label_size];
        launcher_text_copy(next, sizeof next, label(&scratch));
        bool repeated = false;
        // Compares with all earlier labels, not just the first. Antialiasing stored as 3 starts
        // with "On", which never returns; the walk ends when "Off" comes up a second time.
        for (int i = 0; i < visited && !repeated; ++i) repeated = std::strcmp(seen[i], next) == 0;
        if (repeated) break;
    }
    return visited;
}

// Brings a stored renderer choice in line with what the host offers now. Given ids, the stored id
// decides and the index follows from it. Given just names, an index in range is kept, and with
// neither the index becomes 0 or 1.
void launcher_model_resolve_renderer(LauncherModel* model) {
    if (!model || !model->renderer_choice_offered) return;
    LauncherSettings& s = model->settings;
    if (has_renderer_ids(model)) {
        int index = 0;
        // An empty id skips the search and an unknown one finds nothing; both end at index 0.
        for (int i = 0; s.renderer_id[0] && i < model->renderer_name_count; ++i) {
            if (model->renderer_ids[i] && std::strcmp(model->renderer_ids[i], s.renderer_id) == 0) {
                index = i;
                break;
            }
        }
        s.renderer_index = index;
        // Writes the id back so that a choice that fell back to entry 0 no longer carries the old
        // id.
        set_renderer_id(model, index);
    } else if (model->renderer_names && model->renderer_name_count > 0) {
        if (s.renderer_index >= 0 && s.renderer_index < model->renderer_name_count) return;
        s.renderer_index = 0;
        for (int i = 0; i < model->renderer_name_count; ++i) {
            // With an index out of range, the first name containing "OpenGL" is preferred, and the
            // first entry is used if there is none. The comparison is case-sensitive.
            if (model->renderer_names[i] && std::strstr(model->renderer_names[i], "OpenGL")) {
                s.renderer_index = i;
                break;
            }
        }
    } else {
        s.renderer_index = s.renderer_index ? 1 : 0;
    }
}

int launcher_model_get_renderer_count(const LauncherModel* model) {
    if (!model) return 2;
    // With ids the count may be 0, which means nothing to choose. Without any list it is 2, for
    // the built-in software and OpenGL pair.
    if (has_renderer_ids(model)) return std::max(0, int(model->renderer_name_count));
    return model->renderer_names && model->renderer_name_count > 0 ? model->renderer_name_count : 2;
}

int launcher_model_has_renderer_choice(const LauncherModel* model) {
    return model && model->renderer_choice_offered && (!has_renderer_ids(model) || model->renderer_name_count > 0);
}

const char* launcher_model_get_renderer_id(const LauncherModel* model) { return model ? model->settings.renderer_id : ""; }
const char* launcher_model_get_renderer_note(const LauncherModel* model) { return model ? model->renderer_note : nullptr; }

// Takes the label from the id list, the plain names, the profile's pair or the built-in pair, in
// that order. With host lists an index out of range gives an empty text; with the pairs, every
// index but 0 means the second entry.
const char* launcher_model_get_renderer_label_at(const LauncherModel* model, int index) {
    if (model && has_renderer_ids(model)) {
        if (index < 0 || index >= model->renderer_name_count) return "";
        const char* name = model->renderer_names ? model->renderer_names[index] : nullptr;
        // A renderer without a name is shown by its id, so the entry is not left blank.
        if (name && name[0]) return name;
        return model->renderer_ids[index] ? model->renderer_ids[index] : "";
    }
    if (model && model->renderer_names && model->renderer_name_count > 0) {
        if (index < 0 || index >= model->renderer_name_count) return "";
        return model->renderer_names[index] ? model->renderer_names[index] : "";
    }
    if (model && model->profile && model->profile->renderer_labels[0])
        return model->profile->renderer_labels[index == 0 ? 0 : 1];
    return index == 0 ? "Software" : "OpenGL";
}

const char* launcher_model_get_renderer_label(const LauncherModel* model) {
    int index = model ? model->settings.renderer_index : 0;
    // Clamps for a plain name list, so a stale index still shows a name. With ids the index goes
    // through as stored, and one out of range gives an empty label.
    if (model && !has_renderer_ids(model) && model->renderer_names && model->renderer_name_count > 0)
        index = std::clamp(index, 0, model->renderer_name_count - 1);
    return launcher_model_get_renderer_label_at(model, index);
}

void launcher_model_set_renderer(LauncherModel* model, int index) {
    if (!model || !model->renderer_choice_offered) return;
    LauncherSettings& s = model->settings;
    if (has_renderer_ids(model)) {
        if (model->renderer_name_count <= 0) return;
        // An index past the end selects the last renderer, and the id is then taken from the
        // corrected index.
        s.renderer_index = index < 0 ? 0 : std::min(index, model->renderer_name_count - 1);
        set_renderer_id(model, s.renderer_index);
        return;
    }
    if (index < 0)
        s.renderer_index = 0;
    else if (model->renderer_names && model->renderer_name_count > 0)
        s.renderer_index = std::min(index, model->renderer_name_count - 1);
    else
        s.renderer_index = index > 0 ? 1 : 0;
    // Without an id list an old id would have no meaning, so it is removed when the user makes a
    // choice by index.
    s.renderer_id[0] = '\0';
}

// Does nothing for an unknown id, so the current renderer stays selected.
void launcher_model_set_renderer_by_id(LauncherModel* model, const char* id) {
    if (!model || !model->renderer_choice_offered || !has_renderer_ids(model) || !id || !id[0]) return;
    for (int i = 0; i < model->renderer_name_count; ++i) {
        if (model->renderer_ids[i] && std::strcmp(model->renderer_ids[i], id) == 0) {
            model->settings.renderer_index = i;
            set_renderer_id(model, i);
            return;
        }
    }
}

int launcher_model_cycle_renderer(LauncherModel* model) {
    if (!model) return 0;
    LauncherSettings& s = model->settings;
    if (has_renderer_ids(model) && model->renderer_name_count > 0) {
        // A negative index counts as 0 and moves to 1, or to 0 when there is a single renderer.
        // The id follows the new index.
        s.renderer_index = (std::max(0, int(s.renderer_index)) + 1) % model->renderer_name_count;
        set_renderer_id(model, s.renderer_index);
    } else if (!has_renderer_ids(model) && model->renderer_names && model->renderer_name_count > 0) {
        s.renderer_index = (std::max(0, int(s.renderer_index)) + 1) % model->renderer_name_count;
    } else {
        // Reached without a list, or with an empty id list; the index then switches between 0 and
        // 1.
        s.renderer_index = s.renderer_index ? 0 : 1;
    }
    return s.renderer_index;
}

int launcher_model_render_thread_offered(const LauncherModel* model) {
    // The render thread goes with renderer index 1, the one that choosing a shader preset also
    // selects.
    return model && model->render_thread_offered && model->settings.renderer_index == 1;
}

int launcher_model_render_thread_on(const LauncherModel* model) {
    // The stored setting is kept while another renderer is selected. It merely reads as off until
    // index 1 is chosen again.
    return launcher_model_render_thread_offered(model) && model->settings.render_thread;
}

int launcher_model_has_internal_resolution(const LauncherModel* model) { return internal_resolution_usable(model); }

int launcher_model_get_internal_resolution_count(const LauncherModel* model) {
    return internal_resolution_usable(model) ? model->internal_resolution_count : 0;
}

const char* launcher_model_get_internal_resolution_label_at(const LauncherModel* model, int index) {
    if (!internal_resolution_usable(model) || index < 0 || index >= model->internal_resolution_count) return "";
    const char* name = model->internal_resolution_names[index];
    return name ? name : "";
}

// The setting holds a resolution value, so the position is searched for. Gives -1 when the option
// is not usable or the value is not in the list, and the label is then empty.
int launcher_model_get_internal_resolution_index(const LauncherModel* model) {
    if (!internal_resolution_usable(model)) return -1;
    for (int i = 0; i < model->internal_resolution_count; ++i)
        if (model->internal_resolution_values[i] == model->settings.internal_resolution) return i;
    return -1;
}

const char* launcher_model_get_internal_resolution_label(const LauncherModel* model) {
    return launcher_model_get_internal_resolution_label_at(model, launcher_model_get_internal_resolution_index(model));
}

void launcher_model_set_internal_resolution(LauncherModel* model, int index) {
    // Takes a list position but stores the value found there. A position outside the list changes
    // nothing.
    if (internal_resolution_usable(model) && index >= 0 && index < model->internal_resolution_count)
        model->settings.internal_resolution = model->internal_resolution_values[index];
}

const char* launcher_model_get_internal_resolution_note(const LauncherModel* model) {
    return internal_resolution_usable(model) ? model->internal_resolution_note : nullptr;
}

// Replaces a stored value that the list no longer contains with the first entry. The index is also
// -1 when the option isn't usable, so usability is tested first to keep from reading a missing
// list.
void launcher_model_normalize_internal_resolution(LauncherModel* model) {
    if (internal_resolution_usable(model) && launcher_model_get_internal_resolution_index(model) < 0)
        model->settings.internal_resolution = model->internal_resolution_values[0];
}
