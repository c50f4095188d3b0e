// The Namco 163's wavetable sound: up to eight channels whose frequency,
// phase, length, wave address and volume sit in the top of its 128 bytes of
// sound RAM, the 4-bit samples in the rest. One channel is stepped every 15
// CPU cycles, so more active channels each play less often.
#pragma once

#include <cstdint>

constexpr unsigned namco163_sound_ram_size = 128;

struct Namco163Voice {
    uint8_t& divider;  // CPU cycles 0..14 to the next channel step
    uint8_t& channel;  // the channel stepped next, counting down from 7
    int16_t& output;   // the last stepped channel's sample x volume
};

void namco163_sound_cycle(uint8_t* ram, const Namco163Voice& voice);
unsigned namco163_active_channels(const uint8_t* ram);  // 1..8
// Cycles ahead that leave the output as it is, from the voice's divider.
uint32_t namco163_sound_steady_cycles(uint8_t divider);
// The sound RAM as seen through the data port: auto-increment stops at 127.
uint8_t& namco163_port_byte(uint8_t* ram, uint8_t& address, bool auto_increment);
