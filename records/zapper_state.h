// The Zapper light gun's state, kept inside the clock record and saved raw as
// the "ZAPP" save-state section.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZapperState {
    uint64_t dot_clock;      // PPU dots counted while the Zapper is connected
    uint64_t light_until;    // light is sensed while dot_clock is below this
    int16_t aim_x;           // 0..255, -1 = off screen
    int16_t aim_y;           // 0..239, -1 = off screen
    uint8_t port;            // 0 none, 1 = $4016, 2 = $4017
    uint8_t trigger;         // trigger held
    uint8_t zero[2];
};
static_assert(sizeof(ZapperState) == 24);
static_assert(offsetof(ZapperState, aim_x) == 16);
static_assert(offsetof(ZapperState, port) == 20);

// Called by the PPU for every output pixel while the Zapper is connected,
// with the pixel's 9-bit colour index; looks the colour up in the RGB
// palette and senses it as zapper_sense_rgb does. The Zapper
// (cartridge/zapper.cpp) defines it.
void machine_zapper_sense(int x, int y, uint16_t colour);
