// A two-operator FM sound chip of the YM2413 (OPLL) kind, as carried by the
// VRC7: 9 channels of a modulator and a carrier, an optional rhythm mode of
// five percussion voices, 19 built-in instruments per chip variant and an
// output stage that can resample from the chip rate (clock / 72).
//
// Everything a core remembers lives in its `FmCoreState` block, which holds
// no pointers (patches and wave tables are indices), so that in-memory
// snapshots copy it as plain bytes. The resampler's kernel is derived from
// the rates and stays outside the block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cartridge/fm_resampler.h"

// One instrument half as the chip decodes it from the 8 instrument bytes.
struct FmPatch {
    uint32_t TL;  // total level 0..63 (modulator only)
    uint32_t FB;  // feedback 0..7 (modulator only)
    uint32_t EG;  // sustained envelope
    uint32_t ML;  // multiple 0..15
    uint32_t AR, DR, SL, RR;
    uint32_t KR;  // rate key scale
    uint32_t KL;  // level key scale 0..3
    uint32_t AM, PM;
    uint32_t WS;  // half-sine wave
};
static_assert(sizeof(FmPatch) == 52);

enum FmEnvelopeState : uint8_t { fm_attack = 0, fm_decay = 1, fm_sustain = 2, fm_release = 3, fm_damp = 4 };

// Update requests an operator collects until its next chip update.
enum : uint8_t {
    fm_update_wave = 1,
    fm_update_total_level = 2,
    fm_update_rate_key_scale = 4,
    fm_update_envelope_rate = 8,
    fm_update_all = 15,
};

struct FmOperator {
    uint8_t number;           // 0..17: 2c modulator and 2c + 1 carrier of channel c
    uint8_t kind;             // 0 melodic modulator, 1 melodic carrier, 2/3 rhythm; bit 0 = carrier
    uint8_t patch;            // index into the core's 38 patches
    uint8_t half_sine;        // wave table: 0 full sine, 1 half sine
    int32_t output[2];        // newest and previous output (feedback)
    uint32_t phase;           // 19 bits
    uint32_t phase_out;       // 10 bits
    uint16_t block_fnumber;   // block << 9 | F-number
    uint16_t fnumber;         // 9 bits
    uint8_t block;            // 3 bits
    uint8_t envelope_state;   // FmEnvelopeState
    uint8_t keep_phase;       // rhythm HH and CYM keep their phase on key-on
    uint8_t key;
    uint8_t sustain;
    uint8_t rks;              // rate key scale
    uint8_t rate_high;        // 0..15
    uint8_t rate_low;         // 0..3
    uint8_t envelope_shift;
    uint8_t envelope_out;     // attenuation 0..127, 127 silent
    uint8_t update_requests;
    uint8_t volume;           // carrier volume 0..60 (register nibble x 4)
    uint32_t total_level;     // attenuation from TL or volume and the level key scale
};
static_assert(sizeof(FmOperator) == 40);

constexpr int fm_channel_outputs = 14;  // channels 0-8, then BD, HH, SD, TOM, CYM
constexpr int fm_output_bd = 9, fm_output_hh = 10, fm_output_sd = 11, fm_output_tom = 12, fm_output_cym = 13;
// Mute-mask bits of the rhythm voices (channels 0-8 use bits 0-8).
constexpr uint32_t fm_mask_hh = 1u << 9, fm_mask_cym = 1u << 10, fm_mask_tom = 1u << 11, fm_mask_sd = 1u << 12,
                   fm_mask_bd = 1u << 13;

// The whole state of a core: the block snapshots copy.
struct FmCoreState {
    int32_t clock;              // input clock, Hz
    int32_t rate;               // output samples per second
    int32_t chip_kind;          // 1 = VRC7 (the rhythm register is stored but ignored)
    int32_t address_latch;      // two-port write interface
    double input_step;
    double output_step;         // clock / 72: the chip's own sample rate
    double output_time;         // accumulator of the sample loop
    uint8_t registers[64];      // last value of each register, after aliasing
    uint8_t test_flags;         // register 0x0F
    uint8_t rhythm_mode;        // register 0x0E bit 5 in force
    uint8_t am_level;           // tremolo attenuation 0..13
    uint8_t short_noise;        // rhythm noise bit from the HH and CYM phases
    uint32_t key_status;        // one bit per keyed-on operator
    uint32_t envelope_counter;  // +1 per chip sample
    uint32_t pm_phase;          // vibrato phase
    int32_t am_phase;           // tremolo phase
    uint32_t noise;             // 23-bit noise generator
    int32_t instrument[9];      // per channel
    uint32_t mute_mask;         // bit set = that output is silent
    int16_t channel_out[fm_channel_outputs];
    int16_t mixed[2];           // left (mono) and right
    uint8_t pan[16];            // per output: bit 1 left, bit 0 right
    float pan_gain[16][2];      // left and right gain per output
    FmPatch patches[38];        // 19 instruments x (modulator, carrier)
    FmOperator operators[18];
    uint8_t reserved[600];      // room to grow without changing the block size
};
static_assert(offsetof(FmCoreState, input_step) == 16);
static_assert(offsetof(FmCoreState, registers) == 40);
static_assert(offsetof(FmCoreState, key_status) == 108);
static_assert(offsetof(FmCoreState, instrument) == 128);
static_assert(offsetof(FmCoreState, channel_out) == 168);
static_assert(offsetof(FmCoreState, pan) == 200);
static_assert(offsetof(FmCoreState, patches) == 344);
static_assert(offsetof(FmCoreState, operators) == 2320);
static_assert(sizeof(FmCoreState) == 3640);

struct OpllCore {
    FmCoreState state;
    FmResampler* resampler;  // only when the output rate differs from the chip rate
};

constexpr int fm_patch_set_count = 3;  // 0 YM2413, 1 VRC7, 2 YMF281
constexpr int fm_chip_vrc7 = 1;

OpllCore* fm_core_create(int clock, int rate);  // null when memory is short
void fm_core_destroy(OpllCore* core);
void fm_core_reset(OpllCore* core);  // core may be null
void fm_core_set_chip_kind(OpllCore* core, int kind);
void fm_core_load_patch_set(OpllCore* core, int set);
uint32_t fm_core_set_mute_mask(OpllCore* core, uint32_t mask);  // -> previous mask
uint32_t fm_core_flip_mute_mask(OpllCore* core, uint32_t bits);
void fm_core_write(OpllCore* core, uint32_t reg, uint8_t value);
void fm_core_port_write(OpllCore* core, uint32_t port, uint8_t value);
int16_t fm_core_sample(OpllCore* core);
void fm_core_sample_stereo(OpllCore* core, int32_t out[2]);
void fm_core_set_output_rate(OpllCore* core, int rate);
void fm_core_set_pan(OpllCore* core, uint32_t output, uint8_t pan);
void fm_core_set_pan_gains(OpllCore* core, uint32_t output, float left, float right);
void fm_core_refresh(OpllCore* core);
// A state block from outside (a save-state file) that this core can run:
// the same clock, rates and chip kind, and every field that indexes a table
// or bounds a loop inside its range.
bool fm_core_state_fits(const OpllCore* core, const FmCoreState& candidate);

void fm_patch_decode(const uint8_t dump[8], FmPatch patch[2]);
void fm_patch_encode(const FmPatch patch[2], uint8_t dump[8]);
void fm_rom_patch(int set, int instrument, FmPatch patch[2]);
void fm_core_set_all_patches(OpllCore* core, const uint8_t dumps[19 * 8]);
void fm_core_set_patch(OpllCore* core, int patch_index, const FmPatch& patch);
