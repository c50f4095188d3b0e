// The disk adapter's wavetable voice at its edges, over the drive profiles:
// the gain cap, envelopes that stand still, the modulation table's writes
// and its reset entry, and what halt leaves on the output.
#include <gtest/gtest.h>

#include <cstdint>

#include "cartridge/fds_audio.h"
#include "cartridge/fds_disk.h"

namespace {

constexpr uint32_t profiles[] = {fds_profile_mesen, fds_profile_mesen2, fds_profile_hardware};

struct Snapshot {
    uint8_t bytes[fds_audio_debug_size];
    uint8_t vol_gain() const { return bytes[1]; }
    uint8_t mod_gain() const { return bytes[12]; }
    int8_t mod_counter() const { return int8_t(bytes[22]); }
    uint8_t mod_position() const { return bytes[24]; }
    uint8_t mod_entry(int i) const { return bytes[27 + i]; }
    uint8_t wave_position() const { return bytes[105]; }
    uint8_t level() const { return bytes[106]; }
};

Snapshot snapshot() {
    Snapshot s;
    fds_audio_debug_state(s.bytes);
    return s;
}

void power_on(uint32_t profile) {
    fds_audio_set_profile(profile);
    fds_audio_power_on();
}

void clock(int cycles) {
    for (int i = 0; i < cycles; ++i) fds_audio_clock();
}

// Wave write mode on, the samples in, write mode off; master volume 0 (full).
template <typename Sample>
void fill_wave(Sample sample) {
    fds_audio_write(0x4089, 0x80);
    for (int i = 0; i < 64; ++i) fds_audio_write(uint16_t(0x4040 + i), sample(i));
    fds_audio_write(0x4089, 0x00);
}

uint8_t read(uint16_t address, uint8_t open_bus) {
    uint8_t value = open_bus;
    EXPECT_TRUE(fds_audio_read(address, value));
    return value;
}

// At master volume 0 the level is gain x 36 x sample / 1152: the sample
// itself at gain 32.
TEST(FdsAudio, GainAbove32PlaysAt32AndReadsBackWhole) {
    for (uint32_t profile : profiles) {
        SCOPED_TRACE(profile);
        power_on(profile);
        fill_wave([](int) { return 63; });
        fds_audio_write(0x4080, 0x80 | 63);
        fds_audio_write(0x4084, 0x80 | 45);
        clock(1);
        EXPECT_EQ(snapshot().level(), 63);
        EXPECT_EQ(read(0x4090, 0x40), 0x40 | 63) << "bits 6-7 come from the open bus";
        EXPECT_EQ(read(0x4092, 0xC0), 0xC0 | 45);
    }
}

// An increasing envelope at speed 0 steps every master speed x 8 cycles,
// unless something holds both envelopes.
TEST(FdsAudio, EnvelopesStandStillWhenHeld) {
    struct Case {
        const char* name;
        uint8_t master_speed;
        uint8_t reg_4083;
        uint8_t steps;  // after 80 cycles
    };
    const Case cases[] = {
        {"running", 1, 0x00, 10},
        {"master speed 0", 0, 0x00, 0},
        {"envelopes disabled", 1, 0x40, 0},
        {"halted", 1, 0x80, 0},
    };
    for (uint32_t profile : profiles) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "profile " << profile << ": " << c.name);
            power_on(profile);
            fds_audio_write(0x408A, c.master_speed);
            fds_audio_write(0x4083, c.reg_4083);
            fds_audio_write(0x4080, 0x40);
            fds_audio_write(0x4084, 0x40);
            clock(80);
            EXPECT_EQ(snapshot().vol_gain(), c.steps);
            EXPECT_EQ(snapshot().mod_gain(), c.steps);
        }
    }
}

TEST(FdsAudio, TableWritesOnlyWhileTheModulatorIsOff) {
    power_on(fds_profile_mesen);
    fds_audio_write(0x4087, 0x80);
    fds_audio_write(0x4088, 0x0B);
    Snapshot s = snapshot();
    EXPECT_EQ(s.mod_entry(0), 3);
    EXPECT_EQ(s.mod_entry(1), 3);
    EXPECT_EQ(s.mod_position(), 2);

    fds_audio_write(0x4087, 0x00);  // running, at frequency 0 so it stays put
    fds_audio_write(0x4088, 0x07);
    s = snapshot();
    EXPECT_EQ(s.mod_entry(2), 0);
    EXPECT_EQ(s.mod_entry(3), 0);
    EXPECT_EQ(s.mod_position(), 2);
}

// One modulator step at frequency $FFF takes 17 cycles; the counter is a
// 7-bit signed value that wraps, except that entry 4 resets it.
TEST(FdsAudio, ModulatorStepsAndTheResetEntry) {
    struct Case {
        uint8_t entry;
        uint8_t reg_4085;
        int8_t counter;
    };
    const Case cases[] = {
        {4, 0x3F, 0}, {4, 0x40, 0}, {4, 0x01, 0}, {1, 0x3F, -64}, {7, 0x40, 63}, {3, 0x3E, -62}, {0, 0x05, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << int(c.entry) << " from $" << std::hex << int(c.reg_4085));
        power_on(fds_profile_mesen);
        fds_audio_write(0x4087, 0x80);
        for (int i = 0; i < 32; ++i) fds_audio_write(0x4088, c.entry);
        fds_audio_write(0x4085, c.reg_4085);
        fds_audio_write(0x4086, 0xFF);
        fds_audio_write(0x4087, 0x0F);
        clock(16);
        EXPECT_EQ(snapshot().mod_position(), 0);
        clock(1);
        EXPECT_EQ(snapshot().mod_position(), 1);
        EXPECT_EQ(snapshot().mod_counter(), c.counter);
    }
}

// A voice playing samples 63 - i is halted, then (optionally) the first
// sample is rewritten in wave write mode and the gain halved. "mesen"
// forces the first sample at the current gain; the exact profiles freeze
// the level while the wave is being written.
TEST(FdsAudio, HaltPerProfile) {
    struct Case {
        uint32_t profile;
        bool wave_write;
        int level;  // -1: the level before the halt
    };
    const Case cases[] = {
        {fds_profile_mesen, false, 16 * 36 * 63 / 1152},
        {fds_profile_mesen2, false, 16 * 36 * 63 / 1152},
        {fds_profile_hardware, false, 16 * 36 * 63 / 1152},
        {fds_profile_mesen, true, 16 * 36 * 20 / 1152},
        {fds_profile_mesen2, true, -1},
        {fds_profile_hardware, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "profile " << c.profile << (c.wave_write ? ", wave write" : ""));
        power_on(c.profile);
        fill_wave([](int i) { return 63 - i; });
        fds_audio_write(0x4080, 0x80 | 32);
        fds_audio_write(0x4082, 0xFF);
        fds_audio_write(0x4083, 0x0F);
        clock(100);
        const Snapshot playing = snapshot();
        ASSERT_GT(playing.wave_position(), 0);

        fds_audio_write(0x4083, 0x80);
        if (c.wave_write) {
            fds_audio_write(0x4089, 0x80);
            fds_audio_write(0x4040, 20);
        }
        fds_audio_write(0x4080, 0x80 | 16);
        clock(50);
        const Snapshot halted = snapshot();
        EXPECT_EQ(halted.level(), c.level < 0 ? playing.level() : c.level);
        EXPECT_EQ(halted.wave_position(), 0);
    }
}

}  // namespace
