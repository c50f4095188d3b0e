/*
 * Counts CPU cycles and on a full count steps the three tones, then the envelope and the noise,
 * each with its own period counter. Output is computed on demand from the current levels and
 * registers, so the mix functions change no state. A write to register 13 restarts the envelope at
 * once, even with the same value. sunsoft5b_power_on must run first, as it seeds the noise.
 */
#include "cartridge/sunsoft5b_sound.h"

#include <cmath>

namespace {

// 1.5 dB per step; the two lowest steps are silent.
struct VolumeTable {
    double level[32];
    VolumeTable() {
        level[0] = level[1] = 0;
        for (int i = 2; i < 32; ++i) level[i] = std::pow(10.0, (i - 31) * 1.5 / 20);
    }
};

const VolumeTable& volume_table() {
    static const VolumeTable table;
    return table;
}

constexpr uint8_t shape_continue = 8, shape_attack = 4, shape_alternate = 2, shape_hold = 1;

uint16_t at_least_one(unsigned period) { return uint16_t(period ? period : 1); }

void step_envelope(Sunsoft5bSound& s) {
    if (++s.envelope_divider < at_least_one(s.reg[11] | s.reg[12] << 8)) return;
    s.envelope_divider = 0;
    if (s.envelope_hold) return;
    if (s.envelope_up ? s.envelope_level < 31 : s.envelope_level > 0) {
        s.envelope_level = uint8_t(s.envelope_level + (s.envelope_up ? 1 : -1));
        return;
    }
    const uint8_t shape = s.reg[13];
    if (!(shape & shape_continue)) {
        s.envelope_level = 0;
        s.envelope_hold = 1;
    } else if (shape & shape_hold) {
        s.envelope_hold = 1;
        // Shape 13 (attack, hold) stays at 31 and 15 (alternate too) drops to 0; without attack, 9
        // stays at 0 and 11 jumps to 31.
        s.envelope_level = (bool(s.envelope_up) == bool(shape & shape_alternate)) ? 0 : 31;
    } else if (shape & shape_alternate) {
        // Only the direction turns, so the end level lasts for two envelope periods.
        s.envelope_up ^= 1;
    } else {
        s.envelope_level = s.envelope_up ? 0 : 31;
    }
}

void step_noise(Sunsoft5bSound& s) {
    s.noise_half_step ^= 1;
    if (s.noise_half_step) return;
    if (++s.noise_divider < at_least_one(s.reg[6] & 0x1F)) return;
    s.noise_divider = 0;
    s.noise = (((s.noise ^ (s.noise >> 3)) & 1) << 16) | (s.noise >> 1);
}

}  // namespace

double sunsoft5b_volume(unsigned index) { return volume_table().level[index & 31]; }

void sunsoft5b_power_on(Sunsoft5bSound& s) {
    s = {};
    // The feedback is an XOR of the register's own bits, so from 0 it would stay 0 for good.
    s.noise = 1;
    volume_table();
}

void sunsoft5b_write(Sunsoft5bSound& s, uint8_t value) {
    if (s.address > 15) return;
    s.reg[s.address] = value;
    if (s.address != 13) return;
    s.envelope_hold = 0;
    s.envelope_divider = 0;
    s.envelope_up = (value & shape_attack) ? 1 : 0;
    s.envelope_level = s.envelope_up ? 0 : 31;
}

void sunsoft5b_cycle(Sunsoft5bSound& s) {
    if (++s.divider < 16) return;
    s.divider = 0;
    for (unsigned ch = 0; ch < 3; ++ch) {
        if (++s.tone_divider[ch] < at_least_one((s.reg[2 * ch + 1] & 0x0F) << 8 | s.reg[2 * ch])) continue;
        s.tone_divider[ch] = 0;
        // Each flip is half a wave: period 100 gives a full wave every 3200 CPU cycles.
        s.tone_bits ^= uint8_t(1u << ch);
    }
    step_envelope(s);
    step_noise(s);
}

void sunsoft5b_run_cycles(Sunsoft5bSound& s, uint32_t cycles) {
    // Only every 16th cycle does more than count.
    while (cycles) {
        // From divider 10, 20 cycles spend 6 on reaching the step and leave the divider at 14.
        const uint32_t to_step = s.divider < 16 ? 16u - s.divider : 1u;
        if (cycles < to_step) {
            s.divider = uint8_t(s.divider + cycles);
            return;
        }
        cycles -= to_step;
        s.divider = 15;
        sunsoft5b_cycle(s);
    }
}

uint32_t sunsoft5b_steady_cycles(const Sunsoft5bSound& s) {
    // Up to the cycle that brings the divider to 16 the chip only counts.
    return s.divider < 15 ? 15u - s.divider : 0u;
}

double sunsoft5b_channel_level(const Sunsoft5bSound& s, unsigned channel) {
    const uint8_t mixer = s.reg[7];
    // A set mixer bit holds that source's gate open, so with tone and noise both off the channel
    // gives its volume as a steady level.
    const bool tone = (mixer >> channel & 1) || (s.tone_bits >> channel & 1);
    const bool noise = (mixer >> (3 + channel) & 1) || (s.noise & 1);
    if (!tone || !noise) return 0;
    const uint8_t volume = s.reg[8 + channel];
    // 4-bit volumes use the odd table steps: 15 gives 31, 1 gives 3, and 0 is silent.
    const unsigned index = (volume & 0x10) ? s.envelope_level : (volume & 0x0F) ? (volume & 0x0F) * 2 + 1 : 0;
    return sunsoft5b_volume(index);
}

double sunsoft5b_mix(const Sunsoft5bSound& s) {
    return (sunsoft5b_channel_level(s, 0) + sunsoft5b_channel_level(s, 1) + sunsoft5b_channel_level(s, 2)) * 0.1488;
}
