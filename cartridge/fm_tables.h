// Lookup tables of the FM core, shared by every core and built by rule on
// the first creation (the envelope-step and tremolo shapes are constants).
#pragma once

#include <cstdint>

struct FmTables {
    uint16_t full_sine[1024];   // attenuation in 1/256 octave, bit 15 = negative half
    uint16_t half_sine[1024];   // the negative half silent (0x0FFF)
    uint16_t exponent[256];     // (2^(i/256) - 1) * 1024
    uint32_t level_key_scale[128][64][4];  // [block << 4 | F-number top 4 bits][TL][KL]
    uint8_t rate_key_scale[16][2];         // [block << 1 | F-number bit 8][KR]
    uint8_t tremolo[210];
};

constexpr uint8_t fm_multiplier[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};  // twice the multiple
constexpr uint8_t fm_envelope_step[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1},
};
constexpr int fm_tremolo_length = 210;

// Vibrato offset by the top 3 F-number bits and the 8-step vibrato phase.
constexpr int8_t fm_vibrato(int row, int phase) {
    const int8_t h = int8_t(row >> 1), r = int8_t(row);
    constexpr int8_t sign[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    return int8_t(sign[phase] * ((phase & 1) ? h : (phase & 3) == 2 ? r : 0));
}

const FmTables& fm_tables();  // builds them on first use
