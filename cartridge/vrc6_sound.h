// The VRC6's sound unit: two pulse channels with 16-step duty and a saw
// channel built on a 6-bit accumulator. Its registers and counters are the
// VRC6 block of the board registers (a stored format).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct Vrc6Sound {
    uint8_t reg[9];             // pulse 1 $9000-$9002, pulse 2 $A000-$A002, saw $B000-$B002
    uint8_t frequency_control;  // $9003: bit 0 halt, bit 1 x16, bit 2 x256
    uint8_t duty_step[2];       // pulse steps, counting down from 15
    uint8_t saw_step;           // 0..13
    uint8_t saw_accumulator;
    uint16_t timer[3];          // CPU cycles to the next step
};
#pragma pack(pop)
static_assert(sizeof(Vrc6Sound) == 20);
static_assert(offsetof(Vrc6Sound, frequency_control) == 9);
static_assert(offsetof(Vrc6Sound, saw_accumulator) == 13);
static_assert(offsetof(Vrc6Sound, timer) == 14);

void vrc6_sound_power_on(Vrc6Sound& s);
void vrc6_sound_write(Vrc6Sound& s, unsigned channel, unsigned index, uint8_t value);  // channel 0-2, index 0-2
void vrc6_sound_cycle(Vrc6Sound& s);
void vrc6_sound_run_cycles(Vrc6Sound& s, uint32_t cycles);  // vrc6_sound_cycle that many times
// How many of the next cycles leave every level as it is (UINT32_MAX for
// any number).
uint32_t vrc6_sound_steady_cycles(const Vrc6Sound& s);
int vrc6_pulse_level(const Vrc6Sound& s, unsigned pulse);  // 0-15
int vrc6_saw_level(const Vrc6Sound& s);                    // accumulator >> 3
double vrc6_sound_mix(const Vrc6Sound& s);                 // added to the APU mix
