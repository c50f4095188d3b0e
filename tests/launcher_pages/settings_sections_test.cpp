/*
 * Drives the display and audio sections as a player would and checks both the rendered text and
 * the model's settings record. PageHost::nes() supplies the starting values, such as volume 80 and
 * window scale 3. Tests follow one rhythm: draw, queue a click by item id, draw again so that the
 * click takes effect, then read the record. Ids come from the child window ("disp" or "audio")
 * plus the path inside it, so renaming a label or window in the pages breaks the lookup.
 */
#include <gtest/gtest.h>

#include <vector>

#include "launcher/pages/audio_section.h"
#include "launcher/pages/display_section.h"
#include "launcher/pages/settings_rows.h"
#include "shell_stand_in.h"
#include "page_frame.h"
#include "page_host.h"

namespace {

const LauncherTheme& nes_theme() { return pui_current_theme(); }

// The labels in the order they appear in the rendered text.
std::vector<std::string> in_order(const std::string& text, const std::vector<std::string>& labels) {
    // Pairs each label with the offset of its first occurrence; sorting the pairs then gives the
    // order on screen. Labels not found are dropped, so comparing with the full list catches a
    // missing row as well as a misplaced one.
    std::vector<std::pair<size_t, std::string>> found;
    for (const std::string& label : labels) {
        const size_t at = text.find(label);
        if (at != std::string::npos) found.push_back({at, label});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> order;
    for (const auto& [at, label] : found) order.push_back(label);
    return order;
}

}  // namespace

TEST(DisplaySection, ThisProgramsHostShowsItsNineRowsAndNothingElse) {
    PageHost host("display_rows");
    host.nes();
    PageFrame frame;
    const std::string text = frame.run([&] { draw_video_section(host.model.get(), nes_theme()); });
    EXPECT_EQ(in_order(text, {"DISPLAY", "Window scale", "Integer scaling", "Fullscreen", "Linear filtering", "VSync",
                              "Rewind buffer", "Rewind interval"}),
              (std::vector<std::string>{"DISPLAY", "Window scale", "Integer scaling", "Fullscreen", "Linear filtering",
                                        "VSync", "Rewind buffer", "Rewind interval"}));
    // These rows belong to features nes() does not offer; the label is printed on failure to tell
    // which one slipped in.
    for (const char* absent : {"Render thread", "Aspect ratio", "Shader", "HD texture", "Run-ahead", "Renderer",
                               "Window size", "Frame blending", "Scanlines"})
        EXPECT_FALSE(shows(text, absent)) << absent;
    EXPECT_TRUE(shows(text, "3x"));           // the window scale's preview
    EXPECT_TRUE(shows(text, "Borderless") || shows(text, "Off"));

    // The VSync combo lists Off, On and Adaptive (no VRR on this host).
    frame.click(frame.item({"disp"}, {"##vsync_mode"}));
    // This frame takes the click and opens the combo; the list's text is read from the following
    // one.
    frame.run([&] { draw_video_section(host.model.get(), nes_theme()); });
    const std::string open = frame.run([&] { draw_video_section(host.model.get(), nes_theme()); });
    // Matching the three names as consecutive lines also proves that no other entry stands between
    // them.
    EXPECT_TRUE(shows(open, "Off\nOn\nAdaptive")) << open;
    EXPECT_FALSE(shows(open, "VRR"));
}

TEST(DisplaySection, ClicksChangeTheSettingsRecord) {
    PageHost host("display_clicks");
    host.nes();
    LauncherModel* model = host.model.get();
    PageFrame frame;
    auto draw = [&] { draw_video_section(model, nes_theme()); };
    frame.run(draw);

    // nes() never sets rewind_interval, so the 15 checked below was filled in by the build or the
    // first frame.
    const int interval_before = model->settings.rewind_interval;
    // The item's id is the shown value inside the row's own id scope; pressing it moves the record
    // from 15 to 30.
    frame.click(frame.item({"disp"}, {"Rewind interval", "15"}));
    frame.run(draw);
    EXPECT_EQ(interval_before, 15);
    EXPECT_EQ(model->settings.rewind_interval, 30);

    frame.click(frame.item({"disp"}, {"##intscale"}));
    frame.run(draw);
    EXPECT_EQ(model->settings.integer_scaling, 1);

    // With rewind switched off its two rows stay (disabled).
    frame.click(frame.item({"disp"}, {"##rewind_enabled"}));
    // The click turns off the 1 that nes() set, and the same frame must still render both
    // dependent rows.
    const std::string off = frame.run(draw);
    EXPECT_EQ(model->settings.rewind_enabled, 0);
    EXPECT_TRUE(shows(off, "Rewind buffer"));
    EXPECT_TRUE(shows(off, "Rewind interval"));

    frame.click(frame.item({"disp"}, {"##vsync_mode"}));
    frame.run(draw);
    // An open combo's list is a top-level window of its own, so it is reached by window name and
    // not through "disp".
    frame.click(frame.item_in("##Combo_00", {"Adaptive"}));
    frame.run(draw);
    // The stored value is not the position in the list: Adaptive is the third entry but is saved
    // as 3, not 2.
    EXPECT_EQ(model->settings.vsync_mode, 3);
}

TEST(DisplaySection, WindowScaleIsMendedWheneverTheSectionShowsIt) {
    PageHost host("display_scale");
    host.settings.window_scale = 0;
    host.nes();
    // nes() asks for a scale of 3, so the out-of-range 0 is put straight into the model's record
    // after the build.
    host.model->settings.window_scale = 0;
    PageFrame frame;
    const std::string text = frame.run([&] { draw_video_section(host.model.get(), nes_theme()); });
    EXPECT_TRUE(shows(text, "1x"));
    // Drawing itself writes the repair back: 0 becomes 1 here and 7 becomes 6 below, so the range
    // is 1 to 6.
    EXPECT_EQ(host.model->settings.window_scale, 1);
    host.model->settings.window_scale = 7;
    frame.run([&] { draw_video_section(host.model.get(), nes_theme()); });
    EXPECT_EQ(host.model->settings.window_scale, 6);
}

TEST(AudioSection, ThisProgramsHostShowsOnlyTheVolume) {
    PageHost host("audio_rows");
    host.nes();
    LauncherModel* model = host.model.get();
    PageFrame frame;
    auto draw = [&] { draw_audio_section(model, nes_theme()); };
    const std::string text = frame.run(draw);
    EXPECT_TRUE(shows(text, "AUDIO"));
    EXPECT_TRUE(shows(text, "Volume"));
    EXPECT_TRUE(shows(text, "80%"));
    for (const char* absent : {"Sample rate", "Output device", "MSU-1", "LOCALIZATION", "Audio Buffer"})
        EXPECT_FALSE(shows(text, absent)) << absent;

    // Ids depend on names and not on the frame, so one lookup serves all the clicks below.
    const ImGuiID plus = frame.item({"audio"}, {"vol", "+"});
    const ImGuiID minus = frame.item({"audio"}, {"vol", "-"});
    frame.click(minus);
    frame.run(draw);
    // One press takes 5 off the starting 80.
    EXPECT_EQ(model->settings.volume, 75);
    // From 75, steps of 5 reach 100 at the fifth press, so the sixth already tests the upper
    // limit.
    for (int i = 0; i < 6; ++i) {
        frame.click(plus);
        frame.run(draw);
    }
    EXPECT_EQ(model->settings.volume, 100);
    // One more press at the limit must change neither the label nor the record.
    frame.click(plus);
    EXPECT_TRUE(shows(frame.run(draw), "100%"));
    EXPECT_EQ(model->settings.volume, 100);
}
