/*
 * Draws the BIOS section and the whole settings page without a real window and checks which text
 * appears and where the windows land. The fixture writes a disk image, a cartridge image and a
 * BIOS file, and each test picks its content through the host before drawing. A draw runs one
 * frame and returns its text, so a click is followed by another draw before its effect is checked.
 * File picker requests land in a queue that outlives a test, and the test answers one by calling
 * its callback itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/pages/settings_rows.h"
#include "shell_stand_in.h"
#include "launcher/pages/system_section.h"
#include "page_frame.h"
#include "page_host.h"

namespace {

struct DiskSystem : ::testing::Test {
    PageHost host{"system_section"};
    std::string disk = host.folder.file("Icebrand.fds", std::string(65500, 'x')).string();
    std::string cartridge = host.folder.file("Icebrand.nes", std::string(40000, 'y')).string();
    std::string bios = host.folder.file("bios/disksys.rom", std::string(8192, 'b')).string();

    void SetUp() override {
        // The BIOS test leaves its answered request in the queue; without this, a repeat of it in
        // the same process would count two.
        shell_stand_in_picker_requests().clear();
        host.disk_system_bios();
    }
};

}  // namespace

TEST_F(DiskSystem, TheBiosRowFollowsTheChoice) {
    host.nes(disk);
    LauncherModel* model = host.model.get();
    ASSERT_TRUE(system_section_visible(model));
    PageFrame frame;
    auto draw = [&] { return frame.run([&] { draw_system_section(model, pui_current_theme()); }); };
    const std::string before = draw();
    EXPECT_TRUE(shows(before, "SYSTEM"));
    EXPECT_TRUE(shows(before, "Not selected")) << before;
    EXPECT_TRUE(shows(before, "FDS BIOS required"));
    EXPECT_FALSE(shows(before, "Clear"));

    frame.click(frame.item({"system"}, {"Select BIOS..."}));
    draw();
    ASSERT_EQ(shell_stand_in_picker_requests().size(), 1u);
    // A copy, so the callback does not depend on the request staying in the queue while it runs.
    const PickerRequest request = shell_stand_in_picker_requests()[0];
    EXPECT_EQ(request.title, "Select FDS BIOS");
    EXPECT_EQ(request.patterns, (std::vector<std::string>{"*.bin", "*.rom"}));
    EXPECT_EQ(request.filter_label, "BIOS image (.bin .rom)");
    request.on_result(bios.c_str());

    const std::string after = draw();
    EXPECT_TRUE(shows(after, "disksys.rom")) << after;
    EXPECT_TRUE(shows(after, "FDS BIOS OK"));
    EXPECT_TRUE(shows(after, "Clear"));
    frame.click(frame.item({"system"}, {"Clear"}));
    draw();
    EXPECT_STREQ(model->settings.bios_path, "");
}

TEST_F(DiskSystem, ACartridgeNeedsNoSystemSection) {
    host.nes(cartridge);
    EXPECT_FALSE(system_section_visible(host.model.get()));
}

TEST_F(DiskSystem, TheSettingsPagePlacesSystemUnderAudioAndStacksWhenNarrow) {
    struct Case {
        const std::string& content;
        float width;
        bool system;
        bool stacked;
    };
    const Case cases[] = {
        {disk, 1280, true, false},
        {cartridge, 1280, false, false},
        {disk, 520, true, true},
    };
    for (const Case& c : cases) {
        host.nes(c.content);
        PageFrame frame(c.width, 900);
        const std::string text = frame.run([&] { draw_settings_page(host.model.get(), pui_current_theme()); });
        ImGuiWindow* left = frame.window({"set_l"});
        ImGuiWindow* right = frame.window({"set_r"});
        ImGuiWindow* system = frame.window({"set_r_system"});
        ASSERT_TRUE(left && right);
        // ImGui keeps a window's record after it stops being drawn, so absent and inactive both
        // count as not shown.
        EXPECT_EQ(system != nullptr && system->Active, c.system) << c.width;
        EXPECT_EQ(shows(text, "SYSTEM"), c.system);
        EXPECT_EQ(settings_page_two_columns(), !c.stacked);
        if (c.stacked) {
            // Stacked, the right column starts no higher than the left one's bottom edge and
            // shares its x; side by side, the two share a top edge.
            EXPECT_GE(right->Pos.y, left->Pos.y + left->Size.y);
            EXPECT_FLOAT_EQ(right->Pos.x, left->Pos.x);
        } else {
            EXPECT_FLOAT_EQ(right->Pos.y, left->Pos.y);
        }
        if (c.system) {
            EXPECT_FLOAT_EQ(system->Pos.x, right->Pos.x);
            EXPECT_GT(system->Pos.y, right->Pos.y + right->Size.y);
        }
    }
}
