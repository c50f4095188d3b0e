// The Zapper light gun as the controller ports see it.
#pragma once

#include <cstdint>

#include "core/clock.h"

// The low bits a $4016/$4017 read returns on port 1 or 2: with the Zapper on
// that port, bit 3 = no light seen, bit 4 = trigger held; otherwise the
// controller's own bits.
inline uint8_t zapper_port_bits(int port, uint8_t controller_bits) {
    const ZapperState& zapper = clock_bus.zapper;
    if (zapper.port != port) return controller_bits;
    const uint8_t no_light = zapper.dot_clock >= zapper.light_until ? 0x08 : 0x00;
    return uint8_t(no_light | (zapper.trigger ? 0x10 : 0x00));
}

// The PPU reports every output pixel (its 9-bit colour index) while the
// Zapper is connected; a bright pixel near the aim lights the sensor.
void machine_zapper_sense(int x, int y, uint16_t colour);
