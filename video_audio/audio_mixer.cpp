// The 2A03's nonlinear mixer: channel levels into one analogue level, by
// the two lookup tables of the published mixer formula.
#include "records/apu_tables.h"
#include "video_audio/apu.h"
#include "video_audio/apu_internal.h"
#include "video_audio/audio_output.h"

namespace {

// Indexed by the sum of both pulse levels; two levels of 15 reach 30, the last entry.
float pulse_table[31];
// Indexed by 3 * triangle + 2 * noise + DMC; the largest index is 45 + 30 + 127 = 202.
float tnd_table[203];
uint8_t channel_mute_mask;

struct ChannelLevels {
    uint8_t pulse[2];
    uint8_t triangle;
    uint8_t noise;
    uint8_t dmc;
};

uint8_t pulse_level(int channel) {
    const ApuPulse& pulse = apu.pulse[channel];
    const uint8_t reg = apu.reg[4 * channel];
    // Bits 7-6 of the register pick the duty pattern, which is read from its top bit down: step 0
    // tests bit 7, step 2 tests bit 5.
    const bool high = (apu_duty_table[reg >> 6] >> (7 - (pulse.step & 7))) & 1;
    if (!high || !apu.len[channel].length_counter || !apu_pulse_period_audible(channel)) return 0;
    return apu_envelope_volume(reg, pulse.env_decay);
}

ChannelLevels channel_levels() {
    ChannelLevels levels;
    levels.pulse[0] = pulse_level(0);
    levels.pulse[1] = pulse_level(1);
    levels.triangle = apu.tri_level & 15;
    const bool noise_on = apu.len[3].length_counter && !(apu.noise_shift & 1);
    levels.noise = noise_on ? apu_envelope_volume(apu.reg[12], apu.noise_env_decay) : 0;
    levels.dmc = apu.dmc_level & 0x7F;
    // Muting clears only this copy of the levels; the channels' own state in apu is untouched, so
    // an unmuted channel comes back at its current level.
    if (channel_mute_mask & 0x01) levels.pulse[0] = 0;
    if (channel_mute_mask & 0x02) levels.pulse[1] = 0;
    if (channel_mute_mask & 0x04) levels.triangle = 0;
    if (channel_mute_mask & 0x08) levels.noise = 0;
    if (channel_mute_mask & 0x10) levels.dmc = 0;
    return levels;
}

}  // namespace

void audio_mixer_build_tables() {
    // Entry 0 is set apart because the formula divides by n. The last entries, about 0.2575 here
    // and 0.7425 in tnd_table, add up to a full scale of about 1.0.
    pulse_table[0] = 0.0f;
    for (int n = 1; n < 31; ++n) pulse_table[n] = float(95.52 / (8128.0 / n + 100.0));
    tnd_table[0] = 0.0f;
    for (int n = 1; n < 203; ++n) tnd_table[n] = float(163.67 / (24329.0 / n + 100.0));
}

double apu_mix_level() {
    // The DMC level is compared directly, so a change to it is noticed without levels_dirty; a
    // change to another channel's level must set the flag, or the old level is returned.
    if (!apu_mix.levels_dirty && apu.dmc_level == apu_mix.last_dmc_level) return apu_mix.last_level;
    const ChannelLevels levels = channel_levels();
    apu_mix.levels_dirty = 0;
    apu_mix.last_dmc_level = apu.dmc_level;
    const float sum = tnd_table[3 * levels.triangle + 2 * levels.noise + levels.dmc] +
                      pulse_table[levels.pulse[0] + levels.pulse[1]];
    apu_mix.last_level = double(sum);
    return apu_mix.last_level;
}

void apu_set_channel_mask(uint8_t mask) {
    // Cycles still owed are paid first, so they are mixed under the old mask.
    apu_sync();
    mask &= 0x1F;
    if (mask != channel_mute_mask) apu_mix.levels_dirty = 1;
    channel_mute_mask = mask;
}
