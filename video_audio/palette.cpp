#include "video_audio/palette.h"

#include <cmath>
#include <numbers>

PaletteRgbTable palette_rgb_table;

namespace {

// Composite signal levels of the 2C02, by brightness level 0-3 (volts
// relative to sync, after the usual NESdev measurements).
constexpr double signal_high[4] = {1.094, 1.506, 1.962, 1.962};
constexpr double signal_low[4] = {0.350, 0.518, 0.962, 1.550};
constexpr double signal_black = 0.518;
constexpr double signal_span = 1.444;  // white 1.962 minus black
constexpr double emphasis_attenuation = 0.746;

uint32_t channel_byte(double x) {
    if (x <= 0.0) return 0;
    if (x >= 1.0) return 255;
    return uint32_t(x * 255.0 + 0.5);
}

// Twelve samples of the colour's square wave (one per 1/12 of the colour
// subcarrier), demodulated into YUV and converted to RGB.
uint32_t composite_colour(unsigned index) {
    const unsigned hue = index & 15;
    const unsigned level = (index >> 4) & 3;
    const unsigned emphasis = index >> 6;
    double high = signal_high[level];
    double low = signal_low[level];
    if (hue == 0) low = high;
    if (hue == 13) high = low;
    if (hue >= 14) high = low = signal_black;

    double y = 0.0, u = 0.0, v = 0.0;
    for (unsigned p = 0; p < 12; ++p) {
        const double angle = (double(p) - 0.5) * std::numbers::pi / 6.0;
        double s = (hue + p) % 12 > 5 ? low : high;
        const bool attenuated = ((emphasis & 1) && p <= 5) || ((emphasis & 2) && (p + 4) % 12 < 6) ||
                                ((emphasis & 4) && (p + 8) % 12 < 6);
        if (attenuated) s *= emphasis_attenuation;
        const double level_norm = (s - signal_black) / signal_span;
        y += level_norm;
        u += level_norm * std::cos(angle);
        v -= level_norm * std::sin(angle);
    }
    y /= 12.0;
    u /= 6.0;
    v /= 6.0;
    const double r = y + 1.14 * v;
    const double g = y - 0.395 * u - 0.581 * v;
    const double b = y + 2.032 * u;
    return 0xFF000000u | channel_byte(r) << 16 | channel_byte(g) << 8 | channel_byte(b);
}

}  // namespace

void ppu_build_palette() {
    for (unsigned i = 0; i < 512; ++i) palette_rgb_table.rgb[i] = composite_colour(i);
}
