/*
 * Checks the first-run setup dialog in two states: waiting for a game file, and showing a running
 * job's progress. Both tests enable jobs in the descriptor, build the model and draw the dialog
 * off screen. The first follows button presses to the picker queue and to run_action; the second
 * fakes a job by writing the model's job fields directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/pages/setup_wizard.h"
#include "shell_stand_in.h"
#include "page_frame.h"
#include "page_host.h"

namespace {

// Reports success without touching its buffers; it gives the descriptor a non-null prepare_disc.
int prepare_disc(const char*, char*, int, char*, int) { return 1; }

}  // namespace

TEST(SetupWizard, AskForTheGameFileAndCannotBeLeftWithoutOne) {
    PageHost host("wizard");
    host.descriptor.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    host.descriptor.title = "Icebrand";
    host.descriptor.jobs_enabled = 1;
    host.build();
    LauncherModel* model = host.model.get();
    ASSERT_TRUE(model->setup_shown);
    shell_stand_in_picker_requests().clear();
    PageFrame frame;
    auto draw = [&] { return frame.run([&] { draw_setup_wizard_modal(model, pui_current_theme()); }); };
    draw();
    // The text is read from the second frame, after the modal has had one to open.
    const std::string text = draw();
    for (const char* expected : {"Setup required", "Icebrand needs a playable ROM before you can launch.", "1. ROM image",
                                 "Select your game ROM file.", "Needed", "(none selected)", "Continue to launcher",
                                 "Quit"})
        EXPECT_TRUE(shows(text, expected)) << expected << "\n" << text;
    EXPECT_FALSE(shows(text, "BIOS"));

    // The id is made from the whole label, so the invisible "##setup" part has to be included.
    frame.click(frame.item_in("First-run setup", {"Browse ROM##setup"}));
    draw();
    ASSERT_EQ(shell_stand_in_picker_requests().size(), 1u);
    EXPECT_EQ(shell_stand_in_picker_requests()[0].title, "Select ROM");
    EXPECT_TRUE(shell_stand_in_picker_requests()[0].embedded);

    frame.click(frame.item_in("First-run setup", {"Quit"}));
    draw();
    // Quit is reported through run_action, as the value 2.
    EXPECT_EQ(model->run_action, 2);
}

TEST(SetupWizard, ProgressKeepsALongStatusToTwoLines) {
    PageHost host("wizard_progress");
    host.descriptor.system_name = "PLAYSTATION";
    host.descriptor.jobs_enabled = 1;
    host.descriptor.prepare_disc = prepare_disc;
    host.build();
    LauncherModel* model = host.model.get();
    model->job_running = 1;
    model->job_progress = 0.25f;
    std::string status;
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // \xA4 escape. Each word is 7 bytes, 700 in all.
    for (int i = 0; i < 100; ++i) status += "tr\xC3\xA4" "ck ";
    std::snprintf(model->job_status, sizeof model->job_status, "%s", status.c_str());
    // A narrow page, so the status cannot fit in its two lines.
    PageFrame frame(640, 600);
    // job_poll would end a job that no thread runs: draw the body directly.
    auto draw = [&] { return frame.run([&] { open_setup_progress(model, pui_current_theme()); }); };
    draw();
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "Please wait")) << text;
    const size_t cut = text.find("\xE2\x80\xA6");
    // Stops here when there is no ellipsis, since cut - 1 would then index far outside the text.
    ASSERT_NE(cut, std::string::npos) << text;
    EXPECT_LT(cut, text.find("tr\xC3\xA4" "ck ") + 300);  // far less than the whole status
    // 0xC3 is the first byte of ä; finding it right before the ellipsis would mean the second byte
    // was cut off.
    EXPECT_NE(static_cast<unsigned char>(text[cut - 1]), 0xC3);  // not half a character before the ellipsis
}
