// Windowed-sinc resampler of the FM core's output stage: 16 taps of a
// Blackman-windowed sinc kernel over a history of input samples, per channel.
#pragma once

#include <cstdint>

constexpr int fm_resampler_taps = 16;
constexpr int fm_resampler_kernel_size = 2048;  // 8 taps either side, 256 steps per tap

struct FmResampler {
    int channels;
    double input_rate;
    double output_rate;
    double ratio;  // input rate / output rate
    double timer;
    int16_t kernel[fm_resampler_kernel_size];
    int16_t history[2][fm_resampler_taps];
};

FmResampler* fm_resampler_create(int channels, double input_rate, double output_rate);  // null when memory is short
void fm_resampler_destroy(FmResampler* resampler);
void fm_resampler_reset(FmResampler* resampler);
void fm_resampler_put(FmResampler* resampler, int channel, int16_t sample);
int16_t fm_resampler_get(FmResampler* resampler, int channel);
