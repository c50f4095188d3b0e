// Helpers shared by the APU's source files; not part of its interface.
#pragma once

#include <cstdint>

#include "records/clock_bus_state.h"
#include "video_audio/apu.h"

// Index into the region tables: 0 NTSC, 1 PAL.
inline int apu_region_index() { return clock_bus.region.pal ? 1 : 0; }

// The sweep unit's target period. Pulse 1 negates in ones' complement
// (one lower than pulse 2); neither goes below 0.
inline int apu_sweep_target(int channel) {
    const ApuPulse& pulse = apu.pulse[channel];
    const uint8_t sweep = apu.reg[1 + 4 * channel];
    const int period = pulse.period;
    const int change = period >> (sweep & 7);
    if (!(sweep & 0x08)) return period + change;
    const int target = period - change - (channel == 0 ? 1 : 0);
    return target < 0 ? 0 : target;
}

// A pulse is muted by a period below 8 or a sweep target past $7FF, whether
// or not the sweep is enabled.
inline bool apu_pulse_period_audible(int channel) {
    return apu.pulse[channel].period > 7 && apu_sweep_target(channel) < 0x800;
}

// One clock of the noise feedback register: bit 0 XOR bit 6 in short mode
// ($400E bit 7), else bit 0 XOR bit 1, fed back into bit 14.
inline void apu_noise_shift_once() {
    const unsigned tap = (apu.reg[14] & 0x80) ? 6 : 1;
    const unsigned feedback = (apu.noise_shift ^ (apu.noise_shift >> tap)) & 1;
    apu.noise_shift = uint16_t((apu.noise_shift >> 1) | (feedback << 14));
}

// The volume of a pulse or the noise: constant ($4000/$4004/$400C bit 4)
// or the envelope's decay level. Decay only counts 15 down to 0; the mask
// keeps a loaded block inside the tables.
inline uint8_t apu_envelope_volume(uint8_t reg, uint8_t decay) { return (reg & 0x10) ? (reg & 15) : (decay & 15); }

// The triangle's sequencer steps on its timer only while both counters run.
inline bool apu_triangle_running() { return apu.len[2].length_counter && apu.tri_linear; }

// `steps` quiet steps in which no heard timer reloads, so the mixed level
// stays one: the timers advanced arithmetically, the level pushed once for
// all (apu_channels.cpp).
void run_span_of_unchanged_level(uint32_t steps);

// Step 1 of every APU step: the controller ports (apu_registers.cpp).
void apu_controller_step();
