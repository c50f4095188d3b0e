// The Sunsoft 5B's sound unit (an AY-3-8910 kind of chip): three square
// tones, one noise source and one envelope, stepped every 16 CPU cycles.
// Its registers and counters are the 5B block of the board registers.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct Sunsoft5bSound {
    uint8_t reg[16];          // written through $C000 (address) / $E000 (data)
    uint8_t address;          // the byte latched at $C000; above 15 the data port reaches nothing
    uint8_t divider;          // CPU cycles 0..15 to the next step
    uint8_t noise_half_step;  // the noise runs at half the step rate
    uint8_t noise_divider;
    uint8_t tone_bits;        // bits 0-2: current level of tones A-C
    uint8_t envelope_level;   // 0..31
    uint8_t envelope_up;
    uint8_t envelope_hold;
    uint16_t tone_divider[3];
    uint16_t envelope_divider;
    uint32_t noise;           // 17-bit shift register
};
#pragma pack(pop)
static_assert(sizeof(Sunsoft5bSound) == 36);
static_assert(offsetof(Sunsoft5bSound, address) == 16);
static_assert(offsetof(Sunsoft5bSound, tone_divider) == 24);
static_assert(offsetof(Sunsoft5bSound, envelope_divider) == 30);
static_assert(offsetof(Sunsoft5bSound, noise) == 32);

void sunsoft5b_power_on(Sunsoft5bSound& s);
void sunsoft5b_write(Sunsoft5bSound& s, uint8_t value);  // $E000: the register at the latched address
void sunsoft5b_cycle(Sunsoft5bSound& s);
void sunsoft5b_run_cycles(Sunsoft5bSound& s, uint32_t cycles);  // sunsoft5b_cycle that many times
uint32_t sunsoft5b_steady_cycles(const Sunsoft5bSound& s);       // cycles ahead that leave the mix as it is
double sunsoft5b_channel_level(const Sunsoft5bSound& s, unsigned channel);  // volume-table value, 0 when silent
double sunsoft5b_mix(const Sunsoft5bSound& s);
double sunsoft5b_volume(unsigned index);  // the 32-step logarithmic volume table
