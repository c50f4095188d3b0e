/*
 * Runs the VRC6 sound channels cycle by cycle and checks their timing, levels and mix. Each test
 * starts from a powered-on state, sets a channel through its three registers, then steps
 * vrc6_sound_cycle and reads the levels. Periods are measured from rising edges, so they do not
 * depend on the starting phase.
 */
#include <gtest/gtest.h>

#include "cartridge/vrc6_sound.h"

namespace {

Vrc6Sound powered() {
    Vrc6Sound s;
    vrc6_sound_power_on(s);
    return s;
}

// CPU cycles between rising edges of a level function, averaged.
template <typename Level>
double cycles_per_period(Vrc6Sound& s, Level level, int cycles) {
    int rises = 0, first = -1, last = -1;
    int before = level(s);
    for (int c = 0; c < cycles; ++c) {
        vrc6_sound_cycle(s);
        const int now = level(s);
        if (now > before) {
            if (first < 0) first = c;
            last = c;
            ++rises;
        }
        before = now;
    }
    // Only whole periods lie between the first and last rise, so the average is exact for a steady
    // wave. Fewer than two rises give 0.
    return rises > 1 ? double(last - first) / (rises - 1) : 0;
}

}  // namespace

TEST(Vrc6Sound, PulsePeriodIsSixteenStepsOfTheTimer) {
    // With control 2 the period 0x3FF becomes 0x3F, so a step takes 64 cycles and a wave 1024. The
    // longest case, 16384 cycles, still fits about twelve times into the 200000 run.
    struct Case {
        uint8_t control;
        uint16_t period;
        double expected;
    } cases[] = {
        {0, 99, 16 * 100.0},
        {0, 0x3FF, 16 * 1024.0},
        {2, 0x3FF, 16 * ((0x3FF >> 4) + 1.0)},  // x16
        {4, 0xFFF, 16 * ((0xFFF >> 8) + 1.0)},  // x256
    };
    for (const Case& c : cases) {
        Vrc6Sound s = powered();
        s.frequency_control = c.control;
        vrc6_sound_write(s, 0, 0, 0x7F);  // duty 7 (half), volume 15
        vrc6_sound_write(s, 0, 1, uint8_t(c.period));
        // The low eight bits go to register 1; register 2 takes the upper four along with the
        // enable bit 0x80.
        vrc6_sound_write(s, 0, 2, uint8_t(0x80 | c.period >> 8));
        EXPECT_DOUBLE_EQ(cycles_per_period(s, [](const Vrc6Sound& v) { return vrc6_pulse_level(v, 0); }, 200000),
                         c.expected)
            << c.period;
    }
}

TEST(Vrc6Sound, DutyAndIgnoreDutyAndVolume) {
    Vrc6Sound s = powered();
    vrc6_sound_write(s, 1, 0, 0x25);  // duty 2: 3 of 16 steps high, volume 5
    vrc6_sound_write(s, 1, 1, 0);
    vrc6_sound_write(s, 1, 2, 0x80);
    int high = 0;
    for (int c = 0; c < 1600; ++c) {
        vrc6_sound_cycle(s);
        high += vrc6_pulse_level(s, 1) == 5;
    }
    // Period 0 steps on each cycle, so 1600 cycles are 100 full duty rounds with 3 high steps
    // each.
    EXPECT_EQ(high, 300);
    vrc6_sound_write(s, 1, 0, 0x85);  // bit 7: always high
    EXPECT_EQ(vrc6_pulse_level(s, 1), 5);
    vrc6_sound_write(s, 1, 2, 0x00);  // disabled: silent, step back to 15
    EXPECT_EQ(vrc6_pulse_level(s, 1), 0);
    EXPECT_EQ(s.duty_step[1], 15);
}

TEST(Vrc6Sound, SawAddsSevenTimesThenResets) {
    Vrc6Sound s = powered();
    vrc6_sound_write(s, 2, 0, 30);
    vrc6_sound_write(s, 2, 1, 9);  // a step every 10 cycles: 140 per saw period
    vrc6_sound_write(s, 2, 2, 0x80);
    int peak = 0;
    for (int c = 0; c < 1400; ++c) {
        vrc6_sound_cycle(s);
        peak = std::max(peak, vrc6_saw_level(s));
    }
    // The product is formed before the shift: 210 >> 3 is 26.
    EXPECT_EQ(peak, 7 * 30 >> 3);
    // The level is negated for this measurement because the saw climbs in several steps but falls
    // back once per period; negated, that fall is the single rising edge.
    Vrc6Sound t = powered();
    vrc6_sound_write(t, 2, 0, 30);
    vrc6_sound_write(t, 2, 1, 9);
    vrc6_sound_write(t, 2, 2, 0x80);
    // Rates above 42 overflow the 8-bit accumulator, as on the chip.
    EXPECT_DOUBLE_EQ(cycles_per_period(t, [](const Vrc6Sound& v) { return -vrc6_saw_level(v); }, 14000), 140.0);
}

TEST(Vrc6Sound, HaltStopsEveryChannelAndTheMixIsNegative) {
    Vrc6Sound s = powered();
    vrc6_sound_write(s, 0, 0, 0x8F);
    vrc6_sound_write(s, 0, 2, 0x80);
    s.frequency_control = 1;
    const Vrc6Sound before = s;
    for (int c = 0; c < 100; ++c) vrc6_sound_cycle(s);
    EXPECT_EQ(s.timer[0], before.timer[0]);
    EXPECT_EQ(s.duty_step[0], before.duty_step[0]);
    // Halting freezes the channels without muting them: pulse 0 holds its level of 15 and the
    // other channels add nothing.
    EXPECT_DOUBLE_EQ(vrc6_sound_mix(s), -15 * 0.00992);
}
