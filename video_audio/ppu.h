// The picture processor, modelled at signal level: two half-dot steps per
// dot, run by the master clock.
#pragma once

#include <cstdint>
#include <cstdio>

void ppu_power_on();
void ppu_first_half_dot();
void ppu_second_half_dot();
// Offered the rest of an NTSC CPU cycle at tick 1; returns 1 when it did the
// work of ticks 1-11 itself (NMI sample and IRQ update included).
int ppu_fast_cpu_cycle(unsigned alignment);
uint8_t ppu_read_register(uint16_t address);
void ppu_write_register(uint16_t address, uint8_t value);
// Vertical-blank flag AND NMI enable: the level of the CPU's NMI input.
uint8_t ppu_nmi_output();
void ppu_reset_fast_state();

// Native-interval support (dormant: nothing opens an interval in this build).
void ppu_catch_up(uint32_t cpu_cycles, unsigned phase_kind);
uint32_t ppu_interval_limit();
int ppu_interval_class();
// Its three lines of the HR report, printed through hr_printf.
void ppu_hr_report();

// The machine facade's view of the PPU record: its memories, its position,
// the picture and the colour table, and its diagnostics.
uint8_t* ppu_oam_ram();               // 256 bytes
uint8_t* ppu_palette_ram();           // 32 bytes
uint8_t* ppu_ciram();                 // 4096 bytes (the upper half serves four-screen boards)
uint16_t ppu_scanline();
uint16_t ppu_dot();
const uint16_t* ppu_pixel_buffer();   // PpuPixelBuffer: 256 x 240, emphasis << 6 | palette value
void ppu_build_palette();             // fills PaletteRgbTable
const uint32_t* ppu_rgb_table();      // PaletteRgbTable: 512 colours 0xFFRRGGBB
uint64_t ppu_state_hash(uint64_t seed);
void ppu_state_text(FILE* out);
