// The audio processor and I/O block of the 2A03: two pulse channels,
// triangle, noise and delta modulation (DMC), the frame counter and its IRQ,
// the $4000-$4017 registers, OAM and DMC DMA, and the controller ports.
//
// apu_step runs once per CPU cycle (the master clock's tick 0). It
// alternates put and get half-cycles: pulse and DMC timers move on get
// steps, everything else on every step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "video_audio/audio_output.h"  // the output stage, reached through the APU's names

// The length counter of one channel.
struct ApuLength {
    uint8_t length_counter;
    uint8_t length_halt;            // copied from the channel's register at the end of each step
    uint8_t length_reload_pending;  // a $4003/$4007/$400B/$400F load waits for the next step
    uint8_t length_reload_value;
    uint8_t length_enabled;         // $4015 bit
};
static_assert(sizeof(ApuLength) == 5);

struct ApuPulse {
    uint16_t period;         // 11-bit timer period, in get steps
    uint16_t timer;
    uint8_t step;            // duty sequence position 0..7
    uint8_t env_start;
    uint8_t env_divider;
    uint8_t env_decay;       // 0..15
    uint8_t sweep_divider;
    uint8_t sweep_reload;
};
static_assert(sizeof(ApuPulse) == 10);

// Saved raw as the "APU " save-state section: the layout is a file format.
struct ApuState {
    uint8_t put;                 // 1 on put steps, 0 on get steps
    uint8_t five_step;           // $4017 bit 7
    uint8_t irq_inhibit;         // $4017 bit 6
    uint8_t reset_delay;         // steps until the frame counter restarts; high bit = idle
    uint16_t counter;            // frame counter, CPU cycles
    uint8_t quarter;             // pending quarter-frame clock
    uint8_t half;                // pending half-frame clock
    uint8_t frame_irq;           // what $4015 bit 6 reads
    uint8_t frame_irq_clear;     // a $4015 read asked for the flag to be cleared
    uint8_t frame_irq_out;       // drives the IRQ line
    ApuLength len[4];            // pulse 1, pulse 2, triangle, noise
    uint8_t reg[16];             // last value written to $4000-$400F
    uint8_t dmc_irq_enable;      // $4010 bit 7
    uint8_t dmc_loop;            // $4010 bit 6
    uint8_t dmc_irq;
    uint16_t dmc_rate;           // DMC period, CPU cycles
    uint16_t dmc_timer;          // lowered by 2 on get steps
    uint8_t dmc_level;           // 0..127
    uint8_t pad55;
    uint16_t dmc_sample_addr;    // $C000 + 64 x $4012
    uint16_t dmc_sample_len;     // 16 x $4013 + 1
    uint16_t dmc_bytes;          // bytes left in the sample
    uint16_t dmc_addr;           // next fetch address
    uint8_t dmc_buffer;
    uint8_t dmc_bits;            // bits left in the shift register
    uint8_t dmc_silent;          // reader idle: buffer empty and no fetch due
    uint8_t dmc_have_buffer;
    uint8_t dmc_shifter;
    uint8_t dmc_out_silent;
    uint8_t dmc_playing;         // enable in force after the enable delay
    uint8_t dmc_enable;          // $4015 bit 4 as last written
    uint8_t dmc_enable_delay;    // steps until dmc_enable takes effect
    uint8_t dmc_start_delay;     // put steps until the first fetch of a sample started while idle
    uint8_t dmc_dma_cooldown;    // 2 after a fetch, lowered by 2 per get step
    uint8_t implicit_abort;      // the pending DMC DMA may run although the DMC is off
    uint8_t implicit_abort_armed;
    uint8_t dmc_dma;             // DMC DMA requested
    uint8_t dmc_dma_halt;        // the DMC DMA still owes its halt cycle
    uint8_t oam_dma;             // OAM DMA in progress
    uint8_t oam_dma_first;       // OAM DMA has not taken its first cycle
    uint8_t oam_dma_halt;
    uint8_t oam_dma_aligned;     // OAM DMA has done a read; writes may follow
    uint8_t oam_dma_page;        // $4014 value
    uint8_t oam_dma_index;       // byte 0..255
    uint8_t oam_dma_value;       // byte of the last OAM DMA read
    uint8_t strobe;              // $4016 bit 0
    uint8_t strobed;             // shift registers loaded since the last read while strobe was high
    uint8_t shift[2];            // controller shift registers, port 0 and 1
    uint8_t shift_delay[2];      // steps until the port's register advances
    uint8_t buttons[2];          // A = 0x80 ... RIGHT = 0x01; bit 7 is read first
    ApuPulse pulse[2];
    uint16_t tri_period;
    uint16_t tri_timer;
    uint8_t tri_step;            // 0..31
    uint8_t tri_linear;
    uint8_t tri_linear_reload;
    uint8_t tri_level;           // held for the mixer
    uint16_t noise_period;       // CPU cycles
    uint16_t noise_timer;
    uint16_t noise_shift;        // 15-bit feedback register
    uint8_t noise_env_start;
    uint8_t noise_env_divider;
    uint8_t noise_env_decay;
    uint8_t pad131;
};
static_assert(sizeof(ApuState) == 132);
static_assert(offsetof(ApuState, counter) == 4);
static_assert(offsetof(ApuState, frame_irq_out) == 10);
static_assert(offsetof(ApuState, len) == 11);
static_assert(offsetof(ApuState, reg) == 31);
static_assert(offsetof(ApuState, dmc_irq_enable) == 47);
static_assert(offsetof(ApuState, dmc_rate) == 50);
static_assert(offsetof(ApuState, dmc_level) == 54);
static_assert(offsetof(ApuState, dmc_sample_addr) == 56);
static_assert(offsetof(ApuState, dmc_addr) == 62);
static_assert(offsetof(ApuState, dmc_buffer) == 64);
static_assert(offsetof(ApuState, dmc_playing) == 70);
static_assert(offsetof(ApuState, implicit_abort) == 75);
static_assert(offsetof(ApuState, oam_dma) == 79);
static_assert(offsetof(ApuState, oam_dma_value) == 85);
static_assert(offsetof(ApuState, strobe) == 86);
static_assert(offsetof(ApuState, shift) == 88);
static_assert(offsetof(ApuState, buttons) == 92);
static_assert(offsetof(ApuState, pulse) == 94);
static_assert(offsetof(ApuState, tri_period) == 114);
static_assert(offsetof(ApuState, tri_level) == 121);
static_assert(offsetof(ApuState, noise_period) == 122);
static_assert(offsetof(ApuState, noise_shift) == 126);
static_assert(offsetof(ApuState, noise_env_decay) == 130);

constexpr size_t apu_state_size = sizeof(ApuState);

extern ApuState apu;

// The mixer's cache, kept outside the saved record.
struct ApuMixCache {
    uint8_t levels_dirty;    // a channel level may have changed since the last mix
    uint8_t last_dmc_level;
    double last_level;
};
extern ApuMixCache apu_mix;

// What lets apu_step take its quiet path, kept outside the saved record:
// `pending` is set by everything that can start one-off work (a register
// write, a $4015 or controller read, a DMC fetch, a load) and recomputed by
// each full step; the window holds the frame-counter values, after the
// step's increment, at which no event of either region or mode falls.
struct ApuQuietCache {
    uint8_t pending;
    uint16_t window_first;
    uint16_t window_last;
};
extern ApuQuietCache apu_quiet;

// The APU runs behind the CPU while only quiet steps lie ahead: the clock's
// per-cycle call then just counts the step it owes, and the owed steps are
// paid arithmetically (apu_sync) before anything outside reads or changes
// the record or the output stage. With audio output on they are paid as
// spans of one level, pushed to the synthesis at once. A step that may be
// observed (a frame-counter event, a DMC fetch request, a board's own sound
// in the mix) never becomes owed: the call that reaches `limit` pays and
// steps at once. The DMA engine and the IRQ line update read the record
// without a sync; owed steps change nothing they read.
struct ApuLag {
    uint32_t owed;   // steps counted but not yet run
    uint32_t limit;  // how many may be owed before the next step must run
    bool with_board;  // each owed step pays the board's step of its cycle first
};
extern ApuLag apu_lag;
// A board clocked by the CPU whose own sound is mixed in owes its steps
// with the APU's while the lag's quiet stretch lasts (core/clock.cpp turns
// this on at its start and off at its end): every owed step then runs the
// board's step of its cycle first, as the clock's tick 0 does, so the mix
// hears both as stepping every cycle would. Either way what was owed is
// paid first.
void apu_owe_with_board(bool on);
// Tests compare owing with audio output on against stepping every cycle.
extern bool apu_audio_lag_forbidden;
void apu_pay_owed_steps();
// Whether the per-cycle call (apu_clock_cycle) will only owe its step.
inline bool apu_step_can_be_owed() { return apu_lag.owed < apu_lag.limit; }
inline void apu_sync() {
    if (apu_lag.owed) apu_pay_owed_steps();
}
// Makes the next step a full one (its end works out the cache again). The
// caller has synced.
inline void apu_mark_pending() {
    apu_quiet.pending = 1;
    apu_lag.limit = 0;
}

// Counters of the HR report ("HR_apu" line).
struct ApuHrCounters {
    uint64_t apu_cycle_calls;
    uint64_t interval_cycles;
    uint64_t constant_skipped_cycles;
    uint64_t constant_spans;
    uint64_t audio_on_cycles;
};
extern ApuHrCounters apu_hr;

// What apu_clock_cycle counts of every call.
inline void apu_count_cycle_call() {
    apu_hr.apu_cycle_calls += 1;
    if (apu_output_enabled()) apu_hr.audio_on_cycles += 1;
}
// apu_clock_cycle while apu_step_can_be_owed: inline for the CPU's quiet
// cycles.
inline void apu_owe_step() {
    apu_count_cycle_call();
    apu_lag.owed += 1;
}
inline void apu_count_cycle_calls(uint32_t count) {
    apu_hr.apu_cycle_calls += count;
    if (apu_output_enabled()) apu_hr.audio_on_cycles += count;
}
// The same for `count` quiet cycles at once; the caller saw room for them.
inline void apu_owe_steps(uint32_t count) {
    apu_count_cycle_calls(count);
    apu_lag.owed += count;
}
// An OAM DMA run in bulk (core/oam_dma_bulk.cpp) knows each cycle's
// half-cycle by counting, so its steps need not be run one by one: how
// many of the next steps are sure to be quiet ones as apu_step_can_be_owed
// sees them but for the DMA, and those steps run at once, counted as that
// many per-cycle calls. The caller has synced.
uint32_t apu_quiet_steps_through_oam_dma();
void apu_run_quiet_steps(uint32_t steps);

// Channels and frame counter.
void apu_power_on();
// The console's reset button: $4015 is cleared and the frame counter
// restarts as at power-on, keeping its mode; everything else stays.
void apu_soft_reset();
void apu_clock_cycle();
void apu_step();
void apu_catch_up(uint32_t cycles);

// Native-interval support (dormant in this build).
bool apu_interval_allowed();
uint32_t apu_interval_limit(uint32_t cycles);
int apu_interval_class();

// State: the raw block, the field-table hash and text dump, the HR line.
ApuState* apu_state_block(size_t* size);
// Copies a saved block in after checking its size; false leaves the APU as it was.
bool apu_state_block_load(const uint8_t* data, size_t size, bool apply);
uint64_t apu_state_hash(uint64_t seed);
void apu_state_text(FILE* out);
void apu_hr_report();

// Inspection accessors for the runtime API.
struct ApuDmcSnapshot {
    uint16_t bytes;
    uint16_t addr;
    uint16_t timer;
    uint8_t buffer;
    uint8_t have_buffer;
    uint8_t shifter;
    uint8_t bits;
    uint8_t out_silent;
    uint8_t playing;
    uint8_t enable;
    uint8_t dma;
};
bool apu_irq_pending();
uint16_t apu_noise_shift();
void apu_set_dmc_timer(uint16_t timer);
void apu_set_noise(uint16_t shift, uint16_t timer);
void apu_dmc_snapshot(ApuDmcSnapshot& out);

// Registers, DMA and the controller ports.
void apu_write_register(uint16_t address, uint8_t value);
uint8_t apu_read_status();
uint8_t apu_read_controller(int port);
void apu_set_buttons(int port, uint8_t buttons);
bool apu_oam_dma_active();
bool apu_dma_pending();
void apu_dma_cycle();
void apu_drop_implicit_abort();
bool apu_update_irq_line();
// Whether apu_update_irq_line would change nothing now: the line already
// stands where its sources put it and no frame IRQ waits to be raised.
bool apu_irq_line_settled();
void apu_dmc_fetch();
