#include "cartridge/fm_resampler.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>

namespace {

// Blackman window over the kernel's 16 taps: 0 at |x| = 8.
double blackman(double x) {
    const double t = 0.5 + x / 16;
    return 0.42 - 0.5 * std::cos(2 * std::numbers::pi * t) + 0.08 * std::cos(4 * std::numbers::pi * t);
}

void build_kernel(FmResampler& r) {
    // Downsampling widens the sinc so that it also filters what the lower
    // rate cannot carry; the gain falls by the same ratio.
    const bool down = r.input_rate > r.output_rate;
    const double gain = down ? r.ratio : 1.0;
    for (int i = 0; i < fm_resampler_kernel_size; ++i) {
        double x = i / 256.0;
        if (down) x /= r.ratio;
        const double w = blackman(x);
        const double px = std::numbers::pi * x;
        r.kernel[i] = int16_t(x == 0 ? int(w * 4096 / gain) : int(std::sin(px) / px * w * 4096 / gain));
    }
}

}  // namespace

FmResampler* fm_resampler_create(int channels, double input_rate, double output_rate) {
    FmResampler* r = new (std::nothrow) FmResampler{};
    if (!r) return nullptr;
    r->channels = channels < 1 ? 1 : channels > 2 ? 2 : channels;
    r->input_rate = input_rate;
    r->output_rate = output_rate;
    r->ratio = input_rate / output_rate;
    build_kernel(*r);
    return r;
}

void fm_resampler_destroy(FmResampler* resampler) { delete resampler; }

void fm_resampler_reset(FmResampler* resampler) {
    resampler->timer = 0;
    std::memset(resampler->history, 0, sizeof resampler->history);
}

void fm_resampler_put(FmResampler* resampler, int channel, int16_t sample) {
    int16_t* h = resampler->history[channel & 1];
    std::memmove(h, h + 1, (fm_resampler_taps - 1) * sizeof *h);
    h[fm_resampler_taps - 1] = sample;
}

int16_t fm_resampler_get(FmResampler* resampler, int channel) {
    // Every channel is read once per output sample, so the timer advances
    // on channel 0 only and the others reuse its fraction.
    if (channel == 0 || resampler->channels == 1) {
        resampler->timer += resampler->ratio;
        resampler->timer -= std::floor(resampler->timer);
    }
    const double d = resampler->timer;
    const int16_t* h = resampler->history[channel & 1];
    int64_t sum = 0;
    for (int k = 0; k < fm_resampler_taps; ++k) {
        const int index = std::abs(int(((k - 7) - d) * 256));
        sum += h[k] * resampler->kernel[index < fm_resampler_kernel_size ? index : fm_resampler_kernel_size - 1];
    }
    return int16_t(sum >> 12);
}
