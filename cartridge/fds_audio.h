// The disk-system adapter's wavetable voice: a 64-step, 6-bit waveform at a
// 12-bit pitch, a frequency modulator driven by a 64-entry table of 3-bit
// steps, volume and modulation-depth envelopes, and a 2-bit master volume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Offsets 40-217 of the board's disk-system block (saved raw with the
// cartridge record).
#pragma pack(push, 1)
struct FdsSoundState {
    uint8_t wave[64];           // 6-bit samples
    uint8_t wave_write;         // $4089 bit 7
    uint8_t regs[11];           // last byte written to each of $4080-$408A
    uint8_t vol_speed;
    uint8_t vol_gain;           // 6-bit; used capped at 32
    uint8_t vol_off;
    uint8_t vol_increase;
    uint8_t mod_speed;
    uint8_t mod_gain;
    uint8_t mod_off;
    uint8_t mod_increase;
    uint16_t wave_freq;         // 12-bit
    uint16_t mod_freq;          // 12-bit
    uint32_t vol_timer;
    uint32_t mod_timer;
    uint8_t master_speed;       // 232 after reset
    uint8_t env_disabled;       // $4083 bit 6
    uint8_t halt;               // $4083 bit 7
    uint8_t master_vol;         // 0-3
    int8_t mod_counter;         // -64..63
    uint8_t mod_disabled;       // $4087 bit 7
    uint8_t mod_pos;            // 0-63
    uint8_t mod_table[64];      // 3-bit entries
    uint8_t zero207;
    uint16_t mod_acc;
    uint16_t wave_acc;
    int32_t mod_out;
    uint8_t wave_pos;           // 0-63
    uint8_t level;              // 0-63
};
#pragma pack(pop)
static_assert(sizeof(FdsSoundState) == 178);
static_assert(offsetof(FdsSoundState, vol_speed) == 76);
static_assert(offsetof(FdsSoundState, wave_freq) == 84);
static_assert(offsetof(FdsSoundState, master_speed) == 96);
static_assert(offsetof(FdsSoundState, mod_table) == 103);
static_assert(offsetof(FdsSoundState, mod_acc) == 168);
static_assert(offsetof(FdsSoundState, level) == 177);

constexpr size_t fds_audio_debug_size = 171;

void fds_audio_set_profile(uint32_t profile);
void fds_audio_power_on();
void fds_audio_write(uint16_t address, uint8_t value);
bool fds_audio_read(uint16_t address, uint8_t& value);
void fds_audio_clock();
// Clocks ahead that record nothing in the event ring (no envelope moves a
// gain); UINT32_MAX when none ever would.
uint32_t fds_audio_unrecorded_clocks();
// `clocks` clocks, as many fds_audio_clock calls would run them, counted
// in bulk between the clocks where anything but a counter moves.
void fds_audio_run_clocks(uint32_t clocks);
double fds_audio_level();
void fds_audio_end_frame();
size_t fds_audio_debug_state(uint8_t* out);
void fds_audio_state_text(FILE* out);
