// The disk system's runtime parts: BIOS checks, the HLE words, the disk swap
// controller and its HOST section, the disk state block, and the disk-save
// writer's refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "cartridge/fds_state.h"
#include "fds_test_disk.h"
#include "runtime/disk_control.h"
#include "runtime/disk_save.h"
#include "runtime/fds_bios.h"

using namespace fds_test;

namespace {

// The process id keeps test runs that share a temporary directory apart. Within one run a name
// gives the same path each time, so bios.bin and bios.toml end up side by side with the same stem.
std::string temp(const char* name) {
    return std::string(::testing::TempDir()) + "/fds-" + std::to_string(getpid()) + "-" + name;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// disk before the caller goes on. An existing file is replaced.
void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A missing file reads as an empty string, so a comparison with expected contents fails instead of
// crashing.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FdsBios, ChecksAndChoices) {
    const std::string bios = temp("bios.bin");
    // The right size with the wrong contents, so only the CRC can refuse it.
    write_file(bios, std::string(8192, '\0'));
    BiosCheck check = {};
    EXPECT_EQ(bios_check_file(bios.c_str(), 0, false, check), bios_wrong);
    EXPECT_STREQ(check.message, "Not the FDS BIOS: 8192 bytes, CRC D8F49994 (expected 8192 bytes, CRC 5E607DCF)");
    // The sidecar has the BIOS file's name with .toml in place of .bin. Its CRC replaces the
    // built-in one, and the same zeros now pass.
    write_file(temp("bios.toml"), "# ours\n crc32 = \"0xD8F49994\"\n");
    EXPECT_EQ(bios_check_file(bios.c_str(), 0, true, check), bios_good);
    ASSERT_NE(check.data, nullptr);
    bios_check_release(check);
    // The expected CRC: the caller's, else the sidecar's; the size is fixed.
    write_file(temp("bios.toml"), " crc32 = 0xD8F49994\n size = 4096\n");
    uint32_t size = 0;
    // A nonzero CRC from the caller wins over the sidecar's; zero means none was given. The
    // sidecar's size of 4096 has no effect, and its CRC is read with or without quotes.
    EXPECT_EQ(bios_expected_crc(bios.c_str(), 0x12345678, size), 0x12345678u);
    EXPECT_EQ(size, 8192u);
    EXPECT_EQ(bios_expected_crc(bios.c_str(), 0, size), 0xD8F49994u);
    EXPECT_EQ(size, 8192u);
    // With neither a caller's CRC nor a sidecar the result is 0.
    EXPECT_EQ(bios_expected_crc("/nonexistent/bios.bin", 0, size), 0u);
    write_file(temp("bios.toml"), "# ours\n crc32 = \"0xD8F49994\"\n");

    // A missing config.ini file falls through to game.toml's.
    BiosSources sources = {nullptr, "/nonexistent/bios.bin", bios.c_str(), 0};
    EXPECT_EQ(bios_choose(sources, false, check), bios_good);
    EXPECT_STREQ(check.message, "The selected file is gone; FDS BIOS OK (CRC D8F49994), from game.toml [fds] bios");
    sources = {nullptr, "/nonexistent/bios.bin", nullptr, 0};
    EXPECT_EQ(bios_choose(sources, false, check), bios_unreadable);
    EXPECT_STREQ(check.message, "The selected file is gone. No FDS BIOS selected");
    // A path given by --fds-bios rules out any fallback: the good game.toml file is not tried,
    // even though the named one cannot be read.
    sources = {"/dev/zero", nullptr, bios.c_str(), 0};
    EXPECT_EQ(bios_choose(sources, false, check), bios_unreadable) << "--fds-bios is the only candidate";
    EXPECT_STREQ(check.message, "Cannot read --fds-bios /dev/zero");
}

TEST(FdsHle, Words) {
    uint8_t values[2] = {fds_hle_not_given, fds_hle_not_given};
    const char* bad = nullptr;
    size_t length = 0;
    // values[0] is auto-swap and values[1] is fast-load. Case does not matter, hyphen and
    // underscore are alike, and a leading NO_ turns the word's value to 0.
    EXPECT_TRUE(fds_hle_parse_words("Fast-Load,NO_AUTO_SWAP", values, &bad, &length));
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 1);
    // Spaces, a plus sign and a tab all separate words, and later words override earlier ones: all
    // gives 1, off gives 0, on gives 1 again.
    EXPECT_TRUE(fds_hle_parse_words("all + off\ton", values, &bad, &length));
    EXPECT_EQ(values[0], 1);
    EXPECT_FALSE(fds_hle_parse_words("auto-swap fast", values, &bad, &length));
    // The refused word is reported as a pointer and a length, so it must be read with that length
    // and not as a terminated string.
    EXPECT_EQ(std::string(bad, length), "fast");
}

// The fake drive lives in globals because the callbacks capture nothing and ignore their context
// pointer. The tests share it, so a test must set, or put back, what another one relies on.
int fake_side = 0;
int fake_count = 2;
bool fake_writing = false;
int fake_ejects = 0;
DiskSwapOps fake_ops() {
    DiskSwapOps ops = {};
    ops.current_side = [](void*) { return fake_side; };
    ops.side_count = [](void*) { return fake_count; };
    ops.eject = [](void*) {
        // Side -1 stands for an empty drive.
        fake_side = -1;
        fake_ejects += 1;
    };
    ops.insert = [](void*, int side) {
        fake_side = side;
        return true;
    };
    ops.writing = [](void*) { return fake_writing; };
    return ops;
}

TEST(DiskSwap, PressesWithHumanTiming) {
    fake_side = 0;
    fake_ejects = 0;
    DiskSwap swap;
    disk_swap_init(swap, fake_ops());
    EXPECT_EQ(disk_swap_press(swap, 0, 0), disk_action_peek) << "the first press only shows the panel";
    EXPECT_EQ(fake_ejects, 0);
    // The last argument is the frame number. This press ejects side 0 at frame 10 and picks the
    // following side as the target.
    EXPECT_EQ(disk_swap_press(swap, 1000, 10), disk_action_swap);
    EXPECT_EQ(fake_side, -1);
    EXPECT_EQ(swap.target, 1);
    // Pressing again while the drive is empty restarts the wait. Counted from the eject, insertion
    // would come at frame 40; counted from this press at frame 20 it comes at 50, so the step at
    // 49 must do nothing.
    EXPECT_EQ(disk_swap_press(swap, 2000, 20), disk_action_next);
    EXPECT_EQ(swap.target, 0) << "the target moves on and wraps";
    EXPECT_FALSE(disk_swap_step(swap, 2100, 49));
    EXPECT_TRUE(disk_swap_step(swap, 2100, 50)) << "inserted 30 frames after the last change";
    EXPECT_EQ(fake_side, 0);

    // A press during a disk write waits for the write to end.
    fake_writing = true;
    EXPECT_EQ(disk_swap_press(swap, 2200, 60), disk_action_swap);
    EXPECT_EQ(fake_side, 0);
    EXPECT_FALSE(disk_swap_step(swap, 2300, 61));
    // The eject happens in the first step after the write ends, at frame 62, not at the press. The
    // insert at frame 92 is 30 frames after that eject.
    fake_writing = false;
    EXPECT_TRUE(disk_swap_step(swap, 2400, 62));
    EXPECT_EQ(fake_side, -1);
    EXPECT_TRUE(disk_swap_step(swap, 2500, 92));
    EXPECT_EQ(fake_side, 1);
}

TEST(DiskSwap, PanelText) {
    fake_side = 0;
    // With a single side the next target is the side already in the drive, which is why the panel
    // offers to reinsert it.
    fake_count = 1;
    DiskSwap swap;
    disk_swap_init(swap, fake_ops());
    // The first press changes no disk but opens the panel, so that there is a status to show.
    disk_swap_press(swap, 0, 0);
    DiskDriveStatus status;
    EXPECT_TRUE(disk_swap_status(swap, 100, status));
    char line1[64], line2[256];
    disk_status_text(status, nullptr, line1, sizeof line1, line2, sizeof line2);
    EXPECT_STREQ(line1, "DISK 1 SIDE A");
    EXPECT_STREQ(line2, "MOTOR OFF\nDISK AGAIN: REINSERT DISK 1 SIDE A");
    // The press test depends on two sides and does not set the count itself, so it is put back for
    // runs in another order.
    fake_count = 2;
}

TEST(DiskControl, HostSectionAndEvents) {
    uint8_t section[disk_host_state_size];
    ASSERT_EQ(disk_host_state_save(section, sizeof section), disk_host_state_size);
    EXPECT_TRUE(disk_host_state_load(section, sizeof section, false));
    EXPECT_FALSE(disk_host_state_load(section, sizeof section - 1, false)) << "39 bytes";
    // The first byte holds the version. The size is right again here, so only the version can
    // cause the refusal.
    section[0] = 2;
    EXPECT_FALSE(disk_host_state_load(section, sizeof section, false)) << "version 2";
    // An event name may carry the DISK_ prefix in capitals or stand bare in lower case. An insert
    // takes a side such as 2b, while the lone letter C is refused.
    EXPECT_TRUE(disk_event_add(30, "DISK_EJECT", ""));
    EXPECT_TRUE(disk_event_add(31, "insert", "2b"));
    EXPECT_FALSE(disk_event_add(32, "select", ""));
    EXPECT_FALSE(disk_event_add(32, "action", "1"));
    EXPECT_FALSE(disk_event_add(32, "insert", "C"));
    EXPECT_FALSE(disk_event_add(32, "press", nullptr));
}

TEST(FdsState, BlockRoundTripAndRefusals) {
    ASSERT_TRUE(load_disk(two_sided_image()));
    uint32_t flags = 0;
    fds_disk_write_byte(5000, 0x77, flags);
    // A call with no buffer returns the size needed, so the block can be allocated exactly.
    const size_t size = fds_state_save(nullptr, 0);
    std::vector<uint8_t> block(size);
    ASSERT_EQ(fds_state_save(block.data(), size), size);
    // Overwrites the saved byte, so that finding 0x77 again proves the load restored it. The
    // generation is read after this write, to count the load's change alone.
    fds_disk_write_byte(5000, 0x11, flags);
    const uint64_t generation = fds_image_generation();
    ASSERT_TRUE(fds_state_load(block.data(), size, true));
    uint32_t length = 0;
    EXPECT_EQ(fds_side_data(0, length)[5000], 0x77);
    EXPECT_EQ(fds_image_generation(), generation + 1) << "a loaded state counts as a change";

    std::vector<uint8_t> longer = block;
    longer.push_back(0);
    EXPECT_FALSE(fds_state_load(longer.data(), longer.size(), false)) << "one byte too many";
    std::vector<uint8_t> other_image = two_sided_image();
    // Offset 20 lies past the 14-byte signature at offsets 1 to 14, so the image still loads but
    // is no longer the one the block was saved from.
    other_image[16 + 20] ^= 1;  // inside the disk-info block
    ASSERT_TRUE(load_disk(other_image));
    EXPECT_FALSE(fds_state_load(block.data(), size, false)) << "another image";
    FdsOptions mesen_write;
    fds_options_init(mesen_write);
    // The image is the same as the block's and only an option differs, so a state is tied to both.
    mesen_write.write_at = fds_write_at_mesen;
    ASSERT_TRUE(load_disk(two_sided_image(), &mesen_write));
    EXPECT_FALSE(fds_state_load(block.data(), size, false)) << "other options";
}

// A disk save that cannot be written leaves the previous file; more than
// 255 changed sides do not fit the file's count byte and are refused.
TEST(DiskSave, FailedWritesKeepThePreviousFile) {
    const std::vector<uint8_t> image = two_sided_image();
    ASSERT_TRUE(load_disk(image));
    const std::string path = temp("disk.fdssave");
    // A leftover file would be loaded as a save. With no file the load succeeds, and
    // save_write_disk, which takes no path, later writes to this one.
    std::remove(path.c_str());
    FdsOptions options;
    fds_options_init(options);
    ASSERT_TRUE(disk_save_load(path.c_str(), nullptr, nullptr, image.data(), image.size(), options));
    uint32_t flags = 0;
    fds_disk_write_byte(5000, 0x77, flags);
    ASSERT_TRUE(save_write_disk(disk_save_reason_idle));
    const std::string saved = read_file(path);
    ASSERT_EQ(saved.substr(0, 8), std::string("QVFDSAV\x1A"));
    // A null result means the file is valid.
    EXPECT_EQ(disk_save_validate(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()), nullptr);

    // Every temporary name the atomic write could take is taken.
    for (int attempt = 0; attempt < 100; ++attempt)
        mkdir((path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt)).c_str(), 0700);
    // A second change, so that the failed save would have had something new to write and the file
    // comparison can notice it.
    fds_disk_write_byte(5001, 0x78, flags);
    EXPECT_FALSE(save_write_disk(disk_save_reason_idle));
    EXPECT_EQ(read_file(path), saved);
    // rfind with position 0 matches only at the start of the text, so this is a prefix check.
    EXPECT_EQ(std::string(save_disk_status_text()).rfind("SAVE FAILED", 0), 0u);
    for (int attempt = 0; attempt < 100; ++attempt)
        rmdir((path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt)).c_str());
}

TEST(DiskSave, MoreThan255ChangedSidesAreRefused) {
    std::vector<std::vector<uint8_t>> sides(256, plain_side(0, {1}));
    std::vector<uint8_t> raw;
    // The image is raw because a fwNES header holds its side count in one byte, where 256 would
    // become 0.
    for (const auto& side : sides) raw.insert(raw.end(), side.begin(), side.end());
    ASSERT_TRUE(load_disk(raw));
    ASSERT_EQ(fds_side_count(), 256u);
    const std::string path = temp("many.fdssave");
    write_file(path, "previous");
    FdsOptions options;
    fds_options_init(options);
    ASSERT_FALSE(disk_save_load(path.c_str(), nullptr, nullptr, raw.data(), raw.size(), options))
        << "the previous file is no disk save";
    std::remove(path.c_str());
    ASSERT_TRUE(disk_save_load(path.c_str(), nullptr, nullptr, raw.data(), raw.size(), options));
    // Written only after the load, which would refuse a file that is no disk save. The failing
    // write then has contents it must preserve.
    write_file(path, "previous");
    const std::vector<uint8_t> changed(100, 0x42);
    // Replacing a full side with 100 bytes makes each one differ from its baseline, so all 256
    // count as changed, one more than a byte can hold.
    for (int side = 0; side < 256; ++side) ASSERT_TRUE(fds_replace_side(side, changed.data(), 100));
    EXPECT_FALSE(save_write_disk(disk_save_reason_exit));
    EXPECT_EQ(read_file(path), "previous");
}

}  // namespace
