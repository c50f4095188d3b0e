// Disk images and sides: the three image forms, the raw track the drive
// head sees, side insert and eject, and the drive's write path.
#include <gtest/gtest.h>

#include "fds_test_disk.h"

using namespace fds_test;

namespace {

// Zero bytes before the first block: indices 0 to 3536 are gap, the block's 0x80 mark sits at 3537
// and its code byte at 3538. The tests below walk the track from here.
constexpr uint32_t leading_gap = 3537;

// One row of the table. sides and side_length are compared only when loads is true, so refused
// images carry zeros there.
struct FormCase {
    const char* name;
    std::vector<uint8_t> image;
    bool qd_option;
    bool loads;
    uint32_t sides;
    uint32_t side_length;
};

// Builds the disk-info and file-amount blocks only. They take 56 + 2 and 2 + 2 bytes, 62 in all,
// and the rest of the side is zero.
std::vector<uint8_t> qd_side(uint8_t side) {
    // .qd: every block carries its CRC, sides of 65536 bytes.
    std::vector<uint8_t> bytes;
    // The block comes by value, and its CRC is taken before the two CRC bytes are appended, low
    // byte first, so the CRC never covers itself.
    const auto add_block = [&bytes](std::vector<uint8_t> block) {
        const uint16_t crc = fds_block_crc(block.data(), block.size());
        block.push_back(uint8_t(crc));
        block.push_back(uint8_t(crc >> 8));
        bytes.insert(bytes.end(), block.begin(), block.end());
    };
    add_block(disk_info_block(side));
    add_block({2, 0});
    bytes.resize(fds_qd_side_size, 0);
    return bytes;
}

TEST(FdsImage, FormsAndSideCounts) {
    std::vector<uint8_t> raw_plus = plain_side(0, {1});
    const std::vector<uint8_t> second = plain_side(1, {2});
    raw_plus.insert(raw_plus.end(), second.begin(), second.end());
    // The 100 trailing bytes are less than a side, so they must not count as a third one.
    raw_plus.resize(raw_plus.size() + 100, 0xEE);
    std::vector<uint8_t> qd = qd_side(0);
    const std::vector<uint8_t> qd1 = qd_side(1);
    qd.insert(qd.end(), qd1.begin(), qd1.end());
    std::vector<uint8_t> qd_bad_crc = qd;
    // The first block fills bytes 0 to 55, so 56 is the low byte of its CRC. With it flipped, the
    // 131072 bytes are cut as raw sides of 65500: still two sides, with 72 bytes left over.
    qd_bad_crc[56] ^= 0xFF;
    std::vector<uint8_t> fifty_eight = disk_info_block(0);
    // Long enough for the first block and two CRC bytes, yet far short of a side. The disk
    // signature alone must not make it load.
    fifty_eight.resize(58, 0);
    std::vector<uint8_t> short_fwnes = two_sided_image();
    // After the 16-byte header, 70000 bytes end partway through the second side. The header's
    // count of two still decides the result.
    short_fwnes.resize(16 + 70000);
    const FormCase cases[] = {
        {"fwNES two sides", two_sided_image(), false, true, 2, fds_side_size},
        {"fwNES shorter than its sides", short_fwnes, false, true, 2, fds_side_size},
        {"raw two sides and 100 bytes", raw_plus, false, true, 2, fds_side_size},
        {"qd by its first block's CRC", qd, false, true, 2, fds_qd_side_size},
        {"qd with a bad first CRC reads as raw", qd_bad_crc, false, true, 2, fds_side_size},
        {"anything under the QD option", std::vector<uint8_t>(131072, 0), true, true, 2, fds_qd_side_size},
        {"58 bytes of disk info", fifty_eight, false, false, 0, 0},
        {"no disk signature", std::vector<uint8_t>(70000, 0), false, false, 0, 0},
        {"fwNES with no side", fwnes({}), false, false, 0, 0},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        FdsOptions options;
        fds_options_init(options);
        options.qd = c.qd_option;
        // Every row starts from a known two-sided disk. That is what gives the side count checked
        // after a refusal its meaning.
        ASSERT_EQ(load_disk(two_sided_image()), true);
        const bool loaded = load_disk(c.image, &options);
        EXPECT_EQ(loaded, c.loads);
        if (!loaded) {
            EXPECT_EQ(fds_side_count(), 2u) << "a refused image leaves the previous disk";
            continue;
        }
        EXPECT_EQ(fds_side_count(), c.sides);
        uint32_t length = 0;
        ASSERT_NE(fds_side_data(0, length), nullptr);
        EXPECT_EQ(length, c.side_length);
    }
}

TEST(FdsImage, RawTrackHasGapsMarksAndCrcs) {
    ASSERT_TRUE(load_disk(two_sided_image()));
    uint32_t length = 0;
    const uint8_t* track = fds_side_data(0, length);
    ASSERT_EQ(length, fds_side_size);
    for (uint32_t i = 0; i < leading_gap; ++i) ASSERT_EQ(track[i], 0) << i;
    EXPECT_EQ(track[leading_gap], 0x80);
    const std::vector<uint8_t> info = disk_info_block(0);
    // The block's bytes follow the mark directly. With 1 mark byte and 56 block bytes, the CRC
    // lands at leading_gap + 57 and + 58, low byte first.
    EXPECT_EQ(0, std::memcmp(track + leading_gap + 1, info.data(), info.size()));
    const uint16_t crc = fds_block_crc(info.data(), info.size());
    EXPECT_EQ(track[leading_gap + 57], uint8_t(crc));
    EXPECT_EQ(track[leading_gap + 58], uint8_t(crc >> 8));
    uint32_t mark = 0;
    EXPECT_TRUE(fds_side_has_disk_header(track, length, &mark));
    EXPECT_EQ(mark, leading_gap);
    // The baseline is the same track.
    uint32_t base_length = 0;
    const uint8_t* base = fds_side_baseline(0, base_length);
    ASSERT_EQ(base_length, length);
    EXPECT_EQ(0, std::memcmp(base, track, length));
}

TEST(FdsImage, PlaceholderCrcsAndEmptyFiles) {
    FdsOptions options;
    fds_options_init(options);
    // In this mode the track gets two fixed bytes where a computed CRC would stand, so the loop
    // below can expect the same pair after each block.
    options.crc_mode = fds_crc_mesen;
    ASSERT_TRUE(load_disk(fwnes({plain_side(0, {})}), &options));
    uint32_t length = 0;
    const uint8_t* track = fds_side_data(0, length);
    // Blocks of 56, 2, 16 and 1 byte (a file of size 0 is its code alone),
    // each behind its mark and followed by 0x4D 0x62 and a 122-byte gap.
    uint32_t at = leading_gap;
    // Starting at 3537, the marks fall at 3537, 3718, 3845 and 3986. The first step, for example,
    // is 1 + 56 + 2 + 122 = 181. The walk ends at 4112.
    for (uint32_t block : {56u, 2u, 16u, 1u}) {
        ASSERT_EQ(track[at], 0x80) << block;
        EXPECT_EQ(track[at + 1 + block], 0x4D) << block;
        EXPECT_EQ(track[at + 2 + block], 0x62) << block;
        at += 1 + block + 2 + 122;
    }
    // plain_side writes exactly four blocks and then zeros, and a zero is no block code, so no
    // mark may follow.
    EXPECT_EQ(track[at], 0) << "no fifth block";
}

// A file-data block at the very start of a side has no header before it:
// its size reads as zero instead of reading before the side's bytes (the
// sanitizer build catches a read outside the image).
TEST(FdsImage, FileDataBlockAtTheStartOfASide) {
    for (const bool qd : {false, true}) {
        std::vector<uint8_t> side(qd ? fds_qd_side_size : fds_side_size, 0);
        side[0] = 4;
        FdsOptions options;
        fds_options_init(options);
        options.qd = qd;
        // The QD image begins with the side itself, so nothing in the buffer precedes the code
        // byte. The fwNES form has its 16-byte header in front.
        const std::vector<uint8_t> exact = qd ? side : fwnes({side});
        ASSERT_TRUE(load_disk(exact, &options)) << qd;
        uint32_t length = 0;
        const uint8_t* track = fds_side_data(0, length);
        EXPECT_EQ(track[leading_gap], 0x80);
        EXPECT_EQ(track[leading_gap + 1], 4);
    }
}

TEST(FdsImage, InsertEjectAndBootSide) {
    FdsOptions options;
    fds_options_init(options);
    options.boot_side = 5;
    ASSERT_TRUE(load_disk(two_sided_image(), &options));
    EXPECT_EQ(fds_current_side(), -1) << "boot side 5 of two leaves the drive empty";
    // An empty drive has nothing to eject. Sides count from 0, so side 2 is already past the end
    // of this disk.
    EXPECT_FALSE(fds_eject());
    EXPECT_FALSE(fds_insert(2));
    EXPECT_TRUE(fds_insert(1));
    EXPECT_FALSE(fds_insert(0)) << "a side is in the drive";
    EXPECT_EQ(fds_current_side(), 1);
    EXPECT_TRUE(fds_eject());
    EXPECT_EQ(fds_current_side(), -1);
}

TEST(FdsImage, DriveWritesCountOnlyChanges) {
    ASSERT_TRUE(load_disk(two_sided_image()));
    uint32_t flags = 0;
    // Taken before the first write, so both checks below measure against the same starting point.
    const uint64_t generation = fds_image_generation();
    fds_disk_write_byte(10, 0, flags);  // the byte there is already 0
    EXPECT_EQ(flags & 0x20, 0x20u);
    EXPECT_EQ(fds_image_generation(), generation);
    EXPECT_EQ(fds_disk_write_count(), 0u);
    // The write run counts each byte the drive writes, changed or not, while the generation and
    // the write count move only when a byte's value changes.
    EXPECT_EQ(fds_disk.write_run.bytes_written, 1u);
    fds_disk_write_byte(11, 0x5A, flags);
    EXPECT_EQ(fds_image_generation(), generation + 1);
    EXPECT_EQ(fds_disk_write_count(), 1u);
    EXPECT_EQ(fds_disk.write_run.bytes_written, 2u);
    uint32_t length = 0;
    EXPECT_EQ(fds_side_data(0, length)[11], 0x5A);
    EXPECT_EQ(fds_side_baseline(0, length)[11], 0) << "the baseline stays";

    FdsOptions protect;
    fds_options_init(protect);
    protect.write_protect = 1;
    ASSERT_TRUE(load_disk(two_sided_image(), &protect));
    flags = 0;
    // Under write protection the byte is not stored and the 0x20 flag stays clear, unlike the
    // unchanged write above, which did set it.
    fds_disk_write_byte(11, 0x5A, flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(fds_side_data(0, length)[11], 0);
}

TEST(FdsImage, ReplaceSide) {
    ASSERT_TRUE(load_disk(two_sided_image()));
    std::vector<uint8_t> bytes(1000, 0x33);
    // Both refusals come before the generation is read: a side index past the end, then a length
    // of zero.
    EXPECT_FALSE(fds_replace_side(2, bytes.data(), 1000));
    EXPECT_FALSE(fds_replace_side(1, bytes.data(), 0));
    const uint64_t generation = fds_image_generation();
    EXPECT_TRUE(fds_replace_side(1, bytes.data(), 1000));
    EXPECT_EQ(fds_image_generation(), generation + 2) << "new length and new contents";
    uint32_t length = 0, base_length = 0;
    fds_side_data(1, length);
    fds_side_baseline(1, base_length);
    EXPECT_EQ(length, 1000u);
    // A replaced side can differ in length from its baseline, here 1000 bytes against a full side,
    // so code comparing the two must read both lengths.
    EXPECT_EQ(base_length, fds_side_size);
}

}  // namespace
