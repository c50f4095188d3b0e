// The audio output stage: the nonlinear mixer of the five APU channels and
// the cartridge's expansion sound, one of two synthesis stages that bring the
// CPU-rate level stream down to the host rate ("legacy", a box average, and
// "band-limited", windowed-sinc step synthesis), the console's analogue
// filter chain, and a ring of signed 16-bit mono samples the host drains.
#pragma once

#include <cstddef>
#include <cstdint>

enum ConsoleKind : int { console_default = 0, console_nes = 1, console_famicom = 2 };
enum AudioSynthesis : int { synthesis_legacy = 0, synthesis_band_limited = 1 };

constexpr uint32_t audio_ring_size = 32768;     // holds at most 32767 unread samples
constexpr uint32_t audio_delta_slots = 256;     // band-limited: pending output deltas
constexpr int audio_kernel_phases = 257;
constexpr int audio_kernel_taps = 65;
constexpr int audio_kernel_latency = 32;        // output samples

// Previous inputs and outputs of the filter chain.
struct AudioFilterState {
    double h90_in, h90_out;     // high-pass 90 Hz (nes)
    double h440_in, h440_out;   // high-pass 440 Hz (nes)
    double lp14k_out;           // low-pass 14 kHz (nes)
    double h37_in, h37_out;     // high-pass 37 Hz (famicom)
};

struct AudioOutputStage {
    bool enabled;
    int console_kind;           // in force: 1 nes, 2 famicom
    int stage;                  // in force: AudioSynthesis
    double cycles_per_sample;   // CPU clock / sample rate
    // Legacy stage.
    double legacy_phase;        // input cycles since the last output, minus whole periods
    double legacy_sum;
    uint32_t legacy_count;
    // Band-limited stage.
    uint64_t input_cycle;       // input levels taken so far
    uint64_t output_index;      // next output sample number
    double last_level;
    double running_sum;         // integral of the emitted deltas
    double deltas[audio_delta_slots];  // slot = sample number & 255
    AudioFilterState filter;
    // Set at enable from the rate; not saved.
    double a90, a440, b14k, a37;
    int16_t ring[audio_ring_size];
    uint32_t ring_write, ring_read;
};
extern AudioOutputStage audio_output;

// Output is on only when enable is true and the rate is above 0. Enabling
// takes the requested stage and console kind; the ring and filters stay.
void apu_output_enable(bool enable, int sample_rate);
// Moves up to max samples out of the ring, oldest first; 0 when max is 0
// or less, or the ring is empty.
int apu_read_samples(int16_t* destination, int max);
// 1 = band-limited, anything else legacy; takes effect at the next enable.
void apu_select_output_stage(int stage);
int apu_output_stage();
// ConsoleKind; while enabled the kind in force changes at once.
void apu_set_console_kind(int kind);
int apu_console_kind();
// Bit 0 pulse 1, 1 pulse 2, 2 triangle, 3 noise, 4 DMC; a set bit mutes.
void apu_set_channel_mask(uint8_t mask);

// The "AOUT" save-state block.
constexpr size_t apu_output_block_size = 67728;
// With a null buffer: the block size. With a buffer of at least the block
// size: writes the block and returns its size. With a shorter buffer:
// writes nothing and returns 0.
size_t apu_output_state_save(uint8_t* buffer, size_t size);
// Validates a block; with apply, takes its dynamic state when it was saved
// with the same configuration (else resets that state). False when refused;
// a refused block leaves the stage untouched.
bool apu_output_state_load(const uint8_t* data, size_t size, bool apply);

// The APU's side, once per CPU cycle while output is on.
inline bool apu_output_enabled() { return audio_output.enabled; }
// The mixed APU level (cached while no channel level can have changed).
double apu_mix_level();
// One CPU cycle of input to the synthesis stage in force.
void audio_output_push(double level);
// Cycles of one unchanged level: the same as that many pushes.
void audio_output_push_span(double level, uint32_t cycles);
// Filters one synthesised value and stores it in the ring.
void audio_output_emit(double value);

// Mixer tables and the band-limited kernel, built on demand.
void audio_mixer_build_tables();
const double* audio_kernel_row(int phase);
void audio_kernel_build();
// Synthesis state to zero (enable and refused-configuration loads).
void audio_synthesis_reset_legacy();
void audio_synthesis_reset_band_limited();
