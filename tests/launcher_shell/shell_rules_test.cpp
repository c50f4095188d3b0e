// The shell's rules that need no window: the section lookup, the netplay
// status text, the colour key and texture limits, the UI test script's
// reading and its model commands, and the memory-card window's sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/shell/card_manager_window.h"
#include "launcher/shell/launcher_entry.h"
#include "launcher/shell/launcher_footer.h"
#include "launcher/shell/launcher_frame.h"
#include "launcher/shell/textures.h"
#include "launcher/shell/ui_script.h"

namespace {

// A lookup has to pass three checks: the id is in the section table, the console's list names it,
// and its visibility predicate holds for the model. Each null result below breaks one of them.
TEST(SectionTable, LookupNeedsTheProfileToOfferTheSection) {
    auto model = std::make_unique<LauncherModel>();
    LaunchDescriptor descriptor{};
    descriptor.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    descriptor.platform_id = "nes";
    launcher_model_init(model.get(), nullptr, &descriptor, nullptr);
    const char* const* dashboard = model->profile->dashboard_sections;
    ASSERT_NE(find_console_section(dashboard, "game", model.get()), nullptr);
    // Compares the draw functions, which shows that the lookup leads to the same section as the
    // plain table search.
    EXPECT_EQ(find_console_section(dashboard, "controller", model.get())->draw, pui_find_section("controller")->draw);
    // In the table but not offered by this console's dashboard.
    EXPECT_NE(pui_find_section("video"), nullptr);
    EXPECT_EQ(find_console_section(dashboard, "video", model.get()), nullptr);
    // Offered but hidden while its predicate fails.
    const char* const offered[] = {"tpak", nullptr};
    // Confirms first that the predicate fails for this model, so the null on the next line comes
    // from the predicate and not from a missing table row.
    EXPECT_FALSE(pui_section_visible(pui_find_section("tpak"), model.get()));
    EXPECT_EQ(find_console_section(offered, "tpak", model.get()), nullptr);
    // Exact, case-sensitive ids; the table ends with a null id.
    EXPECT_EQ(pui_find_section("Game"), nullptr);
    EXPECT_EQ(pui_find_section(nullptr), nullptr);
    int rows = 0;
    for (const LauncherSection* row = pui_section_table(); row->id; ++row) ++rows;
    // Pins the size of the table: adding or removing a section means changing this number too.
    EXPECT_EQ(rows, 12);
    EXPECT_STREQ(pui_backend_name(), "Dear ImGui");
}

// The first reason a disabled PLAY names, in the order the checks run.
TEST(PlayTooltip, FirstReasonWins) {
    struct Case {
        bool selected;
        const char* size_text;
        bool reference;  // the build knows which dump it was made from
        int32_t verdict;
        bool job;
        const char* message;
        const char* tooltip;  // null: the verdict's own message
    };
    // A size text of "--" counts as no valid ROM even when one is selected. With a size present, a
    // missing or wrong-dump verdict asks for a verified ROM if the build has a reference; without
    // a reference the fourth-from-last kind of check is passed over and the running job is named.
    // An unrecognized ROM yields null only when the verdict has a message to show instead; with an
    // empty message the general text returns.
    const Case cases[] = {
        {false, "--", true, verdict_none, false, "", "Select a valid ROM first"},
        {true, "--", true, verdict_unreadable, false, "", "Select a valid ROM first"},
        {true, "0.25 MB", true, verdict_none, false, "", "Select a verified ROM first"},
        {true, "0.25 MB", true, verdict_wrong_dump, false, "another revision", "Select a verified ROM first"},
        {true, "0.25 MB", false, verdict_none, true, "", "Wait for the current setup job to finish"},
        {true, "0.25 MB", true, verdict_not_recognized, false, "not this game", nullptr},
        {true, "0.25 MB", true, verdict_not_recognized, false, "", "Select a valid ROM first"},
    };
    for (const Case& c : cases) {
        auto model = std::make_unique<LauncherModel>();
        model->content_noun = "ROM";
        model->verdict.selected = c.selected;
        std::snprintf(model->verdict.size_text, sizeof model->verdict.size_text, "%s", c.size_text);
        model->builtfrom_crc32_present = c.reference;
        model->verdict.code = c.verdict;
        model->job_running = c.job;
        std::snprintf(model->verdict.message, sizeof model->verdict.message, "%s", c.message);
        char buffer[128];
        const char* tooltip = launcher_play_tooltip(model.get(), buffer, sizeof buffer);
        if (!c.tooltip) {
            EXPECT_EQ(tooltip, nullptr) << c.message;
        } else {
            EXPECT_STREQ(tooltip, c.tooltip) << c.verdict;
        }
    }
}

TEST(NetplayHandoff, StatusTextEscapesTheReason) {
    // Success without a reason leaves out the "why" field. In a reason, quotes and backslashes
    // gain a backslash, a tab turns into a space, and the two UTF-8 bytes of the accented letter
    // pass through unchanged.
    EXPECT_EQ(pui_netplay_status_text(true, nullptr), "{\"ok\":true}\n");
    EXPECT_EQ(pui_netplay_status_text(false, "a \"q\" b\\c\td\xC3\xA9"),
              "{\"ok\":false,\"why\":\"a \\\"q\\\" b\\\\c d\xC3\xA9\"}\n");
    // Only letter case is ignored; the trailing blank in the next check makes the texts differ.
    EXPECT_TRUE(pui_text_iequals("Super Nintendo", "SUPER NINTENDO"));
    EXPECT_FALSE(pui_text_iequals("SUPER NINTENDO ", "SUPER NINTENDO"));
    LaunchDescriptor descriptor{};
    descriptor.system_name = "super nintendo";
    EXPECT_TRUE(pui_is_snes_system(&descriptor));
    EXPECT_FALSE(pui_is_snes_system(nullptr));
}

TEST(Textures, ColourKeyTolerance) {
    // Top-left key (10, 20, 30); distances 0, 24 and 25 in one channel.
    std::vector<unsigned char> pixels = {10, 20, 30, 255, 10, 20, 30, 200, 34, 20, 30, 255, 10, 45, 30, 255};
    // The key is applied in place, so the run with tolerance 0 works on a copy and the run with 24
    // starts from untouched pixels.
    std::vector<unsigned char> exact = pixels;
    pui_apply_colour_key(exact.data(), 4, 1, 0);
    EXPECT_EQ(exact[3], 0);
    // This pixel began with alpha 200: a match clears the alpha completely, whatever it was, and
    // the alpha takes no part in the comparison.
    EXPECT_EQ(exact[7], 0);
    EXPECT_EQ(exact[11], 255);
    pui_apply_colour_key(pixels.data(), 4, 1, 24);
    EXPECT_EQ(pixels[11], 0);    // 24 away
    EXPECT_EQ(pixels[15], 255);  // 25 away
    EXPECT_EQ(pixels[8], 34);    // the colour stays
}

TEST(Textures, SizeLimits) {
    EXPECT_TRUE(pui_texture_size_allowed(4096, 4096, 16384));
    // Both sides are far below the 16384 passed in, so a further limit applies beyond the
    // caller's. The next two checks show the caller's limit at work: 8192 exceeds 4096, while
    // exactly 4096 is allowed.
    EXPECT_FALSE(pui_texture_size_allowed(4097, 4096, 16384));
    EXPECT_FALSE(pui_texture_size_allowed(8192, 16, 4096));
    EXPECT_TRUE(pui_texture_size_allowed(4096, 16, 4096));
    EXPECT_FALSE(pui_texture_size_allowed(0, 16, 4096));
}

// Scripts reach the code through the KTZ_SCRIPT environment variable, and the loaded commands live
// outside the fixture, so each load replaces the script before it. The variable belongs to the
// whole process, hence its removal after each test.
class UiScript : public ::testing::Test {
protected:
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    void SetUp() override { launcher_model_init(model.get(), nullptr, nullptr, nullptr); }
    void TearDown() override { unsetenv("KTZ_SCRIPT"); }
    // Sets the variable before loading, because that is where the script is read from, and returns
    // what the load wrote to stderr so a test can check the reported command count.
    std::string load(const std::string& script) {
        setenv("KTZ_SCRIPT", script.c_str(), 1);
        testing::internal::CaptureStderr();
        ui_script_load();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(UiScript, ReadingSkipsBlanksAndEmptyPiecesAndKeeps64) {
    // The text splits at semicolons into five pieces, one of them empty, which leaves four
    // commands.
    EXPECT_EQ(load(" view:settings ;;wait:2;shot:x.png; quit"), "[dbg] script: 4 commands\n");
    // The first command keeps its trailing blank, so it names no page.
    EXPECT_FALSE(ui_script_run_command(nullptr, model.get()));
    EXPECT_EQ(model->page, launcher_page_dashboard);

    std::string seventy;
    for (int i = 0; i < 70; ++i) seventy += "wait:0;";
    // The six commands past the 64th are dropped, and the load still succeeds with the rest.
    EXPECT_EQ(load(seventy), "[dbg] script: 64 commands\n");
    // An empty script prints nothing and also clears the 64 commands loaded just before, so the
    // script is no longer active.
    EXPECT_EQ(load(""), "");
    EXPECT_FALSE(ui_script_active());
}

TEST_F(UiScript, ModelCommandsWaitForTheModelAndRunInOrder) {
    // Each step handles one command. Player numbers are clamped to 0..7, so 12 selects 7 and -1
    // selects 0, and an unknown command is reported and uses up its step without stopping the
    // script.
    load("view:settings;player:12;player:-1;bogus;wait:1;view:controller");
    // Without the model the page command holds its place.
    EXPECT_FALSE(ui_script_step(nullptr));
    EXPECT_EQ(model->page, launcher_page_dashboard);
    ui_script_step_with_model(nullptr, model.get());
    EXPECT_EQ(model->page, launcher_page_settings);
    ui_script_step_with_model(nullptr, model.get());
    EXPECT_EQ(model->selected_player, 7);
    ui_script_step_with_model(nullptr, model.get());
    EXPECT_EQ(model->selected_player, 0);
    testing::internal::CaptureStderr();
    ui_script_step_with_model(nullptr, model.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dbg] unknown command: bogus\n");
    ui_script_step_with_model(nullptr, model.get());  // wait:1
    // A wait of 1 costs two steps, the one that reads it and one idle step, so the page changes
    // only on the third.
    ui_script_step_with_model(nullptr, model.get());  // skipped
    EXPECT_EQ(model->page, launcher_page_settings);
    ui_script_step_with_model(nullptr, model.get());
    EXPECT_EQ(model->page, launcher_page_controller);
    // Past its end the script closes the launcher without launching.
    EXPECT_EQ(model->run_action, 0);
    ui_script_step_with_model(nullptr, model.get());
    EXPECT_EQ(model->run_action, 2);
}

TEST(CardManagerWindow, SizesFollowTheFontAndTheDisplay) {
    // The first size is the display less 24 each way: 800 gives 776 and 600 gives 576. The
    // expected minimums equal 38.75 and 20.625 times the font size of 18.
    const CardManagerSizes sizes = card_manager_window_sizes(800, 600, 18);
    EXPECT_FLOAT_EQ(sizes.first_width, 776);
    EXPECT_FLOAT_EQ(sizes.first_height, 576);
    EXPECT_FLOAT_EQ(sizes.min_width, 697.5f);
    EXPECT_FLOAT_EQ(sizes.min_height, 371.25f);
}

}  // namespace
