// The APU's state dump, hash and save block, and the bulk catch-up, which
// must leave the machine exactly as single steps would.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_machine.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

// Sets the global APU record to chosen values or steps it for a while, then checks what the dump,
// the hash and the save block make of it. The catch-up tests run one setup twice from a freshly
// loaded machine, in bulk and cycle by cycle, and compare the record and the output stage byte for
// byte. The tests share the globals apu, apu_mix, apu_hr and audio_output, so the fixture turns
// output off and selects the legacy stage before and after each test.
class ApuStateAndCatchUp : public ::testing::Test {
protected:
    void SetUp() override {
        apu_output_enable(false, 0);
        apu_select_output_stage(synthesis_legacy);
        test_machine_load(test_program({}));
    }
    void TearDown() override {
        apu_output_enable(false, 0);
        apu_select_output_stage(synthesis_legacy);
    }
};

// The dump goes to a FILE, so it is written to a temporary one and read back from the start.
// Newlines are cut to let the tests compare whole lines.
std::vector<std::string> state_lines() {
    FILE* file = std::tmpfile();
    apu_state_text(file);
    std::rewind(file);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        lines.push_back(text);
    }
    std::fclose(file);
    return lines;
}

TEST_F(ApuStateAndCatchUp, TextDumpHasOneLinePerTableFieldWithBytesInMemoryOrder) {
    apu.counter = 0x1234;
    apu.len[1].length_counter = 0xAB;
    apu.shift[0] = 0x12;
    apu.shift[1] = 0x34;
    const std::vector<std::string> lines = state_lines();
    ASSERT_EQ(lines.size(), 49u);
    EXPECT_EQ(lines[0], "apu.put 00");
    EXPECT_EQ(lines[3], "apu.reset_delay FF");
    // A 16-bit field appears low byte first, 0x1234 as 3412, while the byte array shift below
    // keeps its index order and reads 1234.
    EXPECT_EQ(lines[4], "apu.counter 3412");
    // Two digits per byte: ten zeros, so five bytes, come before the AB of len[1].
    EXPECT_EQ(lines[10], "apu.len 0000000000AB0000000000000000000000000000");
    EXPECT_EQ(lines[11].size(), std::string("apu.reg ").size() + 32);
    const char* reordered[] = {"dmc_buffer", "dmc_shifter", "dmc_have_buffer", "dmc_out_silent", "dmc_bits",
                               "dmc_silent"};
    // rfind with position 0 asks whether the line starts with the name. The trailing space keeps a
    // longer field name from matching.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[22 + i].rfind(std::string("apu.") + reordered[i] + " ", 0), 0u);
    EXPECT_EQ(lines[46], "apu.shift 1234");
    EXPECT_EQ(lines[48].rfind("apu.buttons ", 0), 0u);
}

TEST_F(ApuStateAndCatchUp, HashCoversTheTableFieldsButNotTheChannelInternals) {
    // The argument goes into the result: 7 repeats its hash, 8 gives another.
    const uint64_t base = apu_state_hash(7);
    EXPECT_EQ(apu_state_hash(7), base);
    EXPECT_NE(apu_state_hash(8), base);
    apu.pulse[0].timer = 99;
    apu.noise_shift = 0x1234;
    EXPECT_EQ(apu_state_hash(7), base);
    apu.buttons[1] = 1;
    EXPECT_NE(apu_state_hash(7), base);
    // Put back first, so that the next difference can come from dmc_silent alone.
    apu.buttons[1] = 0;
    apu.dmc_silent ^= 1;
    EXPECT_NE(apu_state_hash(7), base);
}

TEST_F(ApuStateAndCatchUp, StateBlockIsTheRecordAndMarksLevelsDirty) {
    apu_mix.levels_dirty = 0;
    size_t size = 0;
    // The pointer leads to the live record, not to a copy. Asking for it marks the levels dirty
    // even though nothing has been written yet.
    ApuState* block = apu_state_block(&size);
    EXPECT_EQ(size, 132u);
    EXPECT_EQ(block, &apu);
    EXPECT_EQ(apu_mix.levels_dirty, 1);

    std::vector<uint8_t> saved(132);
    std::memcpy(saved.data(), block, 132);
    // Moves the live record away from the saved bytes; otherwise the two unequal comparisons below
    // would prove nothing.
    for (int i = 0; i < 5000; ++i) apu_step();
    // The last argument asks for the load to be applied, yet 131 bytes, one too few, are refused
    // before anything is copied.
    EXPECT_FALSE(apu_state_block_load(saved.data(), 131, true));
    EXPECT_NE(std::memcmp(&apu, saved.data(), 132), 0) << "a refused block changes nothing";
    EXPECT_TRUE(apu_state_block_load(saved.data(), 132, false));
    EXPECT_NE(std::memcmp(&apu, saved.data(), 132), 0) << "a check alone changes nothing";
    EXPECT_TRUE(apu_state_block_load(saved.data(), 132, true));
    EXPECT_EQ(std::memcmp(&apu, saved.data(), 132), 0);
}

// Whatever bytes a block holds, stepping stays inside its tables.
TEST_F(ApuStateAndCatchUp, ArbitraryBlockBytesStepSafely) {
    apu_output_enable(true, 48000);
    std::vector<uint8_t> junk(132);
    // Counts down by 7 and wraps: FF, F8, F1 and so on, which gives 132 different bytes.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(0xFF - i * 7);
    // A put flag of 255 would never give a DMA its get cycle: the CPU would stay halted.
    EXPECT_FALSE(apu_state_block_load(junk.data(), junk.size(), false));
    junk[offsetof(ApuState, put)] = 1;
    ASSERT_TRUE(apu_state_block_load(junk.data(), junk.size(), true));
    for (int i = 0; i < 2000; ++i) apu_step();

    // Envelope decays past 15 with the channels sounding.
    ApuState loud = apu;
    // Bit 4, constant volume, stays clear in these registers, so the channel levels come from the
    // envelope decays set below.
    loud.reg[0] = loud.reg[4] = 0xC0;
    loud.reg[12] = 0x00;
    for (ApuLength& len : loud.len) len.length_counter = 10;
    // A pulse with a period under 8 is muted, so 0x100 keeps both audible.
    loud.pulse[0].period = loud.pulse[1].period = 0x100;
    loud.pulse[0].env_decay = loud.pulse[1].env_decay = loud.noise_env_decay = 0xFF;
    // Bit 0 is clear, which lets the noise channel sound.
    loud.noise_shift = 0x7FFE;
    ASSERT_TRUE(apu_state_block_load(reinterpret_cast<const uint8_t*>(&loud), sizeof loud, true));
    EXPECT_LT(apu_mix_level(), 1.0);
}

struct CatchUpSetup {
    const char* name;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
};

// The order of the writes matters: a length load is ignored while $4015 has the channel off, and a
// DMC start uses the address and length set before it.
void apply(const CatchUpSetup& setup) {
    for (const auto& [address, value] : setup.writes) apu_write_register(address, value);
}

// Runs the setup, then either catch_up(n) or n single steps; returns the
// APU record and the output stage.
std::pair<ApuState, std::unique_ptr<AudioOutputStage>> run(const CatchUpSetup& setup, int stage, bool bulk,
                                                           uint32_t cycles, ApuHrCounters& counters) {
    test_machine_load(test_program({}));
    // The stage is chosen before the enable because a choice made while output is on waits for the
    // next enable.
    apu_select_output_stage(stage);
    apu_output_enable(true, 48000);
    audio_output.ring_read = audio_output.ring_write = 0;
    audio_output.filter = {};
    apply(setup);
    for (int i = 0; i < 40; ++i) apu_step();  // let pending loads and delays settle
    // Cleared after the settling steps, so the counters cover just the measured cycles.
    apu_hr = {};
    if (bulk) {
        apu_catch_up(cycles);
    } else {
        for (uint32_t i = 0; i < cycles; ++i) apu_clock_cycle();
        apu_sync();  // steps owed at the end are still to be heard
    }
    counters = apu_hr;
    // Copied while output is still on, to the heap because the stage holds the whole sample ring.
    auto stage_copy = std::make_unique<AudioOutputStage>(audio_output);
    apu_output_enable(false, 0);
    return {apu, std::move(stage_copy)};
}

TEST_F(ApuStateAndCatchUp, CatchUpEqualsSingleStepsInEveryStage) {
    // Each setup sets bit 6 of $4017, which stops frame IRQs. The DMC sample has 0x10 * 16 + 1 =
    // 257 bytes at 576 cycles each, so it outlasts the 40000 cycles and keeps fetching.
    const CatchUpSetup setups[] = {
        {"triangle", {{0x4017, 0x40}, {0x4015, 0x04}, {0x4008, 0xFF}, {0x400A, 0x2C}, {0x400B, 0x09}}},
        {"all channels",
         {{0x4017, 0xC0}, {0x4015, 0x0F}, {0x4000, 0xBF}, {0x4002, 0xC8}, {0x4003, 0x08}, {0x4004, 0x7A},
          {0x4006, 0xF4}, {0x4007, 0x09}, {0x4008, 0xFF}, {0x400A, 0x90}, {0x400B, 0x09}, {0x400C, 0x3C},
          {0x400E, 0x0A}, {0x400F, 0x08}}},
        {"dmc reading", {{0x4017, 0x40}, {0x4010, 0x4E}, {0x4013, 0x10}, {0x4015, 0x13}, {0x4002, 0x40},
                         {0x4003, 0x0A}}},
        {"silence", {{0x4017, 0x40}}},
    };
    for (int stage : {synthesis_legacy, synthesis_band_limited}) {
        for (const CatchUpSetup& setup : setups) {
            SCOPED_TRACE(testing::Message() << setup.name << " stage " << stage);
            ApuHrCounters bulk_counters, step_counters;
            const auto stepped = run(setup, stage, false, 40000, step_counters);
            const auto bulk = run(setup, stage, true, 40000, bulk_counters);
            EXPECT_EQ(std::memcmp(&stepped.first, &bulk.first, sizeof(ApuState)), 0);
            EXPECT_EQ(stepped.second->ring_write, bulk.second->ring_write);
            EXPECT_EQ(std::memcmp(stepped.second->ring, bulk.second->ring, sizeof stepped.second->ring), 0);
            EXPECT_EQ(std::memcmp(&stepped.second->filter, &bulk.second->filter, sizeof(AudioFilterState)), 0);
            // Without this check a catch-up that only took single steps would pass as well.
            EXPECT_GT(bulk_counters.constant_spans, 0u) << "spans were taken";
            EXPECT_EQ(bulk_counters.interval_cycles, 40000u);
            // A cycle is either stepped or skipped; the sum shows that none is lost or counted
            // twice.
            EXPECT_EQ(bulk_counters.apu_cycle_calls + bulk_counters.constant_skipped_cycles, 40000u);
            EXPECT_EQ(step_counters.apu_cycle_calls, 40000u);
        }
    }
}

TEST_F(ApuStateAndCatchUp, CatchUpWithAudioOffRunsSingleSteps) {
    apu_catch_up(1000);
    EXPECT_EQ(apu_hr.constant_spans, 0u);
    // The counter is already at 1 when the 1000 steps begin.
    EXPECT_EQ(apu.counter, 1001);
}

TEST_F(ApuStateAndCatchUp, IntervalClassAndAdmission) {
    EXPECT_FALSE(apu_interval_allowed()) << "4-step with IRQs allowed";
    EXPECT_EQ(apu_interval_class(), 3);
    apu.irq_inhibit = 1;
    EXPECT_TRUE(apu_interval_allowed());
    EXPECT_EQ(apu_interval_class(), 4);
    // Flags set earlier stay set, so the falling class shows the priority: a DMC IRQ outranks the
    // frame IRQ setting, and OAM DMA outranks both.
    apu.dmc_irq = 1;
    EXPECT_FALSE(apu_interval_allowed());
    EXPECT_EQ(apu_interval_class(), 2);
    apu.oam_dma = 1;
    EXPECT_EQ(apu_interval_class(), 1);
}

TEST_F(ApuStateAndCatchUp, IntervalLimitStopsBeforeTheDmcNeedsItsNextByte) {
    EXPECT_EQ(apu_interval_limit(5000), 5000u) << "no sample";
    apu.dmc_bytes = 3;
    apu.dmc_bits = 3;
    apu.dmc_rate = 428;
    apu.dmc_timer = 100;
    apu.put = 1;
    // Three bits are left: the rest of the timer for the first and two full periods for the
    // others, 856 + 1 + 100 - 2 = 955 cycles. A smaller request, such as the 10 below, is returned
    // as it is.
    EXPECT_EQ(apu_interval_limit(5000), 2u * 428 + 1 + 100 - 2);
    EXPECT_EQ(apu_interval_limit(10), 10u);
    // With no bits left the next byte is due now, so no cycle may be taken in bulk.
    apu.dmc_bits = 0;
    EXPECT_EQ(apu_interval_limit(5000), 0u);
}

}  // namespace
