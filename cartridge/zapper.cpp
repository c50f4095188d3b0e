/*
 * Selects the Zapper's port, takes its aim and trigger, and decides when it sees light, all on the
 * one state in clock_bus.zapper. A bright pixel near the aim moves light_until ahead of dot_clock,
 * and light stays sensed until dot_clock catches up. Setting the port clears aim and trigger, so
 * an aim must come after it.
 */
#include "cartridge/zapper.h"

#include <cstdlib>
#include <cstring>

#include "records/ppu_types.h"

bool machine_set_zapper_port(int port) {
    if (port < 0 || port > 2) return false;
    ZapperState& zapper = clock_bus.zapper;
    zapper = {};
    zapper.aim_x = -1;
    zapper.aim_y = -1;
    zapper.port = uint8_t(port);
    return true;
}

bool zapper_block_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != sizeof(ZapperState)) return false;
    ZapperState staged;
    std::memcpy(&staged, data, sizeof staged);
    const ZapperState& z = staged;
    if ((z.port != 1 && z.port != 2) || z.trigger > 1 || z.zero[0] || z.zero[1]) return false;
    const bool off_screen = z.aim_x == -1 && z.aim_y == -1;
    if (!off_screen && (z.aim_x < 0 || z.aim_x > 255 || z.aim_y < 0 || z.aim_y > 239)) return false;
    // Sensing sets light_until to dot_clock + 6820, so a saved gap of 6821 is refused. The first
    // test keeps the unsigned subtraction from wrapping once the pulse is over.
    if (z.light_until > z.dot_clock && z.light_until - z.dot_clock > zapper_light_dots) return false;
    if (apply) clock_bus.zapper = staged;
    return true;
}

void machine_zapper_aim(int x, int y, bool trigger) {
    ZapperState& zapper = clock_bus.zapper;
    const bool on_screen = x >= 0 && x < 256 && y >= 0 && y < 240;
    zapper.aim_x = int16_t(on_screen ? x : -1);
    zapper.aim_y = int16_t(on_screen ? y : -1);
    zapper.trigger = trigger ? 1 : 0;
}

void machine_zapper_status(ZapperStatus& out) {
    const ZapperState& zapper = clock_bus.zapper;
    out.port = zapper.port;
    out.x = zapper.aim_x;
    out.y = zapper.aim_y;
    out.trigger = zapper.trigger != 0;
    out.light = zapper_light_sensed();
}

void machine_zapper_sense(int x, int y, uint16_t colour) { zapper_sense_rgb(x, y, palette_rgb(colour)); }

// The photodiode sees a 9 x 9 pixel square around the aim.
void zapper_sense_rgb(int x, int y, uint32_t rgb) {
    ZapperState& zapper = clock_bus.zapper;
    // Testing aim_x alone is enough, because both aim coordinates are -1 together.
    if (zapper.port == 0 || zapper.aim_x < 0) return;
    if (std::abs(x - zapper.aim_x) > 4 || std::abs(y - zapper.aim_y) > 4) return;
    const int luma = 77 * int((rgb >> 16) & 0xFF) + 150 * int((rgb >> 8) & 0xFF) + 29 * int(rgb & 0xFF);
    if (luma > zapper_light_luma) zapper.light_until = zapper.dot_clock + zapper_light_dots;
}
