// The CPU's view of the APU: $4000-$4017 writes, the $4015 status read, the
// controller ports and the IRQ line.
#include "records/apu_tables.h"
#include "records/board_ports.h"
#include "records/clock_bus_state.h"
#include "video_audio/apu.h"
#include "video_audio/apu_internal.h"

namespace {

// $4003/$4007/$400B/$400F: a length load waits for the next step and lands
// only while the channel is enabled.
void queue_length_load(int channel, uint8_t value) {
    ApuLength& len = apu.len[channel];
    if (!len.length_enabled) return;
    len.length_reload_pending = 1;
    len.length_reload_value = apu_length_table[value >> 3];
}

void write_pulse(int channel, unsigned reg, uint8_t value) {
    ApuPulse& pulse = apu.pulse[channel];
    switch (reg) {
    case 1: pulse.sweep_reload = 1; break;
    case 2: pulse.period = uint16_t((pulse.period & 0x700) | value); break;
    case 3:
        queue_length_load(channel, value);
        pulse.period = uint16_t((pulse.period & 0xFF) | (value & 7) << 8);
        pulse.step = 0;
        pulse.env_start = 1;
        break;
    default: break;  // $4000/$4004: read from reg when used
    }
}

// The timer value at the moment of a $4015 write decides how long the DMC
// takes to stop, and whether the next fetch becomes an implicit abort
// (AccuracyCoin "DMC DMA" and "Implicit DMA abort" pages).
void write_status(uint8_t value) {
    apu.dmc_enable = (value >> 4) & 1;
    for (int channel = 0; channel < 4; ++channel) {
        ApuLength& len = apu.len[channel];
        len.length_enabled = (value >> channel) & 1;
        if (!len.length_enabled) len.length_counter = 0;
    }
    apu.dmc_irq = 0;
    const uint16_t timer = apu.dmc_timer;
    apu.dmc_enable_delay = apu.put ? 3 : 4;
    if (!apu.dmc_enable) {
        if (apu.put && timer == apu.dmc_rate) apu.dmc_enable_delay = 5;
        else if (!apu.put && timer == 2) apu.dmc_enable_delay = 6;
        return;
    }
    if (apu.dmc_bytes == 0) {
        apu.dmc_addr = apu.dmc_sample_addr;
        apu.dmc_bytes = apu.dmc_sample_len;
        if (apu.dmc_silent) apu.dmc_start_delay = 2;
    }
    if ((!apu.put && timer == 10) || (apu.put && timer == 8)) apu.implicit_abort_armed = 1;
}

void write_frame_counter(uint8_t value) {
    apu.five_step = (value >> 7) & 1;
    apu.irq_inhibit = (value >> 6) & 1;
    if (apu.five_step) {
        apu.quarter = 1;
        apu.half = 1;
    }
    if (apu.irq_inhibit) {
        apu.frame_irq_out = 0;
        apu.frame_irq = 0;
    }
    // The restart lands 3 or 4 steps later depending on the half-cycle
    // (apu_reset/4017_timing, blargg_apu_2005.07.30/04.clock_jitter).
    apu.reset_delay = apu.put ? 3 : 4;
}

}  // namespace

void apu_write_register(uint16_t address, uint8_t value) {
    apu_sync();
    apu_mix.levels_dirty = 1;
    apu_mark_pending();  // halt bits, length loads, delays and the strobe need full steps
    if (address <= 0x400F) apu.reg[address & 15] = value;
    const int region = apu_region_index();
    switch (address) {
    case 0x4000: case 0x4001: case 0x4002: case 0x4003:
        write_pulse(0, address & 3, value);
        break;
    case 0x4004: case 0x4005: case 0x4006: case 0x4007:
        write_pulse(1, address & 3, value);
        break;
    case 0x400A: apu.tri_period = uint16_t((apu.tri_period & 0x700) | value); break;
    case 0x400B:
        queue_length_load(2, value);
        apu.tri_linear_reload = 1;
        apu.tri_period = uint16_t((apu.tri_period & 0xFF) | (value & 7) << 8);
        break;
    case 0x400E: apu.noise_period = apu_noise_periods[region][value & 15]; break;
    case 0x400F:
        queue_length_load(3, value);
        apu.noise_env_start = 1;
        break;
    case 0x4010:
        apu.dmc_irq_enable = (value >> 7) & 1;
        apu.dmc_loop = (value >> 6) & 1;
        apu.dmc_rate = apu_dmc_rates[region][value & 15];
        if (!apu.dmc_irq_enable) apu.dmc_irq = 0;
        break;
    case 0x4011: apu.dmc_level = value & 0x7F; break;
    case 0x4012: apu.dmc_sample_addr = uint16_t(0xC000 | value << 6); break;
    case 0x4013: apu.dmc_sample_len = uint16_t(value << 4 | 1); break;
    case 0x4014:
        apu.oam_dma_index = 0;
        apu.oam_dma = 1;
        apu.oam_dma_first = 1;
        apu.oam_dma_page = value;
        break;
    case 0x4015: write_status(value); break;
    case 0x4016:
        apu.strobe = value & 1;
        if (!apu.strobe) apu.strobed = 0;
        break;
    case 0x4017: write_frame_counter(value); break;
    default: break;  // $4008, $4009, $400C, $400D: read from reg when used
    }
}

uint8_t apu_read_status() {
    apu_sync();
    HwState& hw = clock_bus.hw;
    uint8_t status = 0;
    for (int channel = 0; channel < 4; ++channel)
        if (apu.len[channel].length_counter) status |= uint8_t(1 << channel);
    if (apu.dmc_bytes && apu.dmc_enable) status |= 0x10;
    status |= hw.internal_bus & 0x20;
    if (apu.frame_irq) status |= 0x40;
    if (apu.dmc_irq) status |= 0x80;
    apu.frame_irq_clear = 1;  // the flag and the output fall at the next put step
    apu_mark_pending();
    hw.internal_bus = status;
    return status;
}

// A read returns the top bit; the register moves two steps later, so two
// reads inside those steps see the same bit (read_joy3, dmc_dma_during_read4).
uint8_t apu_read_controller(int port) {
    apu_sync();
    port &= 1;
    apu.strobed = 0;
    apu.shift_delay[port] = 2;
    apu_mark_pending();
    return (apu.shift[port] >> 7) & 1;
}

void apu_set_buttons(int port, uint8_t buttons) {
    apu_sync();
    apu.buttons[port & 1] = buttons;
}

void apu_controller_step() {
    if (apu.strobe) {
        apu.shift_delay[0] = 0;
        apu.shift_delay[1] = 0;
        if (!apu.put && !apu.strobed) {
            apu.shift[0] = apu.buttons[0];
            apu.shift[1] = apu.buttons[1];
            apu.strobed = 1;
        }
        return;
    }
    for (int port = 0; port < 2; ++port) {
        if (apu.shift_delay[port] && --apu.shift_delay[port] == 0)
            apu.shift[port] = uint8_t(apu.shift[port] << 1 | 1);  // fills with 1s
    }
    if (!apu.put) apu.strobed = 0;
}

namespace {

// The IRQ line as its sources put it now.
bool irq_sources_line() { return apu.frame_irq_out || apu.dmc_irq || board_irq_line(); }

}  // namespace

bool apu_update_irq_line() {
    const bool line = irq_sources_line();
    clock_bus.hw.irq_line = line;
    if (apu.frame_irq && !apu.irq_inhibit) apu.frame_irq_out = 1;  // seen at the next sampling
    return line;
}

bool apu_irq_line_settled() {
    const bool line = irq_sources_line();
    const bool raises_frame_irq = apu.frame_irq && !apu.irq_inhibit && !apu.frame_irq_out;
    return line == (clock_bus.hw.irq_line != 0) && !raises_frame_irq;
}
