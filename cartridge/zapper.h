// The Zapper light gun in controller port 1 or 2: the host sets its aim and
// trigger once per frame, the PPU shows it every output pixel, and the
// controller-port read reports whether it has just seen light.
#pragma once

#include <cstdint>

#include "records/clock_bus_state.h"

// Light stays sensed for this many PPU dots after a bright pixel near the
// aim (about 20 scanlines).
constexpr uint64_t zapper_light_dots = 6820;
// Luma 77 R + 150 G + 29 B above this (85 x 256 - 1) counts as light.
constexpr int zapper_light_luma = 21759;

// A snapshot for the replay, the window and the QA commands.
struct ZapperStatus {
    uint32_t port;     // 0 none, 1 = $4016, 2 = $4017
    int32_t x;         // -1 = off screen
    int32_t y;
    uint8_t trigger;   // 0/1
    uint8_t light;     // light sensed now, 0/1
};

// Ports above 2 are refused; otherwise the Zapper is cleared (aim off
// screen, trigger released, both clocks 0) and put on the port.
bool machine_set_zapper_port(int port);
// The "ZAPP" save block of a connected Zapper: a port, a trigger of 0/1, an
// aim on screen or off it, and no light pulse longer than one can be.
bool zapper_block_load(const uint8_t* data, size_t size, bool apply);
// x below 256 and y below 240 aim at that pixel; anything else is off screen.
void machine_zapper_aim(int x, int y, bool trigger);
void machine_zapper_status(ZapperStatus& out);
// A pixel of colour rgb (0xFFRRGGBB) at (x, y) lights the sensor when it
// lies in the 9 x 9 square around the aim and its luma is above the
// threshold.
void zapper_sense_rgb(int x, int y, uint32_t rgb);

inline bool zapper_light_sensed() { return clock_bus.zapper.dot_clock < clock_bus.zapper.light_until; }

// The low bits a $4016/$4017 read returns on port 1 or 2: with the Zapper on
// that port, bit 3 = no light seen, bit 4 = trigger held; otherwise the
// controller's own bits.
inline uint8_t zapper_port_bits(int port, uint8_t controller_bits) {
    const ZapperState& zapper = clock_bus.zapper;
    if (zapper.port != port) return controller_bits;
    const uint8_t no_light = zapper_light_sensed() ? 0x00 : 0x08;
    return uint8_t(no_light | (zapper.trigger ? 0x10 : 0x00));
}

