// The drive: byte timing, the timer IRQ, the end of the side, the write path
// and its block CRC, and the read of a block with a bad CRC, over the three
// drive profiles.
#include <gtest/gtest.h>

#include "fds_test_disk.h"

using namespace fds_test;

namespace {

constexpr uint32_t leading_gap = 3537;
constexpr uint8_t motor_read = 0x25;          // motor on, read mode
constexpr uint8_t motor_read_xfer = 0x65;     // ... and transfer enable
constexpr uint8_t motor_read_crc = 0x75;      // ... and CRC control
constexpr uint8_t motor_write_xfer = 0x61;    // motor on, write mode, transfer enable
constexpr uint8_t motor_write_crc = 0x71;

const uint32_t profiles[] = {fds_profile_mesen, fds_profile_mesen2, fds_profile_hardware};

// Steps until the head has moved on (one byte time); answers the cycles.
uint64_t step_one_byte() {
    const uint32_t position = fds_drive().position;
    uint64_t cycles = 0;
    while (fds_drive().position == position && cycles < 200000) {
        fds_drive_step();
        ++cycles;
    }
    return cycles;
}

void run_to(uint32_t position) {
    while (fds_drive().position < position) step_one_byte();
}

// The drive spun up and scanning from position 0.
void spin_up(uint8_t ctrl = motor_read) {
    step(1);  // motor off: the head goes back
    fds_cpu_write(0x4025, ctrl);
    step_one_byte();
}

TEST(FdsDrive, ByteTimingOverProfiles) {
    for (uint32_t profile : profiles) {
        SCOPED_TRACE(profile);
        const FdsOptions options = options_with_profile(profile);
        ASSERT_TRUE(load_disk(two_sided_image(), &options));
        step(1);
        fds_cpu_write(0x4025, motor_read);
        EXPECT_NE(read_register(0x4032) & 2, 0) << "not ready while spinning up";
        // The rewind step, then 50000 cycles of spin-up, then the first byte.
        EXPECT_EQ(step_one_byte(), 50002u);
        EXPECT_EQ(read_register(0x4032) & 7, 0) << "ready, writable, a disk in";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(step_one_byte(), 150u);
    }
}

TEST(FdsDrive, EmptyDriveStatus) {
    ASSERT_TRUE(load_disk(two_sided_image()));
    ASSERT_TRUE(fds_eject());
    EXPECT_EQ(read_register(0x4032) & 7, 7);
}

TEST(FdsDrive, TimerIrq) {
    ASSERT_TRUE(load_disk(two_sided_image()));
    fds_cpu_write(0x4020, 10);
    fds_cpu_write(0x4021, 0);
    fds_cpu_write(0x4022, 2);
    step(10);
    EXPECT_FALSE(fds_irq_pending());
    step(1);
    EXPECT_TRUE(fds_irq_pending());
    EXPECT_EQ(read_register(0x4030) & 1, 1);
    EXPECT_FALSE(fds_irq_pending()) << "reading $4030 acknowledges";
    step(20);
    EXPECT_FALSE(fds_irq_pending()) << "without repeat the timer stops";

    // Reload 0 with repeat: pending again at every cycle.
    fds_cpu_write(0x4020, 0);
    fds_cpu_write(0x4022, 3);
    for (int i = 0; i < 3; ++i) {
        step(1);
        EXPECT_TRUE(fds_irq_pending());
        read_register(0x4030);
    }
    // Disk registers off: $4022 stops the timer instead of starting it.
    fds_cpu_write(0x4023, 0);
    fds_cpu_write(0x4022, 3);
    step(5);
    EXPECT_FALSE(fds_irq_pending());
}

TEST(FdsDrive, EndOfSideOverProfiles) {
    for (uint32_t profile : profiles) {
        SCOPED_TRACE(profile);
        const FdsOptions options = options_with_profile(profile);
        ASSERT_TRUE(load_disk(two_sided_image(), &options));
        spin_up(0x80 | motor_read);  // byte IRQs on, transfers off
        uint32_t length = 0;
        fds_side_data(0, length);
        fds_drive().position = length - 1;
        EXPECT_TRUE(fds_motor_on());
        step_one_byte();
        EXPECT_FALSE(fds_motor_on());
        EXPECT_EQ(fds_drive().at_end, 1);
        EXPECT_EQ(fds_irq_pending(), profile != fds_profile_mesen);
        EXPECT_EQ((read_register(0x4030) & 0x40) != 0, profile == fds_profile_hardware);
    }
}

// Writes a block (mark, code 3 and 15 bytes) behind the head, then the
// drive's CRC: the track holds the block CRC whatever the profile's CRC form.
TEST(FdsDrive, WrittenBlockCarriesItsCrcOverProfiles) {
    const std::vector<uint8_t> block = {3, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xAA, 0x55, 0xFF, 0x10, 0x20};
    const uint16_t crc = fds_block_crc(block.data(), block.size());
    for (uint32_t profile : profiles) {
        SCOPED_TRACE(profile);
        const FdsOptions options = options_with_profile(profile);
        ASSERT_TRUE(load_disk(two_sided_image(), &options));
        spin_up();
        run_to(100);
        fds_cpu_write(0x4024, 0x80);
        fds_cpu_write(0x4025, motor_write_xfer);
        const uint32_t start = fds_drive().position;
        step_one_byte();
        EXPECT_EQ(fds_drive().transfer, 1) << "the drive asks for the next byte";
        for (uint8_t byte : block) {
            fds_cpu_write(0x4024, byte);
            step_one_byte();
        }
        fds_cpu_write(0x4025, motor_write_crc);
        step_one_byte();
        step_one_byte();
        uint32_t length = 0;
        const uint8_t* track = fds_side_data(0, length);
        EXPECT_EQ(track[start], 0x80);
        EXPECT_EQ(0, std::memcmp(track + start + 1, block.data(), block.size()));
        EXPECT_EQ(track[start + 17], uint8_t(crc));
        EXPECT_EQ(track[start + 18], uint8_t(crc >> 8));
        fds_cpu_write(0x4025, motor_read);  // motor stays on; the write run closes
        step_one_byte();
        EXPECT_EQ(fds_disk.write_run.open, 0);
    }
}

struct BadCrcCase {
    uint32_t profile;
    bool qd;
    bool crc_check;
    bool visible;  // $4030 bit 4 shows the error
};

// Reads the disk-info block through its two CRC bytes with one byte damaged.
TEST(FdsDrive, BadCrcAndWhereItShows) {
    const BadCrcCase cases[] = {
        {fds_profile_mesen, false, false, false},  {fds_profile_mesen, false, true, true},
        {fds_profile_mesen2, false, false, false}, {fds_profile_mesen2, true, false, true},
        {fds_profile_hardware, false, false, true},
    };
    for (const BadCrcCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile << " qd " << c.qd << " check " << c.crc_check);
        FdsOptions options = options_with_profile(c.profile);
        options.crc_check = c.crc_check;
        options.qd = c.qd;
        std::vector<uint8_t> image;
        uint32_t crc_at = leading_gap + 57;
        if (c.qd) {
            std::vector<uint8_t> info = disk_info_block(0);
            const uint16_t crc = fds_block_crc(info.data(), info.size());
            info.push_back(uint8_t(crc));
            info.push_back(uint8_t(crc >> 8));
            image = info;
            image.resize(fds_qd_side_size, 0);
            crc_at = leading_gap + 57;
        } else {
            image = fwnes({plain_side(0, {1, 2, 3})});
        }
        for (const bool damaged : {false, true}) {
            ASSERT_TRUE(load_disk(image, &options));
            if (damaged) {
                uint32_t length = 0;
                std::vector<uint8_t> track(fds_side_data(0, length), fds_side_data(0, length) + length);
                track[leading_gap + 20] ^= 0x01;
                ASSERT_TRUE(fds_replace_side(0, track.data(), length));
            }
            spin_up();
            run_to(leading_gap - 10);
            fds_cpu_write(0x4025, motor_read_xfer);
            run_to(crc_at + 1);  // the first CRC byte has passed
            fds_cpu_write(0x4025, motor_read_crc);
            step_one_byte();     // the second CRC byte: the verdict
            EXPECT_EQ(fds_drive().bad_crc, damaged ? 1 : 0);
            EXPECT_EQ((read_register(0x4030) & 0x10) != 0, damaged && c.visible);
        }
    }
}

}  // namespace
