#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/model/launcher_hashes.h"
#include "launcher/pages/game_panel.h"
#include "shell_stand_in.h"
#include "page_frame.h"
#include "page_host.h"

namespace {

// A small iNES image: header, then PRG bytes from the seed.
std::string ines_image(unsigned char seed) {
    // The length is passed because the header contains zero bytes, at which a plain C string would
    // end. The fifth byte announces one PRG bank of 16384 bytes, which the loop then adds.
    std::string image("NES\x1A\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16);
    // The seed shifts each byte: the image from seed 1 starts with 1 and the one from seed 2 with
    // 2, so their CRCs differ.
    for (int i = 0; i < 16384; ++i) image += char((i * 7 + seed) & 0xFF);
    return image;
}

// Leaves out the 16 header bytes, since the expected CRC covers the PRG data alone.
uint32_t prg_crc(const std::string& image) { return crc32(image.data() + 16, image.size() - 16); }

struct GamePanel : ::testing::Test {
    PageHost host{"game_panel"};
    PageFrame frame;
    // Uses host, so host has to stay declared above it; members are set up in that order.
    std::string good = host.folder.file("Icebrand.nes", ines_image(1)).string();
    std::string other = host.folder.file("Icebrand (Rev 1).nes", ines_image(2)).string();
    KnownDump dumps[1] = {{"Icebrand (Rev 1)", nullptr, nullptr, nullptr, 0, nullptr}};
    // Eight hex digits and the terminator. dumps points into this array, so it must live as long
    // as the fixture.
    char other_crc[9];

    void SetUp() override {
        shell_stand_in_picker_requests().clear();
        shell_stand_in_builtin_open() = false;
        shell_stand_in_set_native_picker(true);
        picker_native_failed = 0;
        unsetenv("PLINTH_UI_BUILTIN_FILE_PICKER");
        host.descriptor.builtfrom_crc32 = prg_crc(ines_image(1));
        host.descriptor.builtfrom_crc32_present = 1;
        std::snprintf(other_crc, sizeof other_crc, "%08X", prg_crc(ines_image(2)));
        dumps[0].crc32 = other_crc;
        host.descriptor.known_dumps = dumps;
        host.descriptor.known_dump_count = 1;
    }
    std::string draw() {
        return frame.run([&] { draw_game_panel(host.model.get(), pui_current_theme(), false); });
    }
};

}  // namespace

TEST_F(GamePanel, WithoutARomItAsksForOneThroughThePicker) {
    host.nes();
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "No ROM loaded")) << text;
    EXPECT_TRUE(shows(text, "Browse For ROM"));
    EXPECT_FALSE(shows(text, "Copy details"));
    EXPECT_FALSE(shows(text, "No desktop file picker"));

    frame.click(frame.item({"game"}, {"Browse For ROM"}));
    draw();
    ASSERT_EQ(shell_stand_in_picker_requests().size(), 1u);
    // A copy, so the callback can be called twice below whatever later draws do to the list.
    PickerRequest request = shell_stand_in_picker_requests()[0];
    EXPECT_EQ(request.title, "Select ROM");
    EXPECT_EQ(request.patterns, std::vector<std::string>{"*.nes"});
    EXPECT_EQ(request.filter_label, "NES ROM (.nes)");
    EXPECT_FALSE(request.embedded);

    request.on_result(nullptr);  // a cancel changes nothing
    EXPECT_FALSE(host.model->verdict.selected);
    request.on_result(good.c_str());
    const std::string verified = draw();
    EXPECT_TRUE(shows(verified, "ROM verified")) << verified;
    EXPECT_TRUE(shows(verified, "Icebrand.nes"));
}

TEST_F(GamePanel, AWrongRomSaysWhatItIsAndWhatIsRequired) {
    // The CRC is not the required one but matches the entry in dumps, which is how the panel can
    // name this ROM.
    host.nes(other);
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "Wrong ROM")) << text;
    EXPECT_TRUE(shows(text, "This is Icebrand (Rev 1). Icebrand needs"));
    EXPECT_TRUE(shows(text, "Copy details"));

    frame.click(frame.item({"game"}, {"Copy details"}));
    // The copied details are expected in the text returned by the very draw that handles the
    // click.
    const std::string copied = draw();
    EXPECT_TRUE(shows(copied, "File: " + other)) << copied;
    EXPECT_TRUE(shows(copied, "CRC32: " + std::string(other_crc)));
}

TEST_F(GamePanel, TheBuiltInPickerIsOfferedWhenNoDesktopPickerRuns) {
    struct Case {
        bool native;
        uint8_t failed;
        const char* env;
        const char* expected;  // null: no fallback row
    };
    // The fallback row appears when the desktop picker is absent or has failed, with a different
    // reason for each. Setting the variable to "1" removes the row, while "0" and "FALSE" count as
    // not set.
    const Case cases[] = {
        {true, 0, nullptr, nullptr},
        {false, 0, nullptr, "No desktop file picker (zenity/kdialog) found."},
        {true, 1, nullptr, "The desktop file picker could not run."},
        {false, 0, "1", nullptr},
        {false, 0, "0", "No desktop file picker (zenity/kdialog) found."},
        {false, 0, "FALSE", "No desktop file picker (zenity/kdialog) found."},
    };
    host.nes();
    for (const Case& c : cases) {
        shell_stand_in_set_native_picker(c.native);
        picker_native_failed = c.failed;
        // A case without a value must clear the variable, or the one from the case before would
        // still apply.
        if (c.env) setenv("PLINTH_UI_BUILTIN_FILE_PICKER", c.env, 1);
        else unsetenv("PLINTH_UI_BUILTIN_FILE_PICKER");
        const std::string text = draw();
        EXPECT_EQ(shows(text, "(built-in)"), c.expected != nullptr) << (c.env ? c.env : "-");
        if (c.expected) {
            EXPECT_TRUE(shows(text, c.expected)) << text;
        }
    }
    // Relies on the last case in the table being one that shows the fallback button.
    frame.click(frame.item({"game"}, {"Browse For ROM (built-in)"}));
    draw();
    EXPECT_TRUE(shell_stand_in_builtin_open());
    EXPECT_EQ(shell_stand_in_builtin_request().title, "Select ROM");
    shell_stand_in_builtin_request().on_result(good.c_str());
    EXPECT_EQ(host.model->verdict.code, 1);
    unsetenv("PLINTH_UI_BUILTIN_FILE_PICKER");
}

TEST_F(GamePanel, APathTooLongForTheSelectionIsRefusedNotCut) {
    host.nes(good);
    draw();
    frame.click(frame.item({"game"}, {"Browse For ROM"}));
    draw();
    ASSERT_EQ(shell_stand_in_picker_requests().size(), 1u);
    // 605 characters. The panel must keep the earlier ROM and report the problem, because a
    // shortened path would name another file.
    const std::string long_path = "/" + std::string(600, 'a') + ".nes";
    shell_stand_in_picker_requests()[0].on_result(long_path.c_str());
    EXPECT_EQ(std::string(host.model->verdict.path), good);
    EXPECT_TRUE(shows(host.model->status_line, "too long")) << host.model->status_line;
}

TEST_F(GamePanel, AMissingDiskSystemBiosIsNamedForADiskImageOnly) {
    host.disk_system_bios();
    host.nes(good);
    EXPECT_FALSE(shows(draw(), "FDS BIOS required"));
    // The host and its BIOS setup are the same as before; only the content changes from a
    // cartridge to a disk image, so the demand for a BIOS must come from that.
    host.nes(host.folder.file("Icebrand.fds", std::string(65500, 'x')).string());
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "FDS BIOS required")) << text;
    EXPECT_TRUE(shows(text, "Select it in Settings > System."));
}
