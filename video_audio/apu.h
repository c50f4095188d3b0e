// The audio processor and I/O block: channels, frame counter, DMA and the
// controller ports.
#pragma once

#include <cstdint>
#include <cstdio>

void apu_power_on();
void apu_clock_cycle();
bool apu_update_irq_line();
bool apu_dma_pending();
void apu_dma_cycle();
void apu_drop_implicit_abort();
bool apu_oam_dma_active();
uint8_t apu_read_status();
uint8_t apu_read_controller(int port);
void apu_set_buttons(int port, uint8_t buttons);
void apu_write_register(uint16_t address, uint8_t value);

// Native-interval support (dormant in this build).
void apu_catch_up(uint32_t cycles);
bool apu_interval_allowed();
int apu_interval_class();
uint32_t apu_interval_limit(uint32_t cycles);
// Its line of the HR report, printed through hr_printf.
void apu_hr_report();

// Diagnostics and the audio output stage, as the machine facade reaches them.
uint64_t apu_state_hash(uint64_t seed);
void apu_state_text(FILE* out);
void apu_output_enable(bool enable, int sample_rate);
int apu_read_samples(int16_t* out, int max);  // signed 16-bit mono, oldest first
void apu_select_output_stage(int stage);      // AudioSynthesis: 0 legacy, 1 band-limited
int apu_output_stage();
void apu_set_console_kind(int kind);          // ConsoleKind: 0 default, 1 nes, 2 famicom
int apu_console_kind();                       // the kind in force
