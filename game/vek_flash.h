// Which sprites show the game's flash palette (the puck carrier's flashing)
// and for how long, so the picture can soften the flash.
#pragma once

#include <cstdint>

// One frame's step over the finished frame's OAM; dx, dy the scroll change.
// Returns the number of slots that flashed recently ("flashing").
int vek_flash_step(const uint8_t* oam, bool sprite16, int dx, int dy);
void vek_flash_reset();
