/*
 * Computes the FM core's lookup tables by formula into one static table set that every caller
 * shares. The first call of fm_tables() runs all the builders, and later calls return the same
 * const reference without further work.
 */
#include "cartridge/fm_tables.h"

#include <cmath>
#include <numbers>

namespace {

FmTables tables;
bool built = false;

void build_sines() {
    // The half-step offset keeps the sine above zero, where its logarithm would be infinite: entry
    // 0 comes out as 2137 and entry 255 as 0.
    for (int i = 0; i < 256; ++i)
        tables.full_sine[i] =
            uint16_t(std::lround(-std::log2(std::sin((i + 0.5) * std::numbers::pi / 512)) * 256));
    // The second quarter mirrors the first, so 256 copies 255 and 511 copies 0. The negative half
    // and the half-sine table below copy these entries, so this order must stay.
    for (int k = 0; k < 256; ++k) tables.full_sine[256 + k] = tables.full_sine[255 - k];
    for (int i = 512; i < 1024; ++i) tables.full_sine[i] = uint16_t(0x8000 | tables.full_sine[i - 512]);
    for (int i = 0; i < 1024; ++i) tables.half_sine[i] = i < 512 ? tables.full_sine[i] : 0x0FFF;
}

void build_exponent() {
    for (int i = 0; i < 256; ++i) tables.exponent[i] = uint16_t(std::lround((std::pow(2.0, i / 256.0) - 1) * 1024));
}

void build_level_key_scale() {
    static constexpr double k[16] = {0,     18,    24,    27.75, 30,    32.25, 33.75, 35.25,
                                     36,    37.5,  38.25, 39,    39.75, 40.5,  41.25, 42};
    for (int block = 0; block < 8; ++block)
        for (int f = 0; f < 16; ++f) {
            // The scale drops 6 per block below 7, and results under 1 add nothing. Block 7 with f
            // = 15 gives 42: KL 3 adds 42 / 0.375 = 112, KL 1 adds (42 >> 2) / 0.375, cut to 26.
            const int a = int(k[f] - 6 * (7 - block));
            for (int tl = 0; tl < 64; ++tl)
                for (int kl = 0; kl < 4; ++kl) {
                    uint32_t v = 2 * tl;
                    if (kl && a >= 1) v += unsigned((a >> (3 - kl)) / 0.375);
                    tables.level_key_scale[block << 4 | f][tl][kl] = v;
                }
        }
}

void build_rate_key_scale() {
    for (int i = 0; i < 16; ++i) {
        tables.rate_key_scale[i][0] = uint8_t(i >> 2);
        tables.rate_key_scale[i][1] = uint8_t(i);
    }
}

// 0..12 eight times each, 13 three times, 12 down to 1 eight times each,
// then 0 seven times: one tremolo cycle of 210 steps.
void build_tremolo() {
    int n = 0;
    for (int v = 0; v <= 12; ++v)
        for (int i = 0; i < 8; ++i) tables.tremolo[n++] = uint8_t(v);
    for (int i = 0; i < 3; ++i) tables.tremolo[n++] = 13;
    for (int v = 12; v >= 1; --v)
        for (int i = 0; i < 8; ++i) tables.tremolo[n++] = uint8_t(v);
    while (n < fm_tremolo_length) tables.tremolo[n++] = 0;
}

}  // namespace

const FmTables& fm_tables() {
    if (!built) {
        build_sines();
        build_exponent();
        build_level_key_scale();
        build_rate_key_scale();
        build_tremolo();
        built = true;
    }
    return tables;
}
