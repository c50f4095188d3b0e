// The audio output stage: enabling, the two synthesis stages, the two
// console filter chains, the sample ring and the "AOUT" save block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "test_machine.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

// Drives the output stage at three depths: pushing one level per cycle, emitting finished samples
// straight into the ring, or clocking the whole APU. It then reads the ring, the filters or the
// save block. The stage is one global, audio_output, so reset puts output, stage, console kind,
// mask, machine, ring and filters back before and after each test. A test picks stage and kind
// first and enables afterwards, as a new stage takes force only at an enable.
class AudioOutput : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        // Output goes off first, so that the stage selected next is not held back until a later
        // enable.
        apu_output_enable(false, 0);
        apu_select_output_stage(synthesis_legacy);
        apu_set_console_kind(console_default);
        apu_set_channel_mask(0);
        test_machine_load(test_program({}));
        audio_output.ring_read = audio_output.ring_write = 0;
        audio_output.filter = {};
    }
    static void enable(int stage, int kind, int rate = 48000) {
        apu_select_output_stage(stage);
        apu_set_console_kind(kind);
        apu_output_enable(true, rate);
    }
    // The ring holds at most one sample less than its size, so a single read with a buffer of that
    // size empties it. The vector then shrinks to the number of samples read.
    static std::vector<int16_t> drain() {
        std::vector<int16_t> samples(audio_ring_size);
        samples.resize(size_t(apu_read_samples(samples.data(), int(samples.size()))));
        return samples;
    }
};

TEST_F(AudioOutput, EnableNeedsAPositiveRate) {
    apu_select_output_stage(synthesis_band_limited);
    // A rate of 0 leaves output off even though it was asked to go on.
    apu_output_enable(true, 0);
    EXPECT_FALSE(apu_output_enabled());
    EXPECT_EQ(apu_output_stage(), synthesis_band_limited) << "off: the requested stage";
    apu_output_enable(true, 48000);
    EXPECT_TRUE(apu_output_enabled());
    // The console's CPU clock of about 1789773 Hz divided by 48000.
    EXPECT_NEAR(audio_output.cycles_per_sample, 37.2869, 1e-4);
    apu_select_output_stage(synthesis_legacy);
    EXPECT_EQ(apu_output_stage(), synthesis_band_limited) << "on: the stage in force until the next enable";
    apu_output_enable(false, 48000);
    EXPECT_FALSE(apu_output_enabled());
}

TEST_F(AudioOutput, ConsoleKindDefaultFollowsTheBoardAndChangesAtOnceWhileOn) {
    EXPECT_EQ(apu_console_kind(), console_nes) << "board 0 keeps the nes default";
    enable(synthesis_legacy, console_default);
    // The stage stores the resolved kind, not the default it was given.
    EXPECT_EQ(audio_output.console_kind, console_nes);
    // Unlike the stage, the kind needs no new enable.
    apu_set_console_kind(console_famicom);
    EXPECT_EQ(audio_output.console_kind, console_famicom);
    EXPECT_EQ(apu_console_kind(), console_famicom);
}

TEST_F(AudioOutput, LegacyStageAveragesAlternating37And38Cycles) {
    enable(synthesis_legacy, console_nes);
    std::vector<int> gaps;
    int since = 0;
    // 74574 cycles at 37.287 per sample make about 2000 samples. The fraction is carried over, so
    // roughly 287 gaps in 1000 are 38 cycles long and the others 37.
    for (int cycle = 0; cycle < 37287 * 2; ++cycle) {
        const uint32_t before = audio_output.ring_write;
        audio_output_push(0.25);
        since += 1;
        // A moved write index means that this push completed a sample.
        if (audio_output.ring_write != before) {
            gaps.push_back(since);
            since = 0;
        }
    }
    ASSERT_GT(gaps.size(), 1900u);
    int sum = 0;
    for (int gap : gaps) {
        EXPECT_TRUE(gap == 37 || gap == 38) << gap;
        sum += gap;
    }
    EXPECT_NEAR(double(sum) / gaps.size(), 37.287, 0.01);
}

TEST_F(AudioOutput, BandLimitedKernelRowsHaveUnitSumSoAConstantPassesUnchanged) {
    enable(synthesis_band_limited, console_nes);
    // Both ends and the middle of the phase range, 256 included, since it has a row of its own.
    for (int phase : {0, 1, 128, 255, 256}) {
        const double* row = audio_kernel_row(phase);
        double sum = 0.0;
        for (int j = 0; j < audio_kernel_taps; ++j) sum += row[j];
        EXPECT_NEAR(sum, 1.0, 1e-12) << phase;
    }
    // 1480 cycles reach into the 40th sample, which begins at 39 * 37.287 = 1454. With 32 held
    // back, 8 are out.
    for (int cycle = 0; cycle < 37 * 40; ++cycle) audio_output_push(0.5);
    EXPECT_EQ(audio_output.output_index, 8u) << "32 samples of latency";
    for (int cycle = 0; cycle < 37 * 40; ++cycle) audio_output_push(0.5);
    // The single step from 0 to 0.5 has now passed through the whole kernel, so the unit row sum
    // brings the running sum to 0.5.
    EXPECT_NEAR(audio_output.running_sum, 0.5, 1e-12);
}

// Both chains always run; the console kind only picks which one is heard.
TEST_F(AudioOutput, ConsoleKindsDifferOnlyInWhichFilterChainIsHeard) {
    struct Run {
        AudioFilterState filter;
        std::vector<int16_t> samples;
    };
    auto run = [](int kind) {
        reset();
        enable(synthesis_legacy, kind);
        // A square wave that changes level every 2000 cycles. The 200000 cycles give about 5363
        // samples, few enough for the ring to keep them all.
        for (int cycle = 0; cycle < 200000; ++cycle) audio_output_push((cycle / 2000) % 2 ? 0.4 : 0.1);
        Run r{audio_output.filter, drain()};
        return r;
    };
    const Run nes = run(console_nes);
    const Run famicom = run(console_famicom);
    EXPECT_EQ(std::memcmp(&nes.filter, &famicom.filter, sizeof nes.filter), 0);
    ASSERT_EQ(nes.samples.size(), famicom.samples.size());
    EXPECT_NE(nes.samples, famicom.samples);
    // Nothing is emitted after the filter state is copied, so the last sample must be the heard
    // chain's output times 30000, cut towards zero.
    EXPECT_EQ(nes.samples.back(), int16_t(std::trunc(nes.filter.lp14k_out * 30000.0)));
    EXPECT_EQ(famicom.samples.back(), int16_t(std::trunc(famicom.filter.h37_out * 30000.0)));
}

TEST_F(AudioOutput, SilenceSettlesToZeroInEveryStageAndKind) {
    for (int stage : {synthesis_legacy, synthesis_band_limited}) {
        for (int kind : {console_nes, console_famicom}) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << " kind " << kind);
            reset();
            enable(stage, kind);
            // A silent APU still outputs the triangle's held level: a DC offset.
            std::vector<int16_t> samples;
            // Ten blocks make about one second, or 48000 samples, more than the ring holds.
            // Draining after each block of about 4800 keeps the first samples from being dropped.
            for (int block = 0; block < 10; ++block) {
                for (int cycle = 0; cycle < 178977; ++cycle) apu_clock_cycle();
                const std::vector<int16_t> part = drain();
                samples.insert(samples.end(), part.begin(), part.end());
            }
            ASSERT_GT(samples.size(), 1000u);
            EXPECT_NE(*std::max_element(samples.begin(), samples.begin() + 100), 0) << "the offset's step";
            // Exact zeros are possible because the cut to an integer removes what is left of the
            // decaying offset once it is under 1/30000.
            for (size_t i = samples.size() - 1000; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
        }
    }
}

TEST_F(AudioOutput, ChannelMaskMutesTheMixedLevel) {
    enable(synthesis_legacy, console_nes);
    apu_step();
    const double with_triangle = apu_mix_level();
    EXPECT_GT(with_triangle, 0.0);
    // Bit 2 mutes the triangle. The other channels are silent here, so the level falls to exactly
    // 0.
    apu_set_channel_mask(0x04);
    EXPECT_EQ(apu_mix.levels_dirty, 1);
    EXPECT_EQ(apu_mix_level(), 0.0);
    // 0x24 without the ignored bit is 0x04, the mask already in force. The levels, made clean by
    // the mix just above, therefore stay clean.
    apu_set_channel_mask(0x24);  // bits above 4 are ignored
    EXPECT_EQ(apu_mix.levels_dirty, 0);
}

TEST_F(AudioOutput, FullRingDropsItsOldestSample) {
    enable(synthesis_legacy, console_nes);
    std::vector<int16_t> emitted;
    for (uint32_t i = 0; i < audio_ring_size; ++i) {
        audio_output_emit(std::sin(i * 0.01) * 0.5);
        // The write index points at the next free slot, so the newest sample lies one behind it.
        // The mask turns index 0 back to the last slot.
        emitted.push_back(audio_output.ring[(audio_output.ring_write - 1) & (audio_ring_size - 1)]);
    }
    const std::vector<int16_t> samples = drain();
    // Equal indices mean an empty ring, so one slot stays unused: the last emit pushes out the
    // first sample and the rest come back in order.
    ASSERT_EQ(samples.size(), audio_ring_size - 1);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), emitted.begin() + 1));
    EXPECT_EQ(apu_read_samples(nullptr, 0), 0);
    std::vector<int16_t> none(4);
    EXPECT_EQ(apu_read_samples(none.data(), int(none.size())), 0);
}

TEST_F(AudioOutput, ReadStopsAtMaxAndKeepsTheRest) {
    enable(synthesis_legacy, console_nes);
    for (int i = 0; i < 10; ++i) audio_output_emit(0.1 * i);
    std::vector<int16_t> first(4);
    EXPECT_EQ(apu_read_samples(first.data(), -1), 0);
    EXPECT_EQ(apu_read_samples(nullptr, 4), 0);
    EXPECT_EQ(apu_read_samples(first.data(), 4), 4);
    // 10 - 4 = 6: the two refused reads above took nothing.
    EXPECT_EQ(drain().size(), 6u);
}

// --- "AOUT" block -----------------------------------------------------------

std::vector<uint8_t> save_block() {
    std::vector<uint8_t> block(apu_output_block_size);
    EXPECT_EQ(apu_output_state_save(block.data(), block.size()), apu_output_block_size);
    return block;
}

// 50000 cycles give about 1340 samples, enough to move the ring indices, the filters and the
// stage's own counters away from zero.
void fill_some_state() {
    for (int cycle = 0; cycle < 50000; ++cycle) audio_output_push((cycle / 300) % 2 ? 0.3 : 0.05);
}

TEST_F(AudioOutput, SaveAsksTheSizeWithNullAndRefusesAShortBuffer) {
    EXPECT_EQ(apu_output_state_save(nullptr, 0), 67728u);
    // One byte short, and filled with a pattern that would show even a partial write.
    std::vector<uint8_t> short_buffer(apu_output_block_size - 1, 0xCC);
    EXPECT_EQ(apu_output_state_save(short_buffer.data(), short_buffer.size()), 0u);
    for (uint8_t byte : short_buffer) ASSERT_EQ(byte, 0xCC) << "nothing written";
}

TEST_F(AudioOutput, BlockLayoutAndRoundTrip) {
    for (int stage : {synthesis_legacy, synthesis_band_limited}) {
        SCOPED_TRACE(stage);
        reset();
        enable(stage, console_famicom);
        fill_some_state();
        const std::vector<uint8_t> block = save_block();
        // The fields are read at fixed offsets to pin the layout: version, enabled flag and kind
        // come first, the ring starts at 104, and its 32768 two-byte samples end at 65640, where
        // the stage is stored.
        uint32_t word;
        std::memcpy(&word, &block[0], 4);
        EXPECT_EQ(word, 2u);
        std::memcpy(&word, &block[4], 4);
        EXPECT_EQ(word, 1u);
        std::memcpy(&word, &block[8], 4);
        EXPECT_EQ(word, 2u);
        std::memcpy(&word, &block[65640], 4);
        EXPECT_EQ(int(word), stage);
        double cps;
        std::memcpy(&cps, &block[24], 8);
        EXPECT_EQ(cps, audio_output.cycles_per_sample);
        int16_t sample;
        std::memcpy(&sample, &block[104 + 2 * ((audio_output.ring_write - 1) & 0x7FFF)], 2);
        EXPECT_EQ(sample, audio_output.ring[(audio_output.ring_write - 1) & 0x7FFF]);

        const AudioOutputStage before = audio_output;
        // Changes the live stage after the snapshot, so that the load has something to bring back.
        fill_some_state();
        EXPECT_TRUE(apu_output_state_load(block.data(), block.size(), false));
        EXPECT_NE(audio_output.ring_write, before.ring_write) << "a check alone changes nothing";
        EXPECT_TRUE(apu_output_state_load(block.data(), block.size(), true));
        EXPECT_EQ(audio_output.ring_write, before.ring_write);
        EXPECT_EQ(audio_output.ring_read, before.ring_read);
        EXPECT_EQ(audio_output.output_index, before.output_index);
        EXPECT_EQ(std::memcmp(&audio_output.filter, &before.filter, sizeof before.filter), 0);
        EXPECT_EQ(std::memcmp(audio_output.ring, before.ring, sizeof before.ring), 0);
        EXPECT_EQ(std::memcmp(audio_output.deltas, before.deltas, sizeof before.deltas), 0);
        // A second save also covers the stored fields that have no comparison of their own above.
        EXPECT_EQ(save_block(), block);
    }
}

TEST_F(AudioOutput, LoadRefusesBrokenBlocksAndLeavesTheStageAlone) {
    enable(synthesis_legacy, console_nes);
    fill_some_state();
    const std::vector<uint8_t> good = save_block();
    // Copies the good block and overwrites one field, so a refusal can only come from that field.
    auto with = [&](size_t offset, const void* value, size_t size) {
        std::vector<uint8_t> block = good;
        std::memcpy(&block[offset], value, size);
        return block;
    };
    // 32768 is one past the highest ring index.
    const uint32_t three = 3, two = 2, big = 32768;
    const int32_t kind_three = 3, kind_zero = 0, stage_two = 2;
    // 40.0 is a valid number of cycles per sample in itself. It is refused because the running
    // output has 37.287 and both sides are enabled.
    const double nan = std::nan(""), negative = -1.0, huge = 2e6, other_rate = 40.0;
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    };
    const Case cases[] = {
        {"version", with(0, &three, 4)},
        {"enabled 2", with(4, &two, 4)},
        {"kind 3", with(8, &kind_three, 4)},
        {"kind 0 while enabled", with(8, &kind_zero, 4)},
        {"stage 2", with(65640, &stage_two, 4)},
        {"cycles per sample NaN", with(24, &nan, 8)},
        {"cycles per sample negative", with(24, &negative, 8)},
        {"phase negative", with(32, &negative, 8)},
        {"phase past the period", with(32, &huge, 8)},
        {"ring write index", with(16, &big, 4)},
        {"ring read index", with(20, &big, 4)},
        {"filter value", with(56, &nan, 8)},
        {"delta", with(65680 + 8 * 17, &huge, 8)},
        {"running sum", with(65672, &nan, 8)},
        {"another rate while both are on", with(24, &other_rate, 8)},
    };
    // The whole stage is compared after each refusal, so a load that applied some fields before
    // finding the bad one would show up.
    const AudioOutputStage before = audio_output;
    for (const Case& c : cases) {
        EXPECT_FALSE(apu_output_state_load(c.block.data(), c.block.size(), true)) << c.what;
        EXPECT_EQ(std::memcmp(&audio_output, &before, sizeof before), 0) << c.what;
    }
    EXPECT_FALSE(apu_output_state_load(nullptr, apu_output_block_size, true));
    EXPECT_FALSE(apu_output_state_load(good.data(), good.size() - 1, true));
}

// A block from another configuration cannot continue this stream: its
// dynamic state is reset instead, and the configuration in force stays.
TEST_F(AudioOutput, BlockFromAnotherConfigurationResetsTheStream) {
    struct Case {
        const char* what;
        bool saved_enabled;
        int saved_stage;
    };
    for (const Case c : {Case{"saved with output off", false, synthesis_legacy},
                         Case{"saved with the other stage", true, synthesis_band_limited}}) {
        SCOPED_TRACE(c.what);
        reset();
        enable(c.saved_stage, console_nes);
        fill_some_state();
        // Output is turned off after the fill, so this block carries a used stream but a cleared
        // enabled flag.
        if (!c.saved_enabled) apu_output_enable(false, 0);
        const std::vector<uint8_t> block = save_block();
        reset();
        enable(synthesis_legacy, console_famicom);
        // Gives the live stream a state of its own; the zeros expected below would otherwise hold
        // even if the load did nothing.
        fill_some_state();
        // The load still reports success: the block is well formed, though its stream is not taken
        // over.
        ASSERT_TRUE(apu_output_state_load(block.data(), block.size(), true));
        EXPECT_EQ(audio_output.ring_write, 0u);
        EXPECT_EQ(audio_output.ring_read, 0u);
        EXPECT_EQ(audio_output.legacy_count, 0u);
        EXPECT_EQ(audio_output.filter.h37_out, 0.0);
        EXPECT_TRUE(audio_output.enabled);
        EXPECT_EQ(audio_output.console_kind, console_famicom);
        EXPECT_EQ(audio_output.stage, synthesis_legacy);
    }
}

// The fixture leaves output off, so the block is saved and loaded without an enable in between,
// and the load has to accept that state too.
TEST_F(AudioOutput, BlockOfANeverEnabledStageLoadsIntoAStageThatIsOff) {
    const std::vector<uint8_t> block = save_block();
    EXPECT_TRUE(apu_output_state_load(block.data(), block.size(), true));
}

}  // namespace
