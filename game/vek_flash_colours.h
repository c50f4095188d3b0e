// The colours of the softened flash: the tint a flashing skater is mixed
// towards, and the mix itself. The sprite picture and the wide scene's
// objects colour their flashing sprites alike.
#pragma once

#include <cstdint>

// tint_weight percent of tint and the rest of own, channel by channel;
// own's alpha stays.
uint32_t vek_tint_mix(uint32_t tint, uint32_t own, int tint_weight);
// The highlight of flash_colour 1..5 (out-of-range settings clamp); 0
// keeps the game's own flash colour.
uint32_t vek_flash_tint(int flash_colour, uint32_t game_flash_colour);
// The pulsing mode's tint weight (0..70) at a module frame: one rise and
// fall every 48 frames.
int vek_flash_pulse_weight(int64_t frame);
