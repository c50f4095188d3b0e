/*
 * Checks the launcher's display, sound and rewind settings through the calls that the menu rows
 * use. A cycler moves a stored value to its next choice and returns it, and a label getter turns
 * the stored value into text. Both must cope with values that are not among the choices, since
 * settings can hold such numbers. What the host offers in the launch descriptor decides whether
 * some rows react at all, so the tests set those flags before launcher_model_init. The last tests
 * cover restoring defaults and keeping the renderer's index and id in step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/model/display_settings.h"
#include "launcher_test_support.h"

namespace {

// Turns on the offers that the tables below need. Without them, rows such as vsync and the rewind
// interval would stay where they are and the cycle checks would fail.
std::unique_ptr<LauncherModel> offered_model() {
    LaunchDescriptor d = {};
    d.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    d.rewind_offered = 1;
    d.vsync_offered = 1;
    d.fmv_filter_offered = 1;
    d.presentation_target_offered = 1;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, nullptr);
    return model;
}

// One cycling row: its field, its cycler and its label getter.
struct CycleCase {
    const char* name;
    // A pointer to a member, so one loop can set and read a different field for each case.
    int32_t LauncherSettings::*field;
    int (*cycle)(LauncherModel*);
    const char* (*label)(const LauncherModel*);
    std::vector<std::pair<int, int>> steps;  // value before -> value after
    std::vector<std::pair<int, const char*>> labels;
};

// Shared by collect and the test, because collect adds to it without using its context argument.
// It only grows, so it has to be cleared before a visit.
std::vector<std::string> visited_labels;
void collect(const char* label, void*, int) { visited_labels.push_back(label); }

}  // namespace

TEST(DisplaySettings, CyclesAndLabels) {
    LauncherSandbox sandbox;
    // An unlisted value is treated as a listed one and then stepped. A rewind buffer of 75 is
    // shown as "50" and moves to 100; supersampling 7 is shown as "4x" and wraps to 1. A rewind
    // interval of 12 keeps its own label, while 16 is shown as "15".
    const CycleCase cases[] = {
        {"sample rate", &LauncherSettings::sample_rate, launcher_model_cycle_sample_rate,
         launcher_model_get_sample_rate_label, {{32000, 44100}, {48000, 32040}, {32040, 32000}, {11025, 32000}},
         {{44100, "44100 Hz"}}},
        {"vsync", &LauncherSettings::vsync_mode, launcher_model_cycle_vsync_mode, launcher_model_get_vsync_mode_label,
         {{1, 2}, {3, 1}, {4, 2}, {0, 2}}, {{2, "Off"}, {3, "Adaptive"}, {4, "VRR"}, {9, "On"}}},
        {"rewind interval", &LauncherSettings::rewind_interval, launcher_model_cycle_rewind_interval,
         launcher_model_get_rewind_interval_label, {{30, 1}, {7, 30}, {15, 30}}, {{16, "15"}, {12, "12"}, {30, "30"}}},
        {"rewind buffer", &LauncherSettings::rewind_buffer, launcher_model_cycle_rewind_buffer,
         launcher_model_get_rewind_buffer_label, {{50, 100}, {200, 50}, {75, 100}}, {{75, "50"}, {150, "150"}}},
        {"presentation target", &LauncherSettings::presentation_target, launcher_model_cycle_presentation_target,
         launcher_model_get_presentation_target_label, {{0, 90}, {240, 0}, {100, 90}},
         {{0, "Display refresh"}, {144, "144 fps"}}},
        {"window size", &LauncherSettings::window_width, launcher_model_cycle_window_size,
         launcher_model_get_window_size_label, {{1000, 1280}, {1920, 960}}, {{0, "960 \xC3\x97 720"}}},
        {"supersampling", &LauncherSettings::supersampling, launcher_model_cycle_supersampling,
         launcher_model_get_supersampling_label, {{4, 1}, {0, 2}, {7, 1}}, {{7, "4x"}, {0, "1x"}}},
        {"antialiasing", &LauncherSettings::antialiasing, launcher_model_cycle_antialiasing,
         launcher_model_get_antialiasing_label, {{0, 2}, {8, 0}, {3, 0}}, {{3, "On"}, {0, "Off"}}},
        {"fmv filter", &LauncherSettings::fmv_filter, launcher_model_cycle_fmv_filter,
         launcher_model_get_fmv_filter_label, {{4, 1}, {9, 1}, {2, 3}}, {{9, "Bicubic"}, {3, "Sharp"}}},
        {"fullscreen", &LauncherSettings::fullscreen, launcher_model_cycle_fullscreen,
         launcher_model_get_fullscreen_label, {{-1, 1}, {2, 0}, {5, 0}}, {{7, "Exclusive"}, {-2, "Off"}}},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = offered_model();
        for (const auto& [before, after] : c.steps) {
            // The field is set anew for each pair, so the steps do not build on one another and
            // may stand in any order.
            model->settings.*c.field = before;
            EXPECT_EQ(c.cycle(model.get()), after) << "from " << before;
            // The returned value and the stored one must agree, as a caller may use either.
            EXPECT_EQ(model->settings.*c.field, after);
        }
        for (const auto& [value, text] : c.labels) {
            model->settings.*c.field = value;
            EXPECT_STREQ(c.label(model.get()), text) << "for " << value;
        }
    }
}

TEST(DisplaySettings, WindowSizeLabelFollowsTheAspect) {
    LauncherSandbox sandbox;
    auto model = offered_model();
    // Width 0 stands for the smallest choice, 960. Aspect 1 gives 960 * 9 / 16 = 540.
    model->settings.window_width = 0;
    model->settings.aspect_index = 1;
    EXPECT_STREQ(launcher_model_get_window_size_label(model.get()), "960 \xC3\x97 540");
    model->settings.window_width = 1920;
    // Aspect 2 gives 1920 * 9 / 21 = 822.86, and the fraction is cut off, not rounded.
    model->settings.aspect_index = 2;
    EXPECT_STREQ(launcher_model_get_window_size_label(model.get()), "1920 \xC3\x97 822");
}

TEST(DisplaySettings, RowsTheHostDoesNotOfferStayPut) {
    LauncherSandbox sandbox;
    auto model = std::make_unique<LauncherModel>();
    // With no descriptor at all, none of these rows is offered.
    launcher_model_init(model.get(), nullptr, nullptr, nullptr);
    // Starts from On, so that a toggle that took effect would show as another value.
    model->settings.vsync_mode = 1;
    launcher_model_toggle_vsync(model.get());
    launcher_model_cycle_rewind_interval(model.get());
    launcher_model_toggle_rewind(model.get());
    launcher_model_set_scanline_strength(model.get(), 80);
    EXPECT_EQ(model->settings.vsync_mode, 1);
    // These are the values the model started with: the cycler, the toggle and the setter returned
    // without storing anything.
    EXPECT_EQ(model->settings.rewind_interval, 15);
    EXPECT_EQ(model->settings.rewind_enabled, 0);
    EXPECT_EQ(model->settings.scanline_strength, 0);
}

TEST(DisplaySettings, NullModelGivesTheFirstLabels) {
    // Calls that change a setting must simply return when there is no model, and the getters below
    // must still give printable text and not a null pointer.
    launcher_model_toggle_vsync(nullptr);
    launcher_model_set_window_scale(nullptr, 3);
    EXPECT_STREQ(launcher_model_get_scaling_filter_label(nullptr), "Nearest");
    EXPECT_STREQ(launcher_model_get_widescreen_mode_label(nullptr), "Native");
    EXPECT_STREQ(launcher_model_get_vsync_mode_label(nullptr), "On");
    EXPECT_STREQ(launcher_model_get_fmv_filter_label(nullptr), "Bicubic");
    EXPECT_STREQ(launcher_model_get_language_label(nullptr), "");
}

TEST(DisplaySettings, VisitCycleLabelsListsARowOnce) {
    LauncherSandbox sandbox;
    auto model = offered_model();
    model->settings.presentation_target = 0;
    visited_labels.clear();
    // The visit makes one full round, 0, 90, 120, 144, 165 and 240, and stops before the first
    // label would repeat. It returns the number of labels passed to collect.
    EXPECT_EQ(launcher_model_visit_cycle_labels(model.get(), launcher_model_cycle_presentation_target,
                                                launcher_model_get_presentation_target_label, collect, nullptr),
              6);
    EXPECT_EQ(visited_labels, (std::vector<std::string>{"Display refresh", "90 fps", "120 fps", "144 fps", "165 fps",
                                                        "240 fps"}));
    EXPECT_EQ(model->settings.presentation_target, 0);  // the real model is untouched
}

TEST(DisplaySettings, AspectMaskAndRestoreDefaults) {
    LauncherSandbox sandbox;
    LauncherSettings defaults = {};
    // Three values that the menu does not offer, to show that restoring treats them differently:
    // the buffer is kept, the interval falls back and run-ahead is limited.
    defaults.rewind_buffer = 75;
    defaults.rewind_interval = 0;
    defaults.run_ahead = 9;
    LaunchDescriptor d = {};
    d.system_name = "SUPER NINTENDO";
    // Mask 4 is bit 2, so aspect 2 is allowed and aspect 1 is skipped. Aspect 0 can still be
    // reached although its bit is not set.
    d.aspect_mask = 4;
    d.defaults = &defaults;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, nullptr);
    EXPECT_EQ(launcher_model_cycle_aspect_ratio(model.get()), 2);
    EXPECT_EQ(launcher_model_cycle_aspect_ratio(model.get()), 0);
    // Asking just raises the confirm flag. The settings change with the second call, which also
    // lowers the flag again.
    launcher_model_ask_restore_defaults(model.get());
    EXPECT_TRUE(model->restore_defaults_confirm);
    launcher_model_restore_defaults(model.get());
    EXPECT_EQ(model->settings.rewind_buffer, 75);  // a depth config.ini allows is kept
    // 0 is not a usable interval and becomes 15; a run-ahead of 9 is cut to 4.
    EXPECT_EQ(model->settings.rewind_interval, 15);
    EXPECT_EQ(model->settings.run_ahead, 4);
    EXPECT_FALSE(model->restore_defaults_confirm);
}

TEST(DisplaySettings, RendererChoiceWithIds) {
    LauncherSandbox sandbox;
    // The empty name makes the label fall back to the id at the same place, so entry 1 is shown as
    // "gl".
    static const char* const names[] = {"Vulkan", "", "Software"};
    static const char* const ids[] = {"vk", "gl", "sw"};
    LaunchDescriptor d = {};
    d.system_name = "PLAYSTATION";
    d.renderer_choice_offered = 1;
    d.renderer_names = names;
    d.renderer_ids = ids;
    d.renderer_name_count = 3;
    d.shader_presets_offered = 1;
    LauncherSettings s = {};
    // The id decides over the index: the settings carry index 0, yet "sw" puts the model on index
    // 2.
    std::snprintf(s.renderer_id, sizeof s.renderer_id, "sw");
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), &s, &d, nullptr);
    EXPECT_EQ(model->settings.renderer_index, 2);
    EXPECT_STREQ(launcher_model_get_renderer_label_at(model.get(), 1), "gl");
    // From the last of three entries the cycle wraps to 0, and the stored id has to follow.
    EXPECT_EQ(launcher_model_cycle_renderer(model.get()), 0);
    EXPECT_STREQ(model->settings.renderer_id, "vk");
    // Choosing a preset also moves the renderer to "gl", whatever was selected before.
    launcher_model_set_shader_preset(model.get(), "crt.slangp");
    EXPECT_EQ(model->settings.video_backend, 2);
    EXPECT_STREQ(model->settings.renderer_id, "gl");
    launcher_model_set_renderer_by_id(model.get(), "sw");
    EXPECT_EQ(model->settings.renderer_index, 2);
}
