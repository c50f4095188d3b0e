/*
 * Checks an FM synthesizer core from its lookup tables and packed instruments up to whole notes.
 * Register writes set the instrument, pitch and key, and each sample call then advances the phases
 * and envelopes that the tests read straight from the core's state. A key-on first damps the
 * operator before its attack begins, so tests of the sound or the envelope run some samples before
 * they measure. Most tests use a core configured like the VRC7 board's, with one chip update per
 * sample; others use a plain core for the resampler and the rhythm mode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cartridge/fm_core.h"
#include "cartridge/fm_tables.h"

namespace {

// Lets the unique_ptr free a core through fm_core_destroy, also when a failed ASSERT leaves a test
// early.
struct CoreDeleter {
    void operator()(OpllCore* core) const { fm_core_destroy(core); }
};
using Core = std::unique_ptr<OpllCore, CoreDeleter>;

// A core set up the way the VRC7 board sets up its own.
Core vrc7_core() {
    // The chip's own rate is clock / 72, here about 49715.9, so an output rate of 49716 needs no
    // resampler.
    Core core(fm_core_create(3579545, 49716));
    fm_core_set_chip_kind(core.get(), fm_chip_vrc7);
    fm_core_reset(core.get());
    fm_core_load_patch_set(core.get(), 1);
    // 0x3FC0 sets bits 6 to 13. Bits 0 to 5 stay clear, which leaves channels 0 to 5 audible.
    fm_core_set_mute_mask(core.get(), 0x3FC0);
    // Equal steps make each output sample run exactly one chip update, without the slow drift that
    // the fraction lost in rounding to 49716 would bring.
    core->state.input_step = core->state.output_step;
    return core;
}

// A user instrument that is a plain sine on the carrier: the modulator is
// fully attenuated, the carrier starts at full level and holds it.
void load_sine_instrument(OpllCore* core) {
    // Even registers mostly set the modulator and odd ones the carrier. 0x3F is the modulator's
    // highest attenuation, 0xF0 is attack 15 with decay 0, and 0x0F is sustain level 0 with
    // release 15.
    const uint8_t user[8] = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F};
    for (uint32_t reg = 0; reg < 8; ++reg) fm_core_write(core, reg, user[reg]);
}

// Needs an F-number below 512 and a block below 8. The key bit goes out last, once instrument,
// volume and the low pitch bits are in place. For F-number 290 (0x122) and block 4, register 0x10
// gets 0x22 and register 0x20 gets 0x10 | 8 | 1 = 0x19. Volume 0 is the loudest, since the value
// is an attenuation.
void key_on(OpllCore* core, int channel, int fnumber, int block, int instrument = 0, int volume = 0) {
    fm_core_write(core, 0x30 + channel, uint8_t(instrument << 4 | volume));
    fm_core_write(core, 0x10 + channel, uint8_t(fnumber));
    fm_core_write(core, 0x20 + channel, uint8_t(0x10 | block << 1 | fnumber >> 8));
}

// Also serves to let time pass: calls whose result is dropped just advance the core.
std::vector<int16_t> samples(OpllCore* core, int count) {
    std::vector<int16_t> out(count);
    for (int16_t& s : out) s = fm_core_sample(core);
    return out;
}

// Zero counts as positive, so a sine crosses twice per cycle and resting at zero adds nothing.
int sign_changes(const std::vector<int16_t>& wave) {
    int changes = 0;
    for (size_t i = 1; i < wave.size(); ++i) changes += (wave[i - 1] < 0) != (wave[i] < 0);
    return changes;
}

}  // namespace

TEST(FmTables, AreBuiltByTheirRules) {
    const FmTables& t = fm_tables();
    // Entries are attenuations in 1/256 of a halving, taken at the middle of each step. The
    // half-step offset keeps the sine above zero, where the logarithm would have no value; the
    // first entry is 2137.
    EXPECT_EQ(t.full_sine[0], std::lround(-std::log2(std::sin(0.5 * M_PI / 512)) * 256));
    EXPECT_EQ(t.full_sine[255], 0);  // the peak of the sine: no attenuation
    for (int k = 0; k < 256; ++k) ASSERT_EQ(t.full_sine[256 + k], t.full_sine[255 - k]) << k;
    // The second half of the wave repeats the first with bit 15 as its sign.
    for (int i = 512; i < 1024; ++i) ASSERT_EQ(t.full_sine[i], 0x8000 | t.full_sine[i - 512]) << i;
    EXPECT_EQ(t.half_sine[100], t.full_sine[100]);
    // Index 700 is in the negative half, which this waveform silences with a very high
    // attenuation.
    EXPECT_EQ(t.half_sine[700], 0x0FFF);
    EXPECT_EQ(t.exponent[0], 0);
    // Entry i is (2^(i/256) - 1) * 1024 rounded, so 128 gives 424.
    EXPECT_EQ(t.exponent[128], std::lround((std::sqrt(2.0) - 1) * 1024));
    EXPECT_EQ(t.exponent[255], 1018);

    // Level key scale: block 7, top F-number bits 15 (k = 42); KL 1..3 add
    // a >> 2, a >> 1, a over 0.375 dB steps; KL 0 and low notes add nothing.
    EXPECT_EQ(t.level_key_scale[7 << 4 | 15][10][0], 20u);
    // Total level 10 contributes 20. For KL 1 to 3, 42 >> 2 = 10, 42 >> 1 = 21 and 42, each
    // divided by 0.375 and truncated, add 26, 56 and 112.
    EXPECT_EQ(t.level_key_scale[7 << 4 | 15][10][1], 20u + 26);
    EXPECT_EQ(t.level_key_scale[7 << 4 | 15][10][2], 20u + 56);
    EXPECT_EQ(t.level_key_scale[7 << 4 | 15][10][3], 20u + 112);
    EXPECT_EQ(t.level_key_scale[0 << 4 | 15][10][3], 20u);
    // With key scaling of rates on, the whole value 13 is used; off, only 13 >> 2 = 3.
    EXPECT_EQ(t.rate_key_scale[13][1], 13);
    EXPECT_EQ(t.rate_key_scale[13][0], 3);

    // Tremolo: 0..12 eight times, 13 three times, back down, seven zeros.
    EXPECT_EQ(t.tremolo[103], 12);
    EXPECT_EQ(t.tremolo[104], 13);
    EXPECT_EQ(t.tremolo[106], 13);
    EXPECT_EQ(t.tremolo[107], 12);
    EXPECT_EQ(t.tremolo[202], 1);
    for (int i = 203; i < 210; ++i) EXPECT_EQ(t.tremolo[i], 0) << i;
    EXPECT_EQ(fm_vibrato(7, 2), 7);
    // The swing peaks at phase 2, has half that with the fraction dropped at phase 3 (7 >> 1 = 3),
    // and runs negative in the second half.
    EXPECT_EQ(fm_vibrato(7, 3), 3);
    EXPECT_EQ(fm_vibrato(7, 6), -7);
    EXPECT_EQ(fm_vibrato(7, 4), 0);
}

TEST(FmPatches, DecodeAndEncodeAreInverses) {
    for (int set = 0; set < fm_patch_set_count; ++set)
        for (int i = 1; i < 19; ++i) {
            // An instrument is a pair, modulator at index 0 and carrier at index 1, packed into
            // eight bytes.
            FmPatch pair[2];
            fm_rom_patch(set, i, pair);
            uint8_t dump[8];
            fm_patch_encode(pair, dump);
            FmPatch again[2];
            fm_patch_decode(dump, again);
            EXPECT_EQ(std::memcmp(pair, again, sizeof pair), 0) << set << "/" << i;
        }
    FmPatch piano[2];
    fm_rom_patch(1, 3, piano);  // VRC7 instrument 3: 11 11 08 08 FA B2 20 12
    // Traced from the bytes above: the third, 08, gives the modulator's TL; the high nibbles of FA
    // and B2 give the attack rates 15 and 11; the high nibble of 12 gives the carrier's sustain
    // level.
    EXPECT_EQ(piano[0].TL, 8u);
    EXPECT_EQ(piano[0].AR, 15u);
    EXPECT_EQ(piano[1].AR, 11u);
    EXPECT_EQ(piano[1].SL, 1u);
}

TEST(FmCore, BoardParametersMakeNoResamplerAndOneUpdatePerSample) {
    Core core = vrc7_core();
    EXPECT_EQ(core->resampler, nullptr);
    for (int i = 1; i <= 5; ++i) {
        fm_core_sample(core.get());
        EXPECT_EQ(core->state.envelope_counter, uint32_t(i));
    }
}

TEST(FmCore, AnotherRateResamplesWithTheChipRateOfUpdates) {
    Core core(fm_core_create(3579545, 44100));
    ASSERT_NE(core->resampler, nullptr);
    // About 1.127 chip updates per output sample, so the kernel's centre is 4096 / 1.127, or 3633.
    const double ratio = 3579545 / 72.0 / 44100;
    EXPECT_DOUBLE_EQ(core->resampler->ratio, ratio);
    // The kernel's centre: window 1.0, divided by the ratio when downsampling.
    EXPECT_EQ(core->resampler->kernel[0], int(4096 / ratio));
    EXPECT_EQ(core->resampler->kernel[fm_resampler_kernel_size - 1] < 8, true);
    samples(core.get(), 44100);
    EXPECT_NEAR(core->state.envelope_counter, 3579545 / 72.0, 2);
    // Moving to the chip's own rate on a live core must drop the resampler again.
    fm_core_set_output_rate(core.get(), 49716);
    EXPECT_EQ(core->resampler, nullptr);
}

TEST(FmCore, ASineNoteSoundsAtItsFrequency) {
    Core core = vrc7_core();
    load_sine_instrument(core.get());
    key_on(core.get(), 0, 290, 4);  // 290 * 2^4 * 49716 / 2^19 = 440 Hz
    // These samples take the note past its damp and attack, so the second measured next is the
    // steady tone. At 440 Hz it crosses zero 880 times.
    samples(core.get(), 100);
    const std::vector<int16_t> second = samples(core.get(), 49716);
    EXPECT_NEAR(sign_changes(second), 880, 2);
    int16_t peak = 0;
    for (int16_t s : second) peak = std::max<int16_t>(peak, s);
    EXPECT_GT(peak, 1500);  // full level: the carrier's value halved, about 2047
}

TEST(FmCore, RegisterAliasesReachTheRegisterNineLower) {
    Core core = vrc7_core();
    fm_core_write(core.get(), 0x19, 0xAB);
    EXPECT_EQ(core->state.registers[0x10], 0xAB);
    EXPECT_EQ(core->state.registers[0x19], 0);
    // Channel c uses operators 2c and 2c + 1, so operator 1 is the carrier of channel 0, the
    // channel that the aliased write reaches.
    EXPECT_EQ(core->state.operators[1].fnumber, 0xAB);
    fm_core_write(core.get(), 0x40, 0x55);  // beyond the register file: ignored
    // Port 0 selects the register and port 1 writes its data. The alias holds on this path too:
    // 0x39 reaches 0x30, and the high nibble of 0x47 selects instrument 4.
    fm_core_port_write(core.get(), 0, 0x39);
    fm_core_port_write(core.get(), 1, 0x47);
    EXPECT_EQ(core->state.registers[0x30], 0x47);
    EXPECT_EQ(core->state.instrument[0], 4);
}

TEST(FmCore, EnvelopePassesThroughDampAttackDecayAndSustain) {
    Core core = vrc7_core();
    // User instrument: carrier AR 10, DR 8, SL 4, sustained (EG).
    const uint8_t user[8] = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xA8, 0x0F, 0x4F};
    for (uint32_t reg = 0; reg < 8; ++reg) fm_core_write(core.get(), reg, user[reg]);
    key_on(core.get(), 0, 290, 4);
    // A reference, so each check below sees the operator's current state.
    const FmOperator& car = core->state.operators[1];
    EXPECT_EQ(car.envelope_state, fm_damp);
    std::vector<int> seen = {fm_damp};
    // Only changes are recorded, so the list is the order of the stages. The bound of 40000
    // samples ends the loop if sustain never comes.
    for (int i = 0; i < 40000 && seen.back() != fm_sustain; ++i) {
        fm_core_sample(core.get());
        if (car.envelope_state != seen.back()) seen.push_back(car.envelope_state);
    }
    EXPECT_EQ(seen, (std::vector<int>{fm_damp, fm_attack, fm_decay, fm_sustain}));
    // One sustain level is eight envelope steps, so level 4 means an output from 32 to 39.
    EXPECT_EQ(car.envelope_out >> 3, 4);
    // Block 4 with the key bit clear. The release begins at the write itself, before another
    // sample runs.
    fm_core_write(core.get(), 0x20, 0x08);  // key off
    EXPECT_EQ(car.envelope_state, fm_release);
}

TEST(FmCore, AnAttackRateOfFifteenStartsAtFullLevel) {
    Core core = vrc7_core();
    load_sine_instrument(core.get());  // carrier AR 15
    key_on(core.get(), 0, 290, 4);
    const FmOperator& car = core->state.operators[1];
    while (car.envelope_state == fm_damp) fm_core_sample(core.get());
    // The attack stage is skipped: damp leads straight to decay, which at rate 0 holds the full
    // level.
    EXPECT_EQ(car.envelope_state, fm_decay);
    EXPECT_EQ(car.envelope_out, 0);
}

TEST(FmCore, RhythmModeOnlyOutsideTheVrc7) {
    Core vrc7 = vrc7_core();
    fm_core_write(vrc7.get(), 0x0E, 0x20);
    EXPECT_EQ(vrc7->state.rhythm_mode, 0);
    EXPECT_EQ(vrc7->state.operators[14].kind, 0);

    Core opll(fm_core_create(3579545, 49716));
    // Written before rhythm mode is on, so it also selects instrument 5 for channel 7. The last
    // check expects that instrument back once the mode is off.
    fm_core_write(opll.get(), 0x37, 0x52);
    fm_core_write(opll.get(), 0x0E, 0x20);
    const FmCoreState& s = opll->state;
    EXPECT_EQ(s.rhythm_mode, 1);
    // Channels 6 to 8 take the rhythm instruments 16 to 18 in place of the ones in their
    // registers.
    EXPECT_EQ(s.instrument[6], 16);
    EXPECT_EQ(s.instrument[7], 17);
    EXPECT_EQ(s.instrument[8], 18);
    for (int op = 14; op < 18; ++op) EXPECT_EQ(s.operators[op].kind, 3) << op;
    EXPECT_EQ(s.operators[14].keep_phase, 1);
    EXPECT_EQ(s.operators[17].keep_phase, 1);
    EXPECT_EQ(s.operators[14].volume, 5 * 4);  // HH volume from 0x37's high nibble
    fm_core_write(opll.get(), 0x0E, 0x30);  // BD key: operators 12 and 13
    EXPECT_EQ(s.key_status, 3u << 12);
    bool sounded = false;
    for (int i = 0; i < 2000; ++i) sounded |= fm_core_sample(opll.get()) != 0;
    EXPECT_TRUE(sounded);
    EXPECT_NE(s.channel_out[fm_output_bd], 0);
    fm_core_write(opll.get(), 0x0E, 0x00);
    EXPECT_EQ(s.operators[14].kind, 0);
    EXPECT_EQ(s.operators[17].keep_phase, 0);
    EXPECT_EQ(s.instrument[7], 5);
}

TEST(FmCore, TheBoardMaskSilencesChannelsSixToEight) {
    Core core = vrc7_core();
    load_sine_instrument(core.get());
    key_on(core.get(), 7, 290, 4);
    for (int16_t s : samples(core.get(), 2000)) ASSERT_EQ(s, 0);
    key_on(core.get(), 5, 290, 4);
    // 2000 samples hold about 17 cycles at 440 Hz, some 35 crossings, so a limit of 10 leaves room
    // for the note's start.
    EXPECT_GT(sign_changes(samples(core.get(), 2000)), 10);
    // The call returns the mask from before the flip. Flipping bit 5 then gives 0x3FC0 ^ 0x20 =
    // 0x3FE0.
    EXPECT_EQ(fm_core_flip_mute_mask(core.get(), 1u << 5), 0x3FC0u);
    EXPECT_EQ(core->state.mute_mask, 0x3FE0u);
}

TEST(FmCore, TestBitOneFreezesTremoloAndVibrato) {
    Core core = vrc7_core();
    samples(core.get(), 5000);
    // Shows that the phase had moved, so the zeros after the test write come from a reset and not
    // from a core at rest.
    EXPECT_GT(core->state.pm_phase, 0u);
    fm_core_write(core.get(), 0x0F, 0x02);
    samples(core.get(), 5000);
    EXPECT_EQ(core->state.pm_phase, 0u);
    EXPECT_EQ(core->state.am_phase, 0);
    EXPECT_EQ(core->state.am_level, 0);
}

TEST(FmCore, ACopiedStateBlockResumesSampleForSample) {
    Core a = vrc7_core();
    key_on(a.get(), 0, 300, 4, 3, 2);
    key_on(a.get(), 2, 200, 5, 8, 0);
    samples(a.get(), 3000);
    Core b = vrc7_core();
    // Copied in the middle of two notes, with envelopes and phases in motion. Anything that shapes
    // the sound from one sample to the next must therefore live in FmCoreState as plain data; a
    // value kept elsewhere would make the two runs differ.
    std::memcpy(&b->state, &a->state, sizeof(FmCoreState));
    EXPECT_EQ(samples(a.get(), 3000), samples(b.get(), 3000));
}
