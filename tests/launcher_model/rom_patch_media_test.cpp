/*
 * Covers patching at play time, the name of the cached result, save import and deletion, and the
 * MSU-1 ROM written beside the selected one. PatchHost prepares a ROM that verifies, a small IPS
 * patch and the bytes that the patch should give. Tests change its descriptor or files, call init
 * or select the file again, and then compare the written file, the launch path and the status
 * text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "launcher/model/content_verification.h"
#include "launcher/model/launcher_hashes.h"
#include "launcher/model/rom_patch_media.h"
#include "launcher_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string sha1_text(const Bytes& bytes) {
    uint8_t digest[20];
    char hex[41];
    sha1(bytes.data(), bytes.size(), digest);
    sha1_hex(digest, hex);
    return hex;
}

// A verified ROM (the host accepts its CRC-32) and an IPS patch of it.
struct PatchHost {
    // Members are set up in the order of declaration, and the paths below are made by sandbox, so
    // it must come before them.
    LauncherSandbox sandbox;
    Bytes rom = pattern_bytes(4096, 3);
    // One record: offset 2, length 2, bytes 'h' and 'i', then EOF. The constructor builds the
    // patched copy by hand, so the expected bytes do not depend on the code under test.
    Bytes patch = {'P', 'A', 'T', 'C', 'H', 0, 0, 2, 0, 2, 'h', 'i', 'E', 'O', 'F'};
    Bytes patched;
    std::string rom_path = sandbox.file("game.sfc");
    std::string patch_path = sandbox.file("fix.ips");
    std::string cache = sandbox.file("cache");
    std::string expected_sha1;
    LaunchDescriptor d = {};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();

    PatchHost() {
        write_bytes(rom_path, rom);
        write_bytes(patch_path, patch);
        std::filesystem::create_directory(cache);
        patched = rom;
        patched[2] = 'h';
        patched[3] = 'i';
        d.system_name = "SUPER NINTENDO";
        d.builtfrom_crc32 = crc32(rom.data(), rom.size());
        d.builtfrom_crc32_present = 1;
        d.rom_patch_supported = 1;
        d.patch_cache_dir = cache.c_str();
        init();
    }
    void init() {
        // Assigning expected_sha1 can move its characters, so the pointer is taken again here;
        // call init after a change to the string.
        d.patched_sha1_expected = expected_sha1.c_str();
        launcher_model_init(model.get(), nullptr, &d, rom_path.c_str());
    }
};

}  // namespace

TEST(RomPatch, CacheNameRules) {
    // A slash or backslash at the end of the folder is not doubled. The extension is looked for in
    // the file name, not in a folder such as roms.d, and 11 letters are kept while 12 give way to
    // .rom.
    const struct {
        const char* dir;
        const char* source;
        const char* name;
    } cases[] = {
        {"/cache", "/roms/game.sfc", "/cache/A-B.sfc"},
        {"/cache/", "/roms/game.sfc", "/cache/A-B.sfc"},
        {"C:\\cache\\", "game", "C:\\cache\\A-B.rom"},
        {"/cache", "/roms.d/game", "/cache/A-B.rom"},
        {"/cache", "/roms/game.abcdefghijk", "/cache/A-B.abcdefghijk"},
        {"/cache", "/roms/game.abcdefghijkl", "/cache/A-B.rom"},
    };
    for (const auto& c : cases) {
        char name[512];
        ASSERT_TRUE(launcher_patch_cache_name(c.dir, c.source, "A", "B", name, sizeof name)) << c.source;
        EXPECT_STREQ(name, c.name);
    }
    char name[512];
    // A name that does not fit the buffer is refused, not cut short.
    EXPECT_FALSE(launcher_patch_cache_name(std::string(600, 'd').c_str(), "g.sfc", "A", "B", name, sizeof name));
    char msu1[600];
    ASSERT_TRUE(launcher_msu1_rom_name("roms/Game.sfc", msu1, sizeof msu1));
    EXPECT_STREQ(msu1, "roms/Game.msu1.sfc");
}

TEST(RomPatch, PrepareAtPlay) {
    PatchHost host;
    LauncherModel* model = host.model.get();
    ASSERT_EQ(model->verdict.code, verdict_verified);
    // Disabled: the launch uses the selected ROM.
    EXPECT_EQ(launcher_model_prepare_patched_rom(model), 1);
    EXPECT_EQ(std::string(launcher_model_get_launch_path(model)), host.rom_path);

    launcher_model_set_rom_patch_path(model, host.patch_path.c_str());
    // Choosing a patch file also switches patching on.
    EXPECT_TRUE(model->settings.rom_patch_enabled);
    ASSERT_EQ(launcher_model_prepare_patched_rom(model), 1) << model->patch_status;
    // The name joins the hashes of ROM and patch, so a change in either leads to another file; the
    // extension comes from the ROM.
    const std::string cached = host.cache + "/" + sha1_text(host.rom) + "-" + sha1_text(host.patch) + ".sfc";
    EXPECT_EQ(std::string(launcher_model_get_launch_path(model)), cached);
    EXPECT_EQ(read_bytes(cached), host.patched);
    EXPECT_EQ(std::string(model->settings.patched_sha1), sha1_text(host.patched));
    EXPECT_STREQ(model->patch_status, "Patch prepared and checksum-verified.");
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", crc32(host.patched.data(), host.patched.size()));
    EXPECT_STREQ(model->settings.patched_crc32, crc);
    // A second PLAY rewrites the same cache file.
    EXPECT_EQ(launcher_model_prepare_patched_rom(model), 1);
    EXPECT_EQ(std::string(launcher_model_get_launch_path(model)), cached);
}

TEST(RomPatch, RefusalsLeaveTheLaunchPathAlone) {
    PatchHost host;
    host.expected_sha1 = std::string(40, '0');
    host.init();
    LauncherModel* model = host.model.get();
    launcher_model_set_rom_patch_path(model, host.patch_path.c_str());
    EXPECT_EQ(launcher_model_prepare_patched_rom(model), 0);
    EXPECT_STREQ(model->patch_status, "This executable was built for a different patch release.");
    // The empty path shows that a refused result is not offered for launch.
    EXPECT_STREQ(model->patched_rom_path, "");

    host.expected_sha1 = sha1_text(host.patched);
    host.init();
    launcher_model_set_rom_patch_path(model, host.patch_path.c_str());
    EXPECT_EQ(launcher_model_prepare_patched_rom(model), 1) << model->patch_status;

    // The record promises two bytes and holds one.
    write_bytes(host.patch_path, {'P', 'A', 'T', 'C', 'H', 0, 0, 2, 0, 2, 'h'});
    launcher_model_set_rom_patch_path(model, host.patch_path.c_str());
    EXPECT_EQ(launcher_model_prepare_patched_rom(model), 0);
    EXPECT_EQ(std::string(model->patch_status),
              "Patch rejected: wrong source, invalid data, or checksum failure. The patch is truncated inside a "
              "record.");

    // Same size but other contents, so the CRC-32 no longer matches; selecting the file again
    // renews the verdict.
    write_bytes(host.rom_path, pattern_bytes(4096, 4));  // no longer the verified ROM
    verify_select_content_file(model, host.rom_path.c_str());
    launcher_model_set_rom_patch_path(model, host.patch_path.c_str());
    EXPECT_EQ(launcher_model_prepare_patched_rom(model), 0);
    // The patch on disk is still the truncated one, so this text shows that the ROM's verdict is
    // checked before the patch is judged.
    EXPECT_STREQ(model->patch_status, "The source ROM must verify before applying a patch.");
    launcher_model_clear_rom_patch(model);
    launcher_model_toggle_rom_patch(model);
    EXPECT_STREQ(model->patch_status, "Select a patch file first.");
}

TEST(RomPatch, SaveImportAndDelete) {
    LauncherSandbox sandbox;
    const std::string save = sandbox.file("game.sav");
    LaunchDescriptor d = {};
    d.save_path = save.c_str();
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, nullptr);
    write_text(save, "old save");
    write_text(sandbox.file("other.sav"), "new save");
    launcher_model_import_save(model.get(), sandbox.file("other.sav").c_str());
    EXPECT_EQ(read_text(save), "new save");
    EXPECT_EQ(read_text(save + ".bak"), "old save");

    // Fault mended: importing the save onto itself used to truncate it.
    launcher_model_import_save(model.get(), save.c_str());
    EXPECT_EQ(read_text(save), "new save");
    // Another spelling of the same path, so comparing the two strings would not be enough to
    // notice it.
    launcher_model_import_save(model.get(), (sandbox.dir.path + "/./game.sav").c_str());
    EXPECT_EQ(read_text(save), "new save");

    launcher_model_delete_save(model.get());
    EXPECT_FALSE(file_exists(save));
    // Deleting moves the save to .bak over the older backup; a second delete finds no save and
    // must leave that backup alone.
    EXPECT_EQ(read_text(save + ".bak"), "new save");
    launcher_model_delete_save(model.get());
    EXPECT_EQ(read_text(save + ".bak"), "new save");
}

TEST(RomPatch, Msu1RomBesideTheSelection) {
    PatchHost host;
    host.d.msu1_supported = 1;
    host.d.msu1_patch_path = host.patch_path.c_str();
    host.init();
    LauncherModel* model = host.model.get();
    ASSERT_TRUE(model->msu1_offer_shown);
    launcher_model_write_msu1_rom(model);
    const std::string written = host.sandbox.file("game.msu1.sfc");
    EXPECT_EQ(read_bytes(written), host.patched);
    // The new ROM becomes the selection, and the offer is marked as skipped and hidden.
    EXPECT_EQ(std::string(model->verdict.path), written);
    EXPECT_TRUE(model->msu1_offer_skipped);
    EXPECT_FALSE(model->msu1_offer_shown);
}
