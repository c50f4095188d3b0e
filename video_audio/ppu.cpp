// Placeholder until the picture processor lands: no dots, no registers.
#include "video_audio/ppu.h"

#include "core/clock.h"

void ppu_power_on() {}
void ppu_first_half_dot() {}
void ppu_second_half_dot() {}
int ppu_fast_cpu_cycle(unsigned) { return 0; }
uint8_t ppu_read_register(uint16_t) { return clock_bus.hw.data_bus; }
void ppu_write_register(uint16_t, uint8_t) {}
uint8_t ppu_nmi_output() { return 0; }
void ppu_reset_fast_state() {}
void ppu_catch_up(uint32_t, unsigned) {}
uint32_t ppu_interval_limit() { return 0; }
int ppu_interval_class() { return 2; }
void ppu_hr_report() {}
