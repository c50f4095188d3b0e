// The display, audio, rewind and general rows of the settings page: setters
// that clamp, togglers, cyclers through fixed lists (returning the new
// value) and label getters. Each checks the host's offer where the row has
// one; a null model does nothing, and label getters give their built-in
// first label. Getters that format a number return one static buffer per
// getter, valid until its next call.
#pragma once

#include "launcher/model/launcher_model.h"

void launcher_model_set_window_scale(LauncherModel* model, int scale);
// Cycling writes the new value into the model, so a caller that only wants to show the current
// choice should use the matching label getter, which takes a const model.
int launcher_model_cycle_window_scale(LauncherModel* model);
const char* launcher_model_get_scale_label(const LauncherModel* model);
void launcher_model_toggle_linear_filter(LauncherModel* model);
int launcher_model_cycle_scaling_filter(LauncherModel* model);
const char* launcher_model_get_scaling_filter_label(const LauncherModel* model);
void launcher_model_toggle_affine_smoothing(LauncherModel* model);
void launcher_model_toggle_frame_blending(LauncherModel* model);
void launcher_model_set_run_ahead(LauncherModel* model, int frames);
void launcher_model_toggle_widescreen_fixed(LauncherModel* model);
void launcher_model_toggle_adaptive_aspect(LauncherModel* model);
int launcher_model_cycle_widescreen_mode(LauncherModel* model);
const char* launcher_model_get_widescreen_mode_label(const LauncherModel* model);
int launcher_model_cycle_screen_layout(LauncherModel* model);
const char* launcher_model_get_screen_layout_label(const LauncherModel* model);
// Takes a signed step, so unlike the cyclers it can move either way. The extra parameter also
// means it does not fit LauncherCycleFunction and cannot be handed to
// launcher_model_visit_cycle_labels.
int launcher_model_adjust_cells(LauncherModel* model, int delta);
const char* launcher_model_get_cells_label(const LauncherModel* model);
// Takes the choice as an argument and the model as const, so a choice can be tested without first
// being selected.
int launcher_model_aspect_option_available(const LauncherModel* model, int choice);
int launcher_model_cycle_aspect_ratio(LauncherModel* model);
const char* launcher_model_get_aspect_ratio_label(const LauncherModel* model);
int launcher_model_cycle_sample_rate(LauncherModel* model);
const char* launcher_model_get_sample_rate_label(const LauncherModel* model);
// The step is relative and nothing is returned, so the caller has to read the resulting volume
// from the model.
void launcher_model_adjust_volume(LauncherModel* model, int delta);
int launcher_model_cycle_window_size(LauncherModel* model);
const char* launcher_model_get_window_size_label(const LauncherModel* model);
void launcher_model_set_vsync_mode(LauncherModel* model, int mode);
int launcher_model_cycle_vsync_mode(LauncherModel* model);
const char* launcher_model_get_vsync_mode_label(const LauncherModel* model);
void launcher_model_toggle_vsync(LauncherModel* model);
const char* launcher_model_find_vsync_off_mod(const LauncherModel* model);
int launcher_model_cycle_supersampling(LauncherModel* model);
const char* launcher_model_get_supersampling_label(const LauncherModel* model);
int launcher_model_cycle_antialiasing(LauncherModel* model);
const char* launcher_model_get_antialiasing_label(const LauncherModel* model);
int launcher_model_cycle_texture_filter(LauncherModel* model);
const char* launcher_model_get_texture_filter_label(const LauncherModel* model);
// The model is const here, so the result is only returned. The caller must store it for the
// normalized value to take effect.
int launcher_model_normalize_texture_filter(const LauncherModel* model, int value);
int launcher_model_cycle_fmv_filter(LauncherModel* model);
const char* launcher_model_get_fmv_filter_label(const LauncherModel* model);
void launcher_model_set_shader_preset(LauncherModel* model, const char* path);
void launcher_model_clear_shader_preset(LauncherModel* model);
int launcher_model_cycle_screen_model(LauncherModel* model);
// Gives the bound for loops over launcher_model_get_screen_model_label_at. The index used there is
// the same kind that launcher_model_set_screen_model takes.
int launcher_model_get_screen_model_count(const LauncherModel* model);
const char* launcher_model_get_screen_model_label_at(const LauncherModel* model, int index);
void launcher_model_set_screen_model(LauncherModel* model, int index);
const char* launcher_model_get_screen_model_label(const LauncherModel* model);
void launcher_model_toggle_scanlines(LauncherModel* model);
void launcher_model_set_scanline_strength(LauncherModel* model, int percent);
int launcher_model_get_scanline_strength(const LauncherModel* model);
void launcher_model_toggle_frame_interpolation(LauncherModel* model);
int launcher_model_cycle_presentation_target(LauncherModel* model);
const char* launcher_model_get_presentation_target_label(const LauncherModel* model);
void launcher_model_toggle_hq_spu(LauncherModel* model);
void launcher_model_toggle_skip_fmvs(LauncherModel* model);
void launcher_model_toggle_spare(LauncherModel* model);
void launcher_model_toggle_rewind(LauncherModel* model);
int launcher_model_cycle_rewind_buffer(LauncherModel* model);
const char* launcher_model_get_rewind_buffer_label(const LauncherModel* model);
int launcher_model_cycle_rewind_interval(LauncherModel* model);
const char* launcher_model_get_rewind_interval_label(const LauncherModel* model);
void launcher_model_set_fullscreen(LauncherModel* model, int mode);
int launcher_model_cycle_fullscreen(LauncherModel* model);
void launcher_model_toggle_fullscreen(LauncherModel* model);
const char* launcher_model_get_fullscreen_label(const LauncherModel* model);
int launcher_model_cycle_language(LauncherModel* model);
const char* launcher_model_get_language_label(const LauncherModel* model);
// Returns nothing, unlike the cyclers, so it does not match LauncherCycleFunction. The new setting
// is read back through launcher_model_get_deadzone_label.
void launcher_model_step_deadzone(LauncherModel* model);
const char* launcher_model_get_deadzone_label(const LauncherModel* model);
int launcher_model_has_default_settings(const LauncherModel* model);
void launcher_model_ask_restore_defaults(LauncherModel* model);
void launcher_model_restore_defaults(LauncherModel* model);
void launcher_model_close_restore_defaults(LauncherModel* model);

// Lists every value of a cycling row without touching the model: a scratch
// copy is cycled and each label visited until one repeats (64 at most).
// Returns the number visited. Calls must not overlap (one scratch copy).
using LauncherCycleFunction = int (*)(LauncherModel* model);
using LauncherLabelFunction = const char* (*)(const LauncherModel* model);
using LauncherLabelVisitor = void (*)(const char* label, void* user, int length);
// Pass the cycler and label getter of the same row, because the walk ends on a repeated label: a
// row with labels A, B and C gives three visits and returns 3. With a getter from another row the
// label would not follow the cycling, and two values sharing one label end the walk early. The
// visitor must copy any text it keeps, since a getter that formats numbers overwrites its buffer
// on the next step. It must not start another walk either, as that would reuse the scratch copy
// still being cycled.
int launcher_model_visit_cycle_labels(const LauncherModel* model, LauncherCycleFunction cycle,
                                      LauncherLabelFunction label, LauncherLabelVisitor visit, void* user);

// Renderer choice: names and stable ids from the host.
void launcher_model_resolve_renderer(LauncherModel* model);
// Bounds the index taken by launcher_model_get_renderer_label_at and launcher_model_set_renderer.
int launcher_model_get_renderer_count(const LauncherModel* model);
int launcher_model_has_renderer_choice(const LauncherModel* model);
// Use this rather than an index for anything that outlives the host's current list. If a renderer
// moves from index 1 to index 0, its id still names it, while a saved 1 would point at a different
// entry.
const char* launcher_model_get_renderer_id(const LauncherModel* model);
const char* launcher_model_get_renderer_note(const LauncherModel* model);
const char* launcher_model_get_renderer_label_at(const LauncherModel* model, int index);
const char* launcher_model_get_renderer_label(const LauncherModel* model);
void launcher_model_set_renderer(LauncherModel* model, int index);
// Counterpart of launcher_model_get_renderer_id: selects by stable id, so the caller need not know
// the position in the host's list.
void launcher_model_set_renderer_by_id(LauncherModel* model, const char* id);
int launcher_model_cycle_renderer(LauncherModel* model);
int launcher_model_render_thread_offered(const LauncherModel* model);
// Separate from launcher_model_render_thread_offered: one call tells whether the host has the
// option, the other its state, so a row needs both to decide whether to appear and what to show.
int launcher_model_render_thread_on(const LauncherModel* model);

// Internal resolution: names, values and a count from the host.
int launcher_model_has_internal_resolution(const LauncherModel* model);
int launcher_model_get_internal_resolution_count(const LauncherModel* model);
const char* launcher_model_get_internal_resolution_label_at(const LauncherModel* model, int index);
// Returns a position in the host's list, not the resolution value stored for that entry. The two
// can differ because the host supplies its own values.
int launcher_model_get_internal_resolution_index(const LauncherModel* model);
const char* launcher_model_get_internal_resolution_label(const LauncherModel* model);
// Expects a list position, as returned by launcher_model_get_internal_resolution_index, and not
// one of the host's values.
void launcher_model_set_internal_resolution(LauncherModel* model, int index);
const char* launcher_model_get_internal_resolution_note(const LauncherModel* model);
// Takes a writable model and returns nothing, so any correction lands in the model itself, unlike
// launcher_model_normalize_texture_filter, which hands its result back.
void launcher_model_normalize_internal_resolution(LauncherModel* model);
