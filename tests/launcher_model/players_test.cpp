/*
 * Checks the per-player parts of the launcher model against real files in a sandbox: the identity
 * code, port and pak counts, memory cards and the solar settings. The tests fill a
 * LaunchDescriptor, let model_for build a model from it, call the model and then read back its
 * fields or the bytes on disk. The descriptor holds bare pointers to path strings, so those
 * strings are declared before the model and left unchanged while it is in use.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/players.h"
#include "launcher_test_support.h"

namespace {

// Takes the descriptor by value, so a test can go on changing its own copy between models.
std::unique_ptr<LauncherModel> model_for(LaunchDescriptor d) {
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, nullptr);
    return model;
}

}  // namespace

TEST(Players, IdentityCodeSavedIntoTheSaveFileAndLoadedBack) {
    LauncherSandbox sandbox;
    const std::string save = sandbox.file("game.sav");
    LaunchDescriptor d = {};
    d.system_name = "GAME BOY ADVANCE";
    d.identity_save_path = save.c_str();
    d.identity_offset = 100;
    auto model = model_for(d);
    EXPECT_STREQ(model->identity_code, "");

    // Texts that write nothing: a 9 or a 0, eleven or thirteen digits, other characters.
    for (const char* text : {"1234-5678-1239", "1234-5678-1230", "1234-5678-123", "1234-5678-12341", "1234x5678-1234",
                             ""}) {
        launcher_model_save_identity(model.get(), text);
        EXPECT_FALSE(file_exists(save)) << text;
    }
    launcher_model_save_identity(model.get(), " 1234 5678\t8765\n");
    EXPECT_STREQ(model->identity_code, "1234-5678-8765");
    const std::vector<uint8_t> bytes = read_bytes(save);
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 100)), "JYWPASS");
    EXPECT_EQ(bytes[108], 1);
    EXPECT_EQ(bytes[109], 1);
    // The twelve digits are stored as plain numbers in bytes 109 to 120, the last being 5, with
    // the check byte at 121.
    EXPECT_EQ(bytes[120], 5);

    // A digit 9 or a check byte one off shows no code.
    for (int patch : {0, 1}) {
        // A fresh copy per round leaves just one byte wrong: 110, the second digit, or the check
        // byte at 121.
        std::vector<uint8_t> broken = bytes;
        if (patch == 0) broken[110] = 9;
        else broken[121] = uint8_t(broken[121] + 1);
        write_bytes(save, broken);
        launcher_model_load_identity(model.get());
        EXPECT_STREQ(model->identity_code, "") << patch;
    }
    // Saving keeps the rest of an existing save.
    std::vector<uint8_t> game(4096, 0x5C);
    write_bytes(save, game);
    launcher_model_save_identity(model.get(), "8888-8888-8888");
    EXPECT_STREQ(model->identity_code, "8888-8888-8888");
    const std::vector<uint8_t> after = read_bytes(save);
    ASSERT_EQ(after.size(), 4096u);
    // Byte 99 lies directly before the record at 100 and byte 4000 far behind it; both must keep
    // the old filler.
    EXPECT_EQ(after[99], 0x5C);
    EXPECT_EQ(after[4000], 0x5C);
}

TEST(Players, IdentityCodeFromATextFile) {
    LauncherSandbox sandbox;
    const std::string text = sandbox.file("password.txt");
    write_text(text, "ABCD-1234\r\nsecond line\n");
    LaunchDescriptor d = {};
    d.identity_text_path = text.c_str();
    auto model = model_for(d);
    // The first line without its CR LF is the code, and a text file takes other characters than
    // the digits the save file demands.
    EXPECT_STREQ(model->identity_code, "ABCD-1234");
    launcher_model_save_identity(model.get(), "NEW");
    // Saving replaces the whole file, so the second line is gone.
    EXPECT_EQ(read_text(text), "NEW\n");
    EXPECT_STREQ(model->identity_code, "NEW");
}

TEST(Players, PortsPaksAndMultitap) {
    LauncherSandbox sandbox;
    LaunchDescriptor d = {};
    d.max_players = 4;
    d.pak_count = 2;
    d.system_name = "NINTENDO 64";
    // The pak_count of 2 does not limit the Nintendo 64, which reports 4 pak ports here; the NES
    // model below reports 2.
    EXPECT_EQ(launcher_model_pak_port_count(model_for(d).get()), 4);
    d.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    auto nes = model_for(d);
    EXPECT_EQ(launcher_model_pak_port_count(nes.get()), 2);

    // A pak with a ROM path and state 0 is on; toggling switches it off, then on.
    launcher_model_set_tpak_rom(nes.get(), 1, "cart.gb");
    // Set by hand, so the check holds whatever state the ROM choice left behind.
    nes->settings.tpak_state[1] = 0;
    EXPECT_TRUE(launcher_model_tpak_enabled(nes.get(), 1));
    launcher_model_toggle_tpak(nes.get(), 1);
    EXPECT_EQ(nes->settings.tpak_state[1], -1);
    launcher_model_toggle_tpak(nes.get(), 1);
    EXPECT_EQ(nes->settings.tpak_state[1], 1);
    launcher_model_set_tpak_rom(nes.get(), 3, "outside.gb");  // beyond the pak ports
    EXPECT_STREQ(nes->settings.tpak_rom_path[3], "");

    d.system_name = "PLAYSTATION";
    auto psx = model_for(d);
    EXPECT_EQ(launcher_model_port_count(psx.get()), 2);
    launcher_model_toggle_multitap(psx.get());
    EXPECT_EQ(launcher_model_port_count(psx.get()), 4);
    psx->selected_player = 3;
    launcher_model_toggle_multitap(psx.get());
    // Two ports remain without the multitap, so the selection drops from index 3 to the last valid
    // one, 1.
    EXPECT_EQ(psx->selected_player, 1);
}

TEST(Players, MemoryCardsWithoutAHostCheck) {
    LauncherSandbox sandbox;
    LaunchDescriptor d = {};
    d.system_name = "PLAYSTATION";
    auto model = model_for(d);
    // Bit n - 1 stands for block n: 1 + 4 + 32 = 37 here, and 1 + 8 = 9 for the second card.
    EXPECT_EQ(launcher_model_memcard_block_mask(model.get(), 0), 37);  // blocks 1, 3 and 6
    EXPECT_EQ(launcher_model_memcard_block_mask(model.get(), 1), 9);   // blocks 1 and 4
    const std::string card = sandbox.file("card1.mcd");
    launcher_model_create_memcard(model.get(), 0, card.c_str());
    EXPECT_TRUE(model->memcard_created[0]);
    EXPECT_EQ(launcher_model_memcard_block_mask(model.get(), 0), 0);
    EXPECT_EQ(std::string(model->settings.memcard_path[0]), card);
}

TEST(Players, BlankMemoryCardIsCreatedExclusively) {
    LauncherSandbox sandbox;
    const std::string card = sandbox.file("blank.mcd");
    ASSERT_EQ(memcard_write_blank(card.c_str()), 0);
    const std::vector<uint8_t> image = read_bytes(card);
    ASSERT_EQ(image.size(), 131072u);
    EXPECT_EQ(image[0], 'M');
    EXPECT_EQ(image[1], 'C');
    // Byte 127 is the XOR of the 127 before it; 'M' ^ 'C' is 0x4D ^ 0x43 = 0x0E, so the other
    // bytes must cancel out. The loop below checks the same rule for the 64 frames of block 0.
    EXPECT_EQ(image[127], 0x0E);
    EXPECT_EQ(image[128], 0xA0);            // directory frame 1: free
    EXPECT_EQ(image[16 * 128], 0xFF);       // broken-frame list
    EXPECT_EQ(image[40 * 128], 0x00);       // unused frames
    EXPECT_EQ(image[8192], 0xFF);           // blocks 1..15
    for (int frame = 0; frame < 64; ++frame) {
        uint8_t sum = 0;
        for (int i = 0; i < 127; ++i) sum ^= image[size_t(frame * 128 + i)];
        EXPECT_EQ(sum, image[size_t(frame * 128 + 127)]) << frame;
    }
    struct stat info = {};
    ASSERT_EQ(stat(card.c_str(), &info), 0);
    // The umask can be read just by setting it, so the lambda sets 0 and puts the old value back
    // at once. The card must get mode 0666 less those bits, as an ordinary new file would.
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~[] { const mode_t m = umask(0); umask(m); return m; }());
    // An existing file is never replaced.
    write_text(card, "keep me");
    EXPECT_EQ(memcard_write_blank(card.c_str()), -1);
    EXPECT_EQ(read_text(card), "keep me");
    EXPECT_EQ(memcard_write_blank(""), -1);
    EXPECT_EQ(memcard_write_blank(sandbox.file("no/such/dir/card.mcd").c_str()), -1);
}

TEST(Players, SolarSettingsAreTrimmedAndClamped) {
    LauncherSandbox sandbox;
    LaunchDescriptor d = {};
    d.system_name = "GAME BOY ADVANCE";
    d.solar_sensor = 1;
    auto model = model_for(d);
    // Trimming comes before the cut to 15 characters; the other order would spend three of them on
    // the leading blanks.
    launcher_model_set_solar_postal_code(model.get(), " \t 1234567890123456789 ");
    EXPECT_STREQ(model->settings.solar_postal_code, "123456789012345");
    launcher_model_set_solar_country(model.get(), "  NZ\t");
    EXPECT_STREQ(model->settings.solar_country, "NZ");
    launcher_model_set_solar_level(model.get(), 12);
    launcher_model_set_solar_full_sun(model.get(), 100);
    EXPECT_EQ(model->settings.solar_level, 8);
    // Full sun has a lower limit, so 100 is raised to 300, while level 12 is lowered to 8.
    EXPECT_EQ(model->settings.solar_full_sun, 300);
}
