// The 2A03's published channel tables.
#pragma once

#include <cstdint>

// Pulse duty sequences, one byte per duty, bit 7 first: 12.5 %, 25 %, 50 %
// and 25 % negated.
constexpr uint8_t apu_duty_table[4] = {0x40, 0x60, 0x78, 0x9F};

// Length counter loads, indexed by bits 7-3 of $4003/$4007/$400B/$400F.
constexpr uint8_t apu_length_table[32] = {
    10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
    12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30,
};

// Noise periods in CPU cycles, by $400E bits 3-0; [0] NTSC, [1] PAL.
constexpr uint16_t apu_noise_periods[2][16] = {
    {4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068},
    {4, 8, 14, 30, 60, 88, 118, 148, 188, 236, 354, 472, 708, 944, 1890, 3778},
};

// DMC periods in CPU cycles, by $4010 bits 3-0; [0] NTSC, [1] PAL.
constexpr uint16_t apu_dmc_rates[2][16] = {
    {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54},
    {398, 354, 316, 298, 276, 236, 210, 198, 176, 148, 132, 118, 98, 78, 66, 50},
};

// Triangle output for each of the 32 sequence steps: 15 down to 0, 0 up to 15.
constexpr uint8_t apu_triangle_level(uint8_t step) {
    step &= 31;
    return step < 16 ? uint8_t(15 - step) : uint8_t(step - 16);
}

// Frame-counter event points, CPU cycles after the sequence restart.
struct ApuFramePoints {
    uint16_t quarter1, half1, quarter3;
    uint16_t irq_first, irq_last_clock, four_step_end;  // 4-step mode
    uint16_t five_step_clock, five_step_end;            // 5-step mode
};
constexpr ApuFramePoints apu_frame_points[2] = {
    {7457, 14913, 22371, 29828, 29829, 29830, 37281, 37282},
    {8313, 16627, 24939, 33252, 33253, 33254, 41565, 41566},
};
