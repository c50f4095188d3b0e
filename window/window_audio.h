// The window's sound: the SDL audio queue fed with each frame's samples,
// at most 100 ms ahead, with the volume and, when the console is paced
// slower than its own rate, stretched by linear interpolation.
#pragma once

#include <cstddef>
#include <cstdint>

// Stretches blocks by a fixed ratio (paced period / machine period),
// carrying the read position and the last sample from block to block.
struct AudioStretch {
    double carry;  // in [0, 1)
    int16_t last;
};
constexpr int audio_stretch_capacity = 4160;
// Returns the number of samples written to out (at most capacity).
int audio_stretch_block(AudioStretch& state, double ratio, const int16_t* in, int count, int16_t* out, int capacity);

void window_audio_open();
void window_audio_close();
// Drains the machine's samples; queues them unless muted. Counts produced
// and queued samples for the benchmark line.
void window_audio_frame(bool mute, double pacing_ratio, uint64_t& produced, uint64_t& queued);
void window_audio_clear();
