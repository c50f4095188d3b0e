// Placeholder until the picture processor lands: no dots, no registers.
#include "video_audio/ppu.h"

#include "core/clock.h"

void ppu_power_on() {}
void ppu_first_half_dot() {}
void ppu_second_half_dot() {}
// 0 reports that none of the cycle's ticks were done here, so they remain the caller's to run.
int ppu_fast_cpu_cycle(unsigned) { return 0; }
// Whatever the address, a read gives back what the data bus already holds, as open bus does.
uint8_t ppu_read_register(uint16_t) { return clock_bus.hw.data_bus; }
void ppu_write_register(uint16_t, uint8_t) {}
uint8_t ppu_nmi_output() { return 0; }
void ppu_reset_fast_state() {}
void ppu_catch_up(uint32_t, unsigned) {}
uint32_t ppu_interval_limit() { return 0; }
int ppu_interval_class() { return 2; }
void ppu_hr_report() {}

// Placeholder memories until the picture processor lands.
static uint8_t placeholder_oam[256], placeholder_palette[32], placeholder_ciram[4096];
static uint16_t placeholder_pixels[256 * 240];
static uint32_t placeholder_rgb[512];
uint8_t* ppu_oam_ram() { return placeholder_oam; }
uint8_t* ppu_palette_ram() { return placeholder_palette; }
uint8_t* ppu_ciram() { return placeholder_ciram; }
uint16_t ppu_scanline() { return 0; }
uint16_t ppu_dot() { return 0; }
const uint16_t* ppu_pixel_buffer() { return placeholder_pixels; }
void ppu_build_palette() {}
const uint32_t* ppu_rgb_table() { return placeholder_rgb; }
// Returning the seed leaves a chained hash as it was.
uint64_t ppu_state_hash(uint64_t seed) { return seed; }
void ppu_state_text(FILE*) {}
