// Channel units: length counter loads, halts and reload timing, sweeps,
// envelopes, the triangle's linear counter and frozen output, pulse muting.
#include <gtest/gtest.h>

#include "test_machine.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

class ApuChannels : public ::testing::Test {
protected:
    void SetUp() override {
        apu_output_enable(false, 0);
        apu_set_channel_mask(0);
        test_machine_load(test_program({}));
    }
    void TearDown() override {
        apu_output_enable(false, 0);
        apu_set_channel_mask(0);
    }
    // Places the frame counter so that the next step is the given point.
    static void next_step_is(uint16_t counter) {
        apu.reset_delay = 0xFF;
        apu.counter = uint16_t(counter - 1);
    }
};

TEST_F(ApuChannels, LengthLoadLandsInTheNextStepOnlyWhileEnabled) {
    apu_write_register(0x4003, 0x08);  // disabled: ignored
    apu_step();
    EXPECT_EQ(apu.len[0].length_counter, 0);
    apu_write_register(0x4015, 0x01);
    apu_write_register(0x4003, 0x08);
    EXPECT_EQ(apu.len[0].length_counter, 0);
    EXPECT_EQ(apu_read_status() & 1, 0);
    apu_step();
    EXPECT_EQ(apu.len[0].length_counter, 254);
    EXPECT_EQ(apu_read_status() & 1, 1);
    apu_write_register(0x4015, 0x00);  // disabling zeroes the counter at once
    EXPECT_EQ(apu.len[0].length_counter, 0);
    EXPECT_EQ(apu_read_status() & 1, 0);
}

TEST_F(ApuChannels, LengthTableCoversAll32Indices) {
    const uint8_t expected[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                                  12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};
    apu_write_register(0x4015, 0x08);
    for (int index = 0; index < 32; ++index) {
        apu.len[3].length_counter = 0;
        apu_write_register(0x400F, uint8_t(index << 3));
        apu_step();
        EXPECT_EQ(apu.len[3].length_counter, expected[index]) << index;
    }
}

// A load written in the step before a half clock only lands when the
// counter is 0 at that clock (11.len_reload_timing).
TEST_F(ApuChannels, LoadBeforeHalfClockLandsOnlyOnAZeroCounter) {
    struct Case {
        uint8_t counter_before;
        uint8_t expected;
    };
    for (const Case c : {Case{0, 254}, Case{5, 4}}) {
        SCOPED_TRACE(int(c.counter_before));
        test_machine_load(test_program({}));
        apu_write_register(0x4015, 0x01);
        apu.len[0].length_counter = c.counter_before;
        next_step_is(14913);
        apu_write_register(0x4003, 0x08);
        apu_step();
        EXPECT_EQ(apu.len[0].length_counter, c.expected);
        apu_step();
        EXPECT_EQ(apu.len[0].length_counter, c.expected) << "a dropped load does not come back";
    }
}

// The halt bit is copied at the end of each step, so a write just before
// the half clock acts one step late (10.len_halt_timing).
TEST_F(ApuChannels, HaltWrittenJustBeforeTheHalfClockActsOneStepLate) {
    struct Case {
        uint8_t halt_before, halt_written;
        uint8_t expected;
    };
    for (const Case c : {Case{0, 0x20, 9}, Case{0x20, 0, 10}}) {
        SCOPED_TRACE(int(c.halt_written));
        test_machine_load(test_program({}));
        apu_write_register(0x4015, 0x01);
        apu_write_register(0x4000, c.halt_before);
        apu_step();
        apu.len[0].length_counter = 10;
        next_step_is(14913);
        apu_write_register(0x4000, c.halt_written);
        apu_step();
        EXPECT_EQ(apu.len[0].length_counter, c.expected);
    }
}

TEST_F(ApuChannels, SweepMovesThePeriodAtTheHalfClock) {
    struct Case {
        int channel;
        uint16_t period;
        uint8_t sweep;  // $4001/$4005
        uint16_t expected;
    };
    const Case cases[] = {
        {0, 0x100, 0x81, 0x180},  // up by period >> 1
        {0, 0x100, 0x89, 0x07F},  // pulse 1 negates one lower
        {1, 0x100, 0x89, 0x080},  // pulse 2 negates exactly
        {0, 0x100, 0x01, 0x100},  // disabled
        {0, 0x100, 0x80, 0x100},  // shift 0 never updates
        {0, 0x007, 0x81, 0x007},  // period below 8 never updates
        {1, 0x600, 0x81, 0x600},  // target past $7FF never updates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " " << c.period << " " << int(c.sweep));
        test_machine_load(test_program({}));
        apu_output_enable(true, 48000);
        const uint16_t base = uint16_t(0x4000 + 4 * c.channel);
        apu_write_register(uint16_t(base + 1), c.sweep);
        apu_write_register(uint16_t(base + 2), uint8_t(c.period));
        apu_write_register(uint16_t(base + 3), uint8_t(c.period >> 8));
        apu.pulse[c.channel].sweep_divider = 0;
        next_step_is(14913);
        apu_step();
        EXPECT_EQ(apu.pulse[c.channel].period, c.expected);
        apu_output_enable(false, 0);
    }
}

// With audio on, a pulse sounds only with a period of 8 or more and a
// sweep target below $800, sweep enabled or not.
TEST_F(ApuChannels, PulseIsMutedByPeriodAndSweepTarget) {
    struct Case {
        uint16_t period;
        uint8_t sweep;
        bool audible;
    };
    const Case cases[] = {
        {0x100, 0x00, true},  {0x007, 0x00, false}, {0x008, 0x00, true},
        {0x400, 0x00, false},  // shift 0: target = 2 x period = $800, sweep disabled
        {0x400, 0x01, true},  {0x600, 0x01, false}, {0x600, 0x09, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.period << " " << int(c.sweep));
        test_machine_load(test_program({}));
        apu_output_enable(true, 48000);
        apu_set_channel_mask(0x1E);  // pulse 1 alone: the triangle holds a level even when silent
        apu_write_register(0x4015, 0x01);
        apu_write_register(0x4000, 0xDF);  // 25 % negated, constant volume 15
        apu_write_register(0x4001, c.sweep);
        apu_write_register(0x4002, uint8_t(c.period));
        apu_write_register(0x4003, uint8_t(0x08 | c.period >> 8));
        apu_step();
        apu.pulse[0].step = 0;  // a high step of the duty
        apu.pulse[0].timer = 1000;
        apu_mix.levels_dirty = 1;
        EXPECT_EQ(apu_mix_level() > 0.0, c.audible);
        apu_output_enable(false, 0);
    }
}

TEST_F(ApuChannels, EnvelopeDecaysAndLoopsOnQuarterClocks) {
    apu_output_enable(true, 48000);
    apu_write_register(0x400C, 0x21);  // loop, divider period 1
    apu_write_register(0x400F, 0x00);  // start flag
    std::vector<int> decay;
    for (int q = 0; q < 34; ++q) {
        next_step_is(7457);
        apu_step();
        decay.push_back(apu.noise_env_decay);
    }
    // Start: 15; then one step down every second quarter clock; loop to 15.
    EXPECT_EQ(decay[0], 15);
    EXPECT_EQ(decay[2], 14);
    EXPECT_EQ(decay[30], 0);
    EXPECT_EQ(decay[32], 15);
}

TEST_F(ApuChannels, LinearCounterReloadFlagStaysWhileControlIsSet) {
    apu_output_enable(true, 48000);
    apu_write_register(0x4008, 0x83);  // control set, reload 3
    apu_write_register(0x400B, 0x00);
    for (int q = 0; q < 3; ++q) {
        next_step_is(7457);
        apu_step();
        EXPECT_EQ(apu.tri_linear, 3) << "control set: reloaded at every quarter clock";
    }
    apu_write_register(0x4008, 0x03);
    next_step_is(7457);
    apu_step();
    EXPECT_EQ(apu.tri_linear, 3);
    EXPECT_EQ(apu.tri_linear_reload, 0);
    next_step_is(7457);
    apu_step();
    EXPECT_EQ(apu.tri_linear, 2);
}

TEST_F(ApuChannels, TrianglePeriodBelowTwoFreezesTheOutputLevel) {
    for (uint16_t period : {0, 1, 2}) {
        SCOPED_TRACE(period);
        test_machine_load(test_program({}));
        apu_output_enable(true, 48000);
        apu_write_register(0x4015, 0x04);
        apu_write_register(0x4008, 0xFF);
        apu_write_register(0x400A, uint8_t(period));
        apu_write_register(0x400B, 0x08);
        next_step_is(7457);
        apu_step();  // loads the linear counter
        int changes = 0;
        uint8_t level = apu.tri_level;
        for (int i = 0; i < 200; ++i) {
            apu_step();
            if (apu.tri_level != level) changes += 1;
            level = apu.tri_level;
        }
        EXPECT_GT(apu.tri_step, 0) << "the sequencer still runs";
        if (period < 2) EXPECT_EQ(changes, 0);
        else EXPECT_GT(changes, 0);
        apu_output_enable(false, 0);
    }
}

TEST_F(ApuChannels, ChannelsMoveOnlyWithAudioOn) {
    apu_write_register(0x4015, 0x0F);
    apu_write_register(0x4002, 0x20);
    apu_write_register(0x4003, 0x08);
    apu_write_register(0x400E, 0x00);
    for (int i = 0; i < 1000; ++i) apu_step();
    EXPECT_EQ(apu.pulse[0].step, 0);
    EXPECT_EQ(apu.noise_shift, 1);
    apu_output_enable(true, 48000);
    for (int i = 0; i < 100; ++i) apu_step();  // 50 get steps: the timer wraps at 1 and 34
    EXPECT_EQ(apu.pulse[0].step, 2);
    EXPECT_NE(apu.noise_shift, 1);
}

// From $0041 (bits 0 and 6 set, bit 1 clear) one shift feeds back
// bit 0 XOR bit 1 = 1 in long mode and bit 0 XOR bit 6 = 0 in short mode.
TEST_F(ApuChannels, NoiseShortModeTapsBit6) {
    apu_output_enable(true, 48000);
    struct Case {
        uint8_t mode;
        uint16_t after_one_shift;
    };
    for (const Case c : {Case{0x00, 0x4020}, Case{0x80, 0x0020}}) {
        apu_write_register(0x400E, c.mode);
        apu_set_noise(0x0041, 0);
        apu_step();
        EXPECT_EQ(apu.noise_shift, c.after_one_shift);
    }
}

TEST_F(ApuChannels, DmcIrqIsAcknowledgedByA4010WriteWithBit7Clear) {
    apu.dmc_irq = 1;
    apu_write_register(0x4010, 0x80);
    EXPECT_EQ(apu.dmc_irq, 1);
    apu_write_register(0x4010, 0x00);
    EXPECT_EQ(apu.dmc_irq, 0);
}

TEST_F(ApuChannels, StatusBit4ClearsAtOnceWhileTheSampleRunsOutAfterTheDelay) {
    apu.dmc_bytes = 100;
    apu.dmc_enable = 1;
    apu.dmc_playing = 1;
    EXPECT_EQ(apu_read_status() & 0x10, 0x10);
    apu_write_register(0x4015, 0x00);
    EXPECT_EQ(apu_read_status() & 0x10, 0);
    EXPECT_EQ(apu.dmc_bytes, 100);
    for (int i = 0; i < 6 && apu.dmc_bytes; ++i) apu_step();
    EXPECT_EQ(apu.dmc_bytes, 0);
    EXPECT_EQ(apu.dmc_playing, 0);
}

}  // namespace
