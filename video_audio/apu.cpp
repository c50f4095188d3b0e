// Placeholder until the audio processor lands: silent, no DMA, no IRQ.
#include "video_audio/apu.h"

#include "cartridge/board.h"
#include "core/clock.h"

void apu_power_on() {}
void apu_clock_cycle() {}
bool apu_update_irq_line() {
    // The board is the only source of the line here; its level is both stored for the bus and
    // returned, on each call anew.
    bool line = board_irq_line();
    clock_bus.hw.irq_line = line;
    return line;
}
bool apu_dma_pending() { return false; }
void apu_dma_cycle() {}
void apu_drop_implicit_abort() {}
bool apu_oam_dma_active() { return false; }
// Hands back whatever value the data bus holds, so a status read changes nothing and reports no
// flags of its own.
uint8_t apu_read_status() { return clock_bus.hw.data_bus; }
uint8_t apu_read_controller(int) { return 0; }
void apu_set_buttons(int, uint8_t) {}
void apu_write_register(uint16_t, uint8_t) {}
void apu_catch_up(uint32_t) {}
// Refuses every interval, so the limit below has no reason to shorten the count it is given.
bool apu_interval_allowed() { return false; }
int apu_interval_class() { return 4; }
uint32_t apu_interval_limit(uint32_t cycles) { return cycles; }
void apu_hr_report() {}

// Placeholders until the audio output stage lands.
uint64_t apu_state_hash(uint64_t seed) { return seed; }
void apu_state_text(FILE*) {}
void apu_output_enable(bool, int) {}
// Reports no samples and leaves the caller's buffer untouched.
int apu_read_samples(int16_t*, int) { return 0; }
void apu_select_output_stage(int) {}
int apu_output_stage() { return 0; }
void apu_set_console_kind(int) {}
int apu_console_kind() { return board_default_famicom() ? 2 : 1; }
