#include "cartridge/vrc6_sound.h"

#include <algorithm>

#include "records/reload_timer.h"

namespace {

constexpr unsigned saw = 2;

bool channel_enabled(const Vrc6Sound& s, unsigned channel) { return s.reg[channel * 3 + 2] & 0x80; }

// $9003's frequency scaling: the periods shifted right by 4 or 8.
unsigned period_shift(const Vrc6Sound& s) { return (s.frequency_control & 4) ? 8 : (s.frequency_control & 2) ? 4 : 0; }

uint16_t period(const Vrc6Sound& s, unsigned channel, unsigned shift) {
    return uint16_t(((s.reg[channel * 3 + 2] & 0x0F) << 8 | s.reg[channel * 3 + 1]) >> shift);
}

void step_pulse(Vrc6Sound& s, unsigned pulse) {
    if (channel_enabled(s, pulse)) s.duty_step[pulse] = (s.duty_step[pulse] - 1) & 15;
}

// Fourteen clocks per saw period: the odd ones add the rate, the fourteenth
// resets the accumulator.
constexpr uint32_t saw_steps = 14;
void step_saw(Vrc6Sound& s) {
    if (!channel_enabled(s, saw)) return;
    if (s.saw_step == 13) {
        s.saw_step = 0;
        s.saw_accumulator = 0;
        return;
    }
    s.saw_step += 1;
    if (s.saw_step & 1) s.saw_accumulator = uint8_t(s.saw_accumulator + (s.reg[6] & 0x3F));
}

}  // namespace

void vrc6_sound_power_on(Vrc6Sound& s) {
    s = {};
    s.duty_step[0] = s.duty_step[1] = 15;
}

void vrc6_sound_write(Vrc6Sound& s, unsigned channel, unsigned index, uint8_t value) {
    if (channel > 2 || index > 2) return;
    s.reg[channel * 3 + index] = value;
    if (index != 2 || (value & 0x80)) return;
    if (channel == saw) {
        s.saw_step = 0;
        s.saw_accumulator = 0;
    } else {
        s.duty_step[channel] = 15;
    }
}

void vrc6_sound_cycle(Vrc6Sound& s) {
    if (s.frequency_control & 1) return;
    const unsigned shift = period_shift(s);
    for (unsigned channel = 0; channel < 3; ++channel) {
        if (s.timer[channel]) {
            s.timer[channel] -= 1;
            continue;
        }
        s.timer[channel] = period(s, channel, shift);
        if (channel == saw)
            step_saw(s);
        else
            step_pulse(s, channel);
    }
}

void vrc6_sound_run_cycles(Vrc6Sound& s, uint32_t cycles) {
    if (s.frequency_control & 1) return;
    // The steps change nothing a period depends on: each timer runs its
    // cycles at once, and a pulse's steps are one count down.
    const unsigned shift = period_shift(s);
    for (unsigned channel = 0; channel < 3; ++channel) {
        uint32_t steps = advance_reload_timer(s.timer[channel], period(s, channel, shift), cycles);
        if (!channel_enabled(s, channel)) continue;
        if (channel != saw) {
            s.duty_step[channel] = uint8_t((s.duty_step[channel] - steps) & 15);
            continue;
        }
        // Within any 14 steps the accumulator resets; from there on the saw
        // repeats every 14.
        if (steps >= 2 * saw_steps) steps = saw_steps + (steps - saw_steps) % saw_steps;
        for (; steps; --steps) step_saw(s);
    }
}

uint32_t vrc6_sound_steady_cycles(const Vrc6Sound& s) {
    if (s.frequency_control & 1) return UINT32_MAX;
    // A channel moves only at the step that finds its timer at 0.
    uint32_t cycles = UINT32_MAX;
    for (unsigned channel = 0; channel < 3; ++channel)
        if (channel_enabled(s, channel)) cycles = std::min<uint32_t>(cycles, s.timer[channel]);
    return cycles;
}

int vrc6_pulse_level(const Vrc6Sound& s, unsigned pulse) {
    const uint8_t r0 = s.reg[pulse * 3];
    if (!channel_enabled(s, pulse)) return 0;
    const bool high = (r0 & 0x80) || ((r0 >> 4) & 7) >= s.duty_step[pulse];
    return high ? r0 & 0x0F : 0;
}

int vrc6_saw_level(const Vrc6Sound& s) { return s.saw_accumulator >> 3; }

double vrc6_sound_mix(const Vrc6Sound& s) {
    return -(vrc6_saw_level(s) + vrc6_pulse_level(s, 0) + vrc6_pulse_level(s, 1)) * 0.00992;
}
