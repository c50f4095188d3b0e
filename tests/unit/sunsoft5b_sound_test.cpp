#include <gtest/gtest.h>

#include <cmath>

#include "cartridge/sunsoft5b_sound.h"

namespace {

Sunsoft5bSound powered() {
    Sunsoft5bSound s;
    sunsoft5b_power_on(s);
    return s;
}

void set(Sunsoft5bSound& s, uint8_t reg, uint8_t value) {
    s.address = reg;
    sunsoft5b_write(s, value);
}

// CPU cycles between toggles of tone A.
int toggle_period(Sunsoft5bSound& s) {
    int first = -1;
    for (int c = 0; c < 1 << 20; ++c) {
        const uint8_t before = s.tone_bits & 1;
        sunsoft5b_cycle(s);
        if ((s.tone_bits & 1) == before) continue;
        if (first >= 0) return c - first;
        first = c;
    }
    return -1;
}

// The envelope level after each of a number of envelope steps.
std::vector<int> envelope_levels(uint8_t shape, int steps) {
    Sunsoft5bSound s = powered();
    set(s, 11, 1);  // one step per 16 CPU cycles
    set(s, 13, shape);
    std::vector<int> levels;
    for (int i = 0; i < steps; ++i) {
        for (int c = 0; c < 16; ++c) sunsoft5b_cycle(s);
        levels.push_back(s.envelope_level);
    }
    return levels;
}

}  // namespace

TEST(Sunsoft5bSound, TonePeriodCountsInSixteenCycleSteps) {
    for (const auto& [period, expected] : {std::pair{100, 1600}, {0xFFF, 0xFFF * 16}, {1, 16}, {0, 16}}) {
        Sunsoft5bSound s = powered();
        set(s, 0, uint8_t(period));
        set(s, 1, uint8_t(period >> 8));
        EXPECT_EQ(toggle_period(s), expected) << period;
    }
}

TEST(Sunsoft5bSound, EnvelopeShapes) {
    struct Case {
        uint8_t shape;
        int at_32, at_33, at_64;  // levels after 32, 33 and 64 steps
    } cases[] = {
        {0x00, 0, 0, 0},     // fall once, then hold at 0
        {0x04, 0, 0, 0},     // rise once, then 0 and hold
        {0x08, 31, 30, 31},  // saw down, repeated
        {0x0C, 0, 1, 0},     // saw up, repeated
        {0x0A, 0, 1, 31},    // triangle starting down: turns at 0 and at 31
        {0x0B, 31, 31, 31},  // down, then hold at 31
        {0x0D, 31, 31, 31},  // up, then hold at 31
        {0x0F, 0, 0, 0},     // up, then hold at 0
    };
    for (const Case& c : cases) {
        const std::vector<int> levels = envelope_levels(c.shape, 64);
        EXPECT_EQ(levels[31], c.at_32) << int(c.shape);
        EXPECT_EQ(levels[32], c.at_33) << int(c.shape);
        EXPECT_EQ(levels[63], c.at_64) << int(c.shape);
    }
}

TEST(Sunsoft5bSound, NoiseShiftsSeventeenBitsAtHalfTheStepRate) {
    Sunsoft5bSound s = powered();
    set(s, 6, 1);
    for (int c = 0; c < 32; ++c) sunsoft5b_cycle(s);
    EXPECT_EQ(s.noise, 1u << 16 | 0);  // one shift of 1: bit 0 XOR bit 3 enters at bit 16
    for (int c = 0; c < 32; ++c) sunsoft5b_cycle(s);
    EXPECT_EQ(s.noise, 1u << 15);
}

TEST(Sunsoft5bSound, MixerVolumeTableAndGain) {
    Sunsoft5bSound s = powered();
    EXPECT_EQ(sunsoft5b_volume(1), 0.0);
    EXPECT_DOUBLE_EQ(sunsoft5b_volume(31), 1.0);
    EXPECT_DOUBLE_EQ(sunsoft5b_volume(29), std::pow(10.0, -3.0 / 20));
    set(s, 7, 0x3F);  // tones and noise off: every channel sounds at its volume
    set(s, 8, 15);
    set(s, 9, 0);
    set(s, 10, 0x10);  // envelope
    set(s, 13, 0x00);  // envelope restarts at 31, falling
    EXPECT_DOUBLE_EQ(sunsoft5b_channel_level(s, 0), 1.0);
    EXPECT_EQ(sunsoft5b_channel_level(s, 1), 0.0);
    EXPECT_DOUBLE_EQ(sunsoft5b_channel_level(s, 2), 1.0);
    EXPECT_DOUBLE_EQ(sunsoft5b_mix(s), 2 * 0.1488);
    set(s, 7, 0x3E);  // tone A on: silent while its bit is low
    EXPECT_EQ(sunsoft5b_channel_level(s, 0), 0.0);
}
