// The MMC5's sound: two pulse channels like the console's own (without
// sweep) on a frame clock of their own, and an 8-bit PCM output. Its
// registers and counters live in the MMC5 block of the board registers.
#pragma once

#include <cstdint>

#include "cartridge/mmc5_state.h"

void mmc5_sound_power_on(Mmc5State& s);
// $5000-$5015; the caller passes only these addresses.
void mmc5_sound_write(Mmc5State& s, uint16_t address, uint8_t value);
uint8_t mmc5_sound_status(const Mmc5State& s);  // $5015 reads
void mmc5_sound_cycle(Mmc5State& s);
// `cycles` of them at once, as stepping each leaves the unit.
void mmc5_sound_run_cycles(Mmc5State& s, uint32_t cycles);
int mmc5_pulse_level(const Mmc5State& s, unsigned pulse);  // 0-15
double mmc5_sound_mix(const Mmc5State& s);                 // added to the APU mix
