/*
 * Picks a highlight colour and blends a sprite's own colour towards it by a percentage, which a
 * cosine can make pulse.
 */
#include "game/vek_flash_colours.h"

#include <algorithm>
#include <cmath>

namespace {

// Opaque highlight tints by flash_colour 1..5.
constexpr uint32_t tints[6] = {0, 0xFFF2C94C, 0xFF6FB7E8, 0xFF7FD28C, 0xFFE89AC7, 0xFFB79CF0};

}  // namespace

uint32_t vek_tint_mix(uint32_t tint, uint32_t own, int tint_weight) {
    uint32_t out = own & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int t = int((tint >> shift) & 0xFF), o = int((own >> shift) & 0xFF);
        // Weight 70 with tint 200 and own 100 gives 170. Weights must stay within 0..100, or a
        // channel could spill into the next.
        out |= uint32_t((tint_weight * t + (100 - tint_weight) * o) / 100) << shift;
    }
    return out;
}

uint32_t vek_flash_tint(int flash_colour, uint32_t game_flash_colour) {
    const int colour = std::clamp(flash_colour, 0, 5);
    return colour ? tints[colour] : game_flash_colour;
}

int vek_flash_pulse_weight(int64_t frame) {
    // Frame 0 gives 0, frame 12 gives 35 and frame 24 the peak of 70.
    const double cycle = double(frame % 48) / 48.0;
    return int(std::lround((0.5 - 0.5 * std::cos(6.28318530717958 * cycle)) * 70.0));
}
