#include "cartridge/zapper.h"

#include <cstdlib>

#include "video_audio/palette.h"

namespace {
// The photodiode sees a 9 x 9 pixel area around the aim, and stays lit for
// 6820 dots (about 20 lines) after a bright enough pixel.
constexpr int sense_radius = 4;
constexpr uint32_t light_threshold = 85 * 256 - 1;
constexpr uint64_t light_dots = 6820;
}  // namespace

void machine_zapper_sense(int x, int y, uint16_t colour) {
    ZapperState& zapper = clock_bus.zapper;
    if (zapper.port == 0 || zapper.aim_x < 0) return;
    if (std::abs(x - zapper.aim_x) > sense_radius || std::abs(y - zapper.aim_y) > sense_radius) return;
    const uint32_t rgb = palette_rgb(colour);
    const uint32_t luma = 77 * ((rgb >> 16) & 0xFF) + 150 * ((rgb >> 8) & 0xFF) + 29 * (rgb & 0xFF);
    if (luma > light_threshold) zapper.light_until = zapper.dot_clock + light_dots;
}
