/*
 * Checks how a mod option's text value is turned into widgets and back into text, for key
 * bindings, numbers and switches. Most tests draw a frame, queue a click by item ID, draw again
 * and then look at the value buffer, the changed flag or the calls the fake provider recorded. The
 * binding tests also share the state behind mod_binding_capture(), so a capture should be over
 * when a test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_mods.h"
#include "launcher/pages/mod_options.h"
#include "launcher/pages/settings_rows.h"
#include "page_frame.h"
#include "page_host.h"

// A split gives three slots, filling up with none and dropping a fourth part. Joining drops none
// at the end but keeps it in front of a used slot, since the position in the text is what tells
// the slots apart.
TEST(ModBindings, SlotsSplitJoinAndRead) {
    EXPECT_EQ(mod_binding_split("key:4,none,mouse:3"), (std::vector<std::string>{"key:4", "none", "mouse:3"}));
    EXPECT_EQ(mod_binding_split("key:4,key:5,key:6,key:7"), (std::vector<std::string>{"key:4", "key:5", "key:6"}));
    EXPECT_EQ(mod_binding_split(""), (std::vector<std::string>{"none", "none", "none"}));
    EXPECT_EQ(mod_binding_join({"none", "none", "mouse:3"}), "none,none,mouse:3");
    EXPECT_EQ(mod_binding_join({"key:4", "none", "none"}), "key:4");
    EXPECT_EQ(mod_binding_join({"key:4", "wheel:up", "none"}), "key:4,wheel:up");
    // A slot that does not read as a known input is shown as it was written, such as mouse:6 or
    // key:4x, so an unknown binding stays visible.
    const std::pair<const char*, const char*> labels[] = {
        {"key:4", "A"},          {"none", "Add..."},        {"", "Add..."},           {"mouse:3", "Right mouse"},
        {"mouse:1", "Left mouse"}, {"mouse:5", "Mouse X2"}, {"mouse:6", "mouse:6"},   {"key:0", "key:0"},
        {"key:4x", "key:4x"},    {"wheel:up", "Wheel up"},  {"wheel:down", "Wheel down"}, {"pad:1", "pad:1"},
    };
    for (const auto& [slot, label] : labels) EXPECT_EQ(mod_binding_slot_text(slot), label) << slot;
}

TEST(ModBindings, ACaptureFillsTheSlotItWasStartedOn) {
    PlinthLauncherCModOption option = fake_option("keys", "Look keys", 4, "key:4,none,mouse:3");
    std::snprintf(option.default_value, sizeof option.default_value, "%s", "key:7");
    PageFrame frame;
    char value[128];
    std::snprintf(value, sizeof value, "%s", option.value);
    bool changed = false;
    auto draw = [&] { return frame.run([&] { changed = draw_binding_button(option, value); }); };
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "Look keys [ A ] [ Add... ] [ Right mouse ]")) << text;

    // The ID is made of the slot number and the button's label, so 1 picks the middle slot. The
    // first draw() carries out the click and starts the capture; the second shows Press... in that
    // slot.
    frame.click(frame.item({}, {1, "Add..."}));  // the empty middle slot
    draw();
    EXPECT_TRUE(shows(draw(), "[ A ] [ Press... ] [ Right mouse ]"));
    // Plays the part of the input that ends a capture. The next frame writes it into slot 1,
    // leaves the neighbours alone and sets widget_id back to 0.
    mod_binding_capture().captured_text = "wheel:down";
    draw();
    EXPECT_TRUE(changed);
    EXPECT_STREQ(value, "key:4,wheel:down,mouse:3");
    EXPECT_EQ(mod_binding_capture().widget_id, 0u);

    // Reset puts the default text in place of the whole value, so the other two slots are emptied
    // as well.
    frame.click(frame.item({}, {"Reset"}));
    draw();
    EXPECT_TRUE(changed);
    EXPECT_STREQ(value, "key:7");
}

TEST(ModBindings, ACaptureWhoseWidgetStopsDrawingIsDropped) {
    PlinthLauncherCModOption option = fake_option("keys", "Keys", 4, "none");
    PageFrame frame;
    char value[128] = "none";
    frame.run([&] { draw_binding_button(option, value); });
    frame.click(frame.item({}, {0, "Add..."}));
    frame.run([&] { draw_binding_button(option, value); });
    ASSERT_NE(mod_binding_capture().widget_id, 0u);
    // Two frames pass without the button, as when the player leaves the page. Input that arrives
    // later must not land in a slot nobody is watching, so value stays none.
    frame.run([] {});
    frame.run([] {});
    mod_binding_capture().captured_text = "key:9";
    frame.run([&] { draw_binding_button(option, value); });
    EXPECT_STREQ(value, "none");
    EXPECT_EQ(mod_binding_capture().widget_id, 0u);
}

// The row reports a commit in the frame after the one that carries out the click, when the button
// is let go; that gives false, false, true.
TEST(NumericOptionRow, StepButtonsCommitOntoTheGridOnceLetGo) {
    PlinthLauncherCModOption option = fake_option("n", "Amount", 2, "17");
    option.minimum = 0;
    option.maximum = 100;
    option.step = 5;
    PageFrame frame;
    char value[128] = "";
    std::vector<bool> commits;
    auto draw = [&] { frame.run([&] { commits.push_back(draw_numeric_option(option, value, false)); }); };
    draw();
    frame.click(frame.item({}, {"##integer", "+"}));
    draw();
    draw();
    EXPECT_EQ(commits, (std::vector<bool>{false, false, true}));
    EXPECT_STREQ(value, "20");  // 17 + 5, down onto the grid from 0

    // abc reads as the minimum 0, and one step down gives -5, which is clamped back to 0.
    std::snprintf(option.value, sizeof option.value, "%s", "abc");  // unreadable: the minimum
    commits.clear();
    draw();
    frame.click(frame.item({}, {"##integer", "-"}));
    draw();
    draw();
    EXPECT_EQ(commits.back(), true);
    EXPECT_STREQ(value, "0");
}

// 73 shares a slider position with 70, yet drawing alone must show 73 and report no change.
TEST(NumericOptionRow, TheAudioBufferFormResetsToSeventy) {
    PlinthLauncherCModOption option = fake_option("target_ms", "Buffer", 2, "73");
    option.minimum = 20;
    option.maximum = 180;
    option.step = 5;
    PageFrame frame;
    char value[128] = "";
    bool changed = false;
    auto draw = [&] { return frame.run([&] { changed = draw_numeric_option(option, value, true); }); };
    EXPECT_TRUE(shows(draw(), "73 ms - More reserve"));
    EXPECT_FALSE(changed);
    frame.click(frame.item({}, {"##audio_buffer", "Reset to Defaults"}));
    draw();
    EXPECT_TRUE(changed);
    EXPECT_STREQ(value, "70");
}

TEST(ModOptionRows, EachKindDrawsAndSendsItsValue) {
    PageHost host("mod_options");
    host.nes();
    FakeMods mods;
    host.model->mod_provider = &mods.table;
    FakeFeature& f = mods.feature("pkg", "feat", "Feature", "");
    f.options = {fake_option("sw", "Switch", 0, "TRUE"), fake_option("txt", "Folder", 3, "/data"),
                 fake_option("locked", "Locked", 0, "false")};
    // A locked option is still drawn, but clicking it must send nothing, so option_calls ends up
    // with the one entry for sw.
    f.options[2].locked = 1;
    const ModFeatureRecord feature = f.record;
    PageFrame frame;
    auto draw = [&] {
        return frame.run([&] {
            for (const PlinthLauncherCModOption& option : mods.features[0].options)
                draw_mod_option(host.model.get(), &feature, option);
        });
    };
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "[ ] Switch")) << text;  // only exactly "true" is on
    EXPECT_TRUE(shows(text, "Folder"));
    EXPECT_FALSE(shows(text, "Browse"));  // no file candidates for the option

    frame.click(frame.item({}, {"sw", "Switch"}));
    draw();
    frame.click(frame.item({}, {"locked", "Locked"}));
    draw();
    EXPECT_EQ(mods.option_calls, std::vector<std::string>{"feat/sw=true"});
}
