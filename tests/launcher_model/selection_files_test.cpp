/*
 * Checks how a chosen ROM and BIOS are written to small one-line files, and the path, text and
 * argument helpers beside that code. The selection tests fill a zeroed LaunchDescriptor, pass it
 * with a ROM path to launcher_model_init, then save or hand back settings and look at what is on
 * disk. LauncherSandbox gives each of them a folder that also acts as the working directory. The
 * executable folder and the version text are program-wide state, so the tests that change them put
 * a harmless value back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/model/content_verification.h"
#include "launcher/model/launcher_helpers.h"
#include "launcher/model/launcher_hashes.h"
#include "launcher/model/selection_files.h"
#include "launcher_test_support.h"

TEST(SelectionFiles, SaveWritesBesideTheWorkingDirectoryAndTheExecutable) {
    LauncherSandbox sandbox;
    TempDir exe;
    // This setting outlives the test while exe does not, so the last line of the test points it
    // back at the sandbox folder.
    launcher_set_executable_dir(exe.path.c_str());
    const std::string rom = sandbox.file("game.nes");
    write_bytes(rom, pattern_bytes(64));
    LaunchDescriptor d = {};
    d.system_name = "FAMICOM DISK SYSTEM";
    d.needs_bios = 1;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, rom.c_str());
    // The test creates no such file, yet bios.cfg must hold this path: saving records the text as
    // it is.
    std::snprintf(model->settings.bios_path, 512, "/bios/disksys.rom");
    launcher_model_save_selection(model.get());
    // Both folders must get the same three files. The ROM path goes into rom.cfg and disc.cfg
    // alike, each as one line ending in a newline.
    for (const std::string& dir : {sandbox.dir.path, exe.path}) {
        EXPECT_EQ(read_text(dir + "/rom.cfg"), rom + "\n");
        EXPECT_EQ(read_text(dir + "/disc.cfg"), rom + "\n");
        EXPECT_EQ(read_text(dir + "/bios.cfg"), "/bios/disksys.rom\n");
    }
    // Fault mended: a null model used to remove the selection files.
    launcher_model_save_selection(nullptr);
    EXPECT_TRUE(file_exists(sandbox.file("rom.cfg")));
    EXPECT_TRUE(file_exists(exe.file("rom.cfg")));
    // Deselecting removes them.
    verify_select_content_file(model.get(), nullptr);
    // The ROM and the BIOS are cleared separately: the null verification drops the ROM only, so
    // the BIOS path is emptied by hand before the save that must delete bios.cfg.
    model->settings.bios_path[0] = '\0';
    launcher_model_save_selection(model.get());
    EXPECT_FALSE(file_exists(sandbox.file("rom.cfg")));
    EXPECT_FALSE(file_exists(exe.file("bios.cfg")));
    launcher_set_executable_dir(sandbox.dir.path.c_str());
}

TEST(SelectionFiles, HostHooksReceiveTheSelection) {
    LauncherSandbox sandbox;
    // Static, so that the lambda below can write to it without a capture; a capturing lambda would
    // not convert to a plain function pointer.
    static std::string stored;
    LaunchDescriptor d = {};
    d.host_takes_selection = 1;
    d.store_selection = [](void*, const char* rom, const char* bios) { stored = std::string(rom) + "|" + bios; };
    write_bytes(sandbox.file("g.nes"), pattern_bytes(8));
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, sandbox.file("g.nes").c_str());
    launcher_model_save_selection(model.get());
    // Nothing follows the bar because no BIOS is set: the hook gets an empty string for it, not
    // null.
    EXPECT_EQ(stored, sandbox.file("g.nes") + "|");
    // With host_takes_selection set, the hook replaces the files instead of adding to them.
    EXPECT_FALSE(file_exists(sandbox.file("rom.cfg")));
}

TEST(SelectionFiles, RememberRomOnlyWhenVerified) {
    LauncherSandbox sandbox;
    const std::vector<uint8_t> rom = pattern_bytes(64);
    write_bytes(sandbox.file("good.nes"), rom);
    // Same length as good.nes but other bytes, so only the CRC tells the two apart.
    write_bytes(sandbox.file("bad.nes"), pattern_bytes(64, 1));
    LaunchDescriptor d = {};
    d.builtfrom_crc32 = crc32(rom.data(), rom.size());
    d.builtfrom_crc32_present = 1;
    d.rom_cfg_path = "launcher-rom.cfg";
    LauncherSettings out = {};
    auto model = std::make_unique<LauncherModel>();
    // The wrong ROM goes first: launcher-rom.cfg does not exist yet, so its absence afterwards
    // proves that nothing was written.
    launcher_model_init(model.get(), nullptr, &d, sandbox.file("bad.nes").c_str());
    launcher_model_hand_back_settings(model.get(), &out);
    EXPECT_FALSE(file_exists(sandbox.file("launcher-rom.cfg")));
    // Given as a bare name, but the file must hold the full path, so that it still leads to the
    // ROM from another working directory.
    launcher_model_init(model.get(), nullptr, &d, "good.nes");
    launcher_model_hand_back_settings(model.get(), &out);
    EXPECT_EQ(read_text(sandbox.file("launcher-rom.cfg")), sandbox.file("good.nes") + "\n");
}

TEST(SelectionFiles, PathAndTextHelpers) {
    char buffer[64];
    EXPECT_TRUE(launcher_join_dir_file("/dir", "name", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/dir/name");
    // A name that already contains a slash is taken as a path of its own and the directory is left
    // out.
    EXPECT_TRUE(launcher_join_dir_file("/dir", "sub/name", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "sub/name");
    EXPECT_FALSE(launcher_join_dir_file("/dir", "", buffer, sizeof buffer));
    // The joined path needs 23 bytes with its terminator; in 10 it is refused, not cut.
    EXPECT_FALSE(launcher_join_dir_file("/a-long-directory", "name", buffer, 10));
    EXPECT_TRUE(launcher_same_base_name("/a/b/GAME.nes", "C:\\x\\game.NES"));
    EXPECT_FALSE(launcher_same_base_name("", "game.nes"));
    EXPECT_TRUE(launcher_ascii_iequals("AbC", "aBc"));
    // These bytes are the two cases of one accented letter in Latin-1; only ASCII letters are
    // folded.
    EXPECT_FALSE(launcher_ascii_iequals("\xC9", "\xE9"));
    char text[8] = "abc";
    // Eight bytes hold "abc", four more characters and the terminator, so "defghij" is cut to
    // "defg".
    launcher_text_appendf(text, sizeof text, "%s", "defghij");
    EXPECT_STREQ(text, "abcdefg");
    LauncherSandbox sandbox;
    launcher_write_line_file((sandbox.dir.path + "/").c_str(), "x.cfg", "line");
    EXPECT_EQ(read_text(sandbox.file("x.cfg")), "line\n");
    // An empty line deletes the file instead of writing an empty one.
    launcher_write_line_file(sandbox.dir.path.c_str(), "x.cfg", "");
    EXPECT_FALSE(file_exists(sandbox.file("x.cfg")));
}

TEST(LauncherHelpers, ArgumentFilterAndSkipRule) {
    char a0[] = "icebrand", a1[] = "--launcher", a2[] = "--", a3[] = "--skip-launcher";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    int argc = 4;
    // The result 1 reports --launcher, which is taken out of argv. The "--" ends the filtering, so
    // --skip-launcher behind it stays, and the shortened list is closed with a null again.
    EXPECT_EQ(launcher_filter_args(&argc, argv), 1);
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "--");
    EXPECT_STREQ(argv[2], "--skip-launcher");
    EXPECT_EQ(argv[3], nullptr);
    char b1[] = "--no-launcher", b2[] = "game.nes";
    char* argv2[] = {a0, b1, b2, nullptr};
    argc = 3;
    EXPECT_EQ(launcher_filter_args(&argc, argv2), 2);
    EXPECT_EQ(argc, 2);
    // Read with the filter's results, 2 skips and 1 does not, whatever the second argument says;
    // with 0 the second argument makes it skip.
    EXPECT_EQ(launcher_should_skip(2, 0), 1);
    EXPECT_EQ(launcher_should_skip(1, 1), 0);
    EXPECT_EQ(launcher_should_skip(0, 1), 1);
    launcher_set_version_text(std::string(200, 'v').c_str());
    EXPECT_EQ(std::string(launcher_get_version_text()), std::string(127, 'v'));
    launcher_set_version_text(nullptr);
    EXPECT_STREQ(launcher_get_version_text(), "");
    EXPECT_STREQ(launcher_text(nullptr), "");
    EXPECT_STREQ(launcher_ui_language(), "en");
}
