// Frame counter: restart delay after $4017, the quarter/half clock points
// of both modes, the frame IRQ flag and output, and their clearing.
#include <gtest/gtest.h>

#include <vector>

#include "core/clock.h"
#include "test_machine.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

class ApuFrameCounter : public ::testing::Test {
protected:
    void SetUp() override {
        apu_output_enable(false, 0);
        test_machine_load(test_program({}));
    }
    void TearDown() override { apu_output_enable(false, 0); }

    // Writes $4017 and steps until the sequence restarts (counter 1).
    void restart_sequence(uint8_t value) {
        apu_write_register(0x4017, value);
        for (int i = 0; i < 8 && apu.counter != 1; ++i) apu_step();
        ASSERT_EQ(apu.counter, 1);
    }
};

TEST_F(ApuFrameCounter, RestartComesThreeOrFourStepsAfterTheWriteByHalfCycle) {
    struct Case {
        uint8_t put;
        int restart_step;  // the step after the write in which counter becomes 1
    };
    for (const Case c : {Case{1, 4}, Case{0, 5}}) {
        SCOPED_TRACE(c.put);
        test_machine_load(test_program({}));
        apu.put = c.put;
        apu.counter = 100;
        apu_write_register(0x4017, 0x00);
        EXPECT_EQ(apu.reset_delay, c.put ? 3 : 4);
        for (int step = 1; step < c.restart_step; ++step) {
            apu_step();
            EXPECT_EQ(apu.counter, 100 + step) << "the old sequence runs on until the restart";
        }
        apu_step();
        EXPECT_EQ(apu.counter, 1);
        EXPECT_EQ(apu.reset_delay, 0xFF);
    }
}

// Quarter clocks move the triangle's linear counter, half clocks the
// length counters; both only count with audio output on, and only the
// length counters with it off.
TEST_F(ApuFrameCounter, QuarterAndHalfClocksFallOnTheEventPointsOfEachMode) {
    struct Case {
        uint8_t mode;
        std::vector<int> quarters;
        std::vector<int> halves;
        int period;
    };
    const Case cases[] = {
        {0x00, {7457, 14913, 22371, 29829}, {14913, 29829}, 29830},
        {0x80, {7457, 14913, 22371, 37281}, {14913, 37281}, 37282},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        test_machine_load(test_program({}));
        apu_output_enable(true, 48000);
        apu_write_register(0x4017, c.mode);
        apu_step();  // serves the immediate clocks of a 5-step write
        apu_write_register(0x4015, 0x04);
        apu_write_register(0x4008, 0x7F);  // linear counter 127, control clear
        apu_write_register(0x400B, 0x08);  // length 254
        restart_sequence(c.mode);
        std::vector<int> quarters, halves;
        for (int position = 2; position <= c.period + 1; ++position) {
            const uint8_t linear = apu.tri_linear;
            const uint8_t length = apu.len[2].length_counter;
            apu_step();
            if (apu.tri_linear != linear) quarters.push_back(position);
            if (apu.len[2].length_counter != length) halves.push_back(position);
        }
        EXPECT_EQ(quarters, c.quarters);
        EXPECT_EQ(halves, c.halves);
        EXPECT_EQ(apu.counter, 1) << "one full period later the counter is at 1 again";
    }
}

TEST_F(ApuFrameCounter, FiveStepWriteClocksQuarterAndHalfInTheNextStep) {
    apu_output_enable(true, 48000);
    apu_write_register(0x4015, 0x04);
    apu_write_register(0x400B, 0x08);
    apu_step();  // the pending length load lands
    ASSERT_EQ(apu.len[2].length_counter, 254);
    apu_write_register(0x4017, 0x80);
    apu_step();
    EXPECT_EQ(apu.len[2].length_counter, 253);
    apu_step();
    EXPECT_EQ(apu.len[2].length_counter, 253);
}

TEST_F(ApuFrameCounter, FrameIrqFlagAndOutputAroundTheEndOfA4StepSequence) {
    struct Case {
        uint8_t mode;
        uint8_t flag[4];    // frame_irq after the steps at 29827, 29828, 29829, 29830
        uint8_t output[4];  // frame_irq_out after the same steps
    };
    const Case cases[] = {
        {0x00, {0, 1, 1, 1}, {0, 0, 1, 1}},
        {0x40, {0, 1, 1, 0}, {0, 0, 0, 0}},  // inhibited: the flag rises and falls again
        {0x80, {0, 0, 0, 0}, {0, 0, 0, 0}},  // 5-step: no IRQ
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        test_machine_load(test_program({}));
        restart_sequence(c.mode);
        while (apu.counter != 29826) apu_step();
        for (int i = 0; i < 4; ++i) {
            apu_step();
            EXPECT_EQ(apu.frame_irq, c.flag[i]) << "step " << 29827 + i;
            EXPECT_EQ(apu.frame_irq_out, c.output[i]) << "step " << 29827 + i;
        }
    }
}

TEST_F(ApuFrameCounter, StatusReadClearsFlagAndOutputAtTheNextPutStep) {
    restart_sequence(0x00);
    while (apu.counter != 29830 - 1) apu_step();
    apu_step();
    ASSERT_EQ(apu.frame_irq, 1);
    ASSERT_EQ(apu.frame_irq_out, 1);
    if (apu.put) apu_step();  // read while the next step is a get step
    EXPECT_EQ(apu_read_status() & 0x40, 0x40);
    apu_step();  // get
    EXPECT_EQ(apu.frame_irq, 1);
    EXPECT_EQ(apu.frame_irq_out, 1);
    apu_step();  // put
    EXPECT_EQ(apu.frame_irq, 0);
    EXPECT_EQ(apu.frame_irq_out, 0);
    EXPECT_EQ(apu_read_status() & 0x40, 0);
}

TEST_F(ApuFrameCounter, InhibitWriteClearsTheFlagAtOnce) {
    apu.frame_irq = 1;
    apu.frame_irq_out = 1;
    apu_write_register(0x4017, 0x40);
    EXPECT_EQ(apu.frame_irq, 0);
    EXPECT_EQ(apu.frame_irq_out, 0);
}

TEST_F(ApuFrameCounter, SoftResetClearsStatusAndRestartsTheSequenceInItsMode) {
    apu_write_register(0x4015, 0x1F);
    apu_write_register(0x4003, 0x08);
    apu_write_register(0x4008, 0x81);
    apu_write_register(0x4017, 0x80);
    for (int i = 0; i < 1000; ++i) apu_step();
    apu.frame_irq = 1;
    apu_soft_reset();
    EXPECT_EQ(apu.len[0].length_counter, 0);
    EXPECT_EQ(apu.len[0].length_enabled, 0);
    EXPECT_EQ(apu.dmc_enable, 0);
    EXPECT_EQ(apu.frame_irq, 0);
    EXPECT_EQ(apu.counter, 0);
    EXPECT_EQ(apu.five_step, 1) << "the mode stays";
    EXPECT_EQ(apu.reg[8], 0x81) << "other registers stay";
}

// The IRQ line is composed before the output follows the flag, so a flag
// raised without the output reaches the line one sampling later.
TEST_F(ApuFrameCounter, IrqLineFollowsTheFlagOneSamplingLate) {
    apu.frame_irq = 1;
    EXPECT_FALSE(apu_update_irq_line());
    EXPECT_EQ(clock_bus.hw.irq_line, 0);
    EXPECT_TRUE(apu_update_irq_line());
    EXPECT_EQ(clock_bus.hw.irq_line, 1);
    apu.frame_irq = 0;
    apu.frame_irq_out = 0;
    apu.dmc_irq = 1;
    EXPECT_TRUE(apu_update_irq_line());
}

// The flag and the length counters are what the CPU can see; they run the
// same with audio output off.
TEST_F(ApuFrameCounter, AudioOffKeepsWhatTheCpuCanObserve) {
    auto run = [](bool audio) {
        test_machine_load(test_program({}));
        apu_output_enable(audio, 48000);
        apu_write_register(0x4015, 0x1F);
        apu_write_register(0x4000, 0x05);
        apu_write_register(0x4003, 0x18);
        apu_write_register(0x4008, 0x10);
        apu_write_register(0x400B, 0x28);
        apu_write_register(0x400F, 0x08);
        apu_write_register(0x4010, 0x8F);
        apu_write_register(0x4013, 0x02);
        apu_write_register(0x4015, 0x1F);
        std::vector<uint8_t> status;
        for (int i = 0; i < 120000; ++i) {
            apu_step();
            if (apu.dmc_dma) apu_dmc_fetch();
            if (i % 997 == 0) status.push_back(apu_read_status());
        }
        const uint64_t hash = apu_state_hash(0);
        apu_output_enable(false, 0);
        return std::make_pair(status, hash);
    };
    const auto on = run(true);
    const auto off = run(false);
    EXPECT_EQ(on.first, off.first);
    EXPECT_EQ(on.second, off.second);
}

// With audio off an idle APU takes shortcut steps; a record changed from
// outside between steps (a loaded block, a counter set by a test) must be
// served exactly as with audio on: halt bits copied, the pending length load
// applied, and the frame events met at the counter's new place.
TEST_F(ApuFrameCounter, AudioOffServesARecordChangedBetweenIdleSteps) {
    auto run = [](bool audio) {
        test_machine_load(test_program({}));
        apu_output_enable(audio, 48000);
        apu_write_register(0x4015, 0x0F);
        apu_write_register(0x4003, 0x08);
        apu_write_register(0x400F, 0x08);
        std::vector<uint64_t> hashes;
        auto steps = [&](int n) {
            for (int i = 0; i < n; ++i) {
                apu_step();
                hashes.push_back(apu_state_hash(0));
            }
        };
        steps(200);
        ApuState block = apu;
        block.reg[0] = 0x20;  // pulse 1 halted from now on
        block.len[1].length_reload_pending = 1;
        block.len[1].length_reload_value = 30;
        EXPECT_TRUE(apu_state_block_load(reinterpret_cast<const uint8_t*>(&block), sizeof block, true));
        steps(40);
        apu.counter = 14900;
        steps(40);
        apu.counter = 29820;
        steps(40);
        apu.counter = 7000;
        steps(600);
        apu_output_enable(false, 0);
        return hashes;
    };
    const std::vector<uint64_t> on = run(true);
    const std::vector<uint64_t> off = run(false);
    ASSERT_EQ(on.size(), off.size());
    for (size_t i = 0; i < on.size(); ++i) ASSERT_EQ(on[i], off[i]) << "step " << i;
}

}  // namespace
