/*
 * Checks two lookups on which the launcher relies: how many disk sides a file holds, and which
 * profile belongs to a console. Side detection goes by content, size and extension together, and
 * answers 0 for whatever it does not accept. The profile table must give the same row by id and by
 * display name.
 */
#include <gtest/gtest.h>

#include <string>

#include "launcher/model/console_profile.h"
#include "runtime/disk_image_detect.h"
#include "launcher_test_support.h"

TEST(DiskImageDetect, LoaderRules) {
    TempDir dir;
    std::vector<uint8_t> fwnes = {'F', 'D', 'S', 0x1A, 2};
    // A 16-byte header and two sides of 65500 bytes, which agrees with the 2 in header byte 4.
    fwnes.resize(16 + 2 * 65500, 0);
    std::vector<uint8_t> raw = {0x01};
    for (char c : std::string("*NINTENDO-HVC*")) raw.push_back(uint8_t(c));
    raw.resize(65500, 0);
    std::vector<uint8_t> cartridge = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    cartridge.resize(16 + 16384 + 8192, 0);
    // The two zero-filled files have equal bytes, 2 times 65536, so the .QD extension alone makes
    // the difference. The cartridge shows the reverse: an .fds name does not help when the content
    // is something else.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int sides;
    } cases[] = {
        {"game.fds", fwnes, 2},
        {"raw.fds", raw, 1},
        {"zeros.QD", std::vector<uint8_t>(131072, 0), 2},
        {"zeros.bin", std::vector<uint8_t>(131072, 0), 0},
        {"cart.fds", cartridge, 0},
        {"empty.fds", {}, 0},
    };
    for (const auto& c : cases) {
        write_bytes(dir.file(c.name), c.bytes);
        EXPECT_EQ(disk_image_detect(dir.file(c.name).c_str()), c.sides) << c.name;
    }
    EXPECT_EQ(disk_image_detect(dir.file("missing.fds").c_str()), 0);
    EXPECT_EQ(disk_image_detect(nullptr), 0);
}

TEST(ConsoleProfiles, TheTableAnswersItsNames) {
    const ConsoleProfile* rows = console_profiles();
    // The order here must follow the table's rows, because they are compared by position.
    const char* ids[console_profile_count] = {"smsgg", "vb",  "nds", "gbc", "gb",  "genesis",
                                              "nes",   "n64", "gba", "psx", "snes"};
    for (int i = 0; i < console_profile_count; ++i) {
        EXPECT_STREQ(rows[i].id, ids[i]);
        EXPECT_STREQ(console_profile_for_system(rows[i].display_name)->id, ids[i]);
        EXPECT_LE(rows[i].button_count, 24);
        // A button's index must equal its place in the row.
        for (int b = 0; b < rows[i].button_count; ++b) EXPECT_EQ(rows[i].buttons[b].index, b);
    }
    const ConsoleProfile* nes = console_profile_by_id("nes");
    EXPECT_STREQ(nes->file_filter_label, "NES ROM (.nes)");
    EXPECT_STREQ(nes->renderer_labels[0], "Accelerated");
    EXPECT_STREQ(nes->settings_sections[2], "system");
    // A null entry marks the end of the sections.
    EXPECT_EQ(nes->settings_sections[3], nullptr);
    EXPECT_EQ(console_profile_by_id("psx")->hotkey_mask, 0xec391);
    EXPECT_EQ(console_profile_by_id("psx")->disc_kind, 1);
    EXPECT_EQ(console_profile_for_system("Atari"), nullptr);
}
