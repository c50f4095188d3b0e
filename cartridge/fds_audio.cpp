/*
 * Runs the disk-system voice one clock at a time, or in bulk where only counters move. Register
 * writes change the voice state; each clock then runs the envelopes, the modulator and the wave
 * position in that order, and leaves a level that fds_audio_level scales for output. The voice
 * state lies inside the cartridge record, while the profile flags, the step counts and the filter
 * memory live in a separate struct. The bulk path repeats the conditions of the single clock, so a
 * change to one must be made in the other.
 */
#include "cartridge/fds_audio.h"

#include <algorithm>
#include <cstring>

#include "cartridge/fds_disk.h"
#include "records/cart.h"
#include "records/evring.h"

namespace {

// An alias into the cartridge record, not a copy: restoring the record replaces the voice state at
// once.
FdsSoundState& sound = *reinterpret_cast<FdsSoundState*>(cart.regs.fds + 40);

constexpr uint32_t master_volume_factor[4] = {36, 24, 17, 14};
// The slot of entry 4 is a placeholder, since clock_modulator treats that entry as a reset before
// it looks up a step.
constexpr int mod_steps[8] = {0, 1, 2, 4, 0, -4, -2, -1};
constexpr uint8_t mod_reset_entry = 4;

// Per process, outside the saved block.
struct AudioCounters {
    uint32_t wave_steps;
    uint32_t mod_steps;
    bool exact;      // "mesen2" and "hardware"
    bool low_pass;   // "hardware"
    double filtered;
};
AudioCounters counters = {};

// Clocks between two gain steps: speed 0 at master speed 232 gives 1 * 232 * 8 = 1856.
uint32_t envelope_period(uint8_t speed) { return (uint32_t(speed) + 1) * sound.master_speed * 8; }

// Turns the modulation counter and gain into a signed pitch offset kept in mod_out. With counter
// 10, gain 10 and wave_freq 256 the product is 100: the quotient is 6 with remainder 4, rounding
// adds 2, and 256 * 8 >> 6 gives 32. Must be called again whenever one of the three inputs
// changes, because the clock reads the stored result.
void update_mod_output() {
    int t = sound.mod_counter * sound.mod_gain;
    const int r = t & 0xF;
    t >>= 4;
    if (r != 0 && !(t & 0x80)) t += sound.mod_counter < 0 ? -1 : 2;
    // Wraps the factor into -64..191: counter 63 with gain 63 gives 3969 >> 4 = 248, which becomes
    // -8.
    if (t >= 192) t -= 256;
    if (t < -64) t += 256;
    const int product = int(sound.wave_freq) * t;
    sound.mod_out = (product >> 6) + ((product & 0x20) ? 1 : 0);
}

// Answers the envelope's new timer.
uint32_t set_envelope(uint8_t value, uint8_t& speed, uint8_t& gain, uint8_t& off, uint8_t& increase) {
    speed = value & 0x3F;
    increase = (value >> 6) & 1;
    off = (value >> 7) & 1;
    // With the envelope off, the written 6 bits are the gain itself and take effect at once.
    if (off) gain = speed;
    return envelope_period(speed);
}

// One envelope tick: counts the timer down and, when it reaches 1, reloads
// it and moves the gain one step. Answers true at the reload.
bool envelope_tick(int which, uint8_t speed, uint8_t& gain, uint8_t increase, uint32_t& timer) {
    if (timer > 1) {
        timer -= 1;
        return false;
    }
    timer = envelope_period(speed);
    const uint8_t old = gain;
    if (increase && gain < 32) gain += 1;
    if (!increase && gain > 0) gain -= 1;
    // Only a real change is recorded; fds_audio_unrecorded_clocks relies on this when it ignores a
    // gain that has reached its end.
    if (gain != old) evring_record(ring_fds_env, uint16_t(which), gain);
    return true;
}

void clock_envelopes() {
    if (sound.env_disabled || sound.halt || sound.master_speed == 0) return;
    if (!sound.vol_off) {
        // The state struct is packed, so a timer goes through an aligned local instead of being
        // bound to a uint32_t reference.
        uint32_t timer = sound.vol_timer;
        envelope_tick(0, sound.vol_speed, sound.vol_gain, sound.vol_increase, timer);
        sound.vol_timer = timer;
    }
    if (!sound.mod_off) {
        const bool was_zero_down = !sound.mod_increase && sound.mod_gain == 0;
        uint32_t timer = sound.mod_timer;
        const bool ticked = envelope_tick(1, sound.mod_speed, sound.mod_gain, sound.mod_increase, timer);
        sound.mod_timer = timer;
        if (ticked) {
            if (was_zero_down)
                sound.mod_out = 0;
            else
                update_mod_output();
        }
    }
}

// Adds the modulator frequency to a 16-bit accumulator and reads one table entry at each carry. A
// frequency of 0x400 carries once in 64 clocks.
void clock_modulator() {
    if (sound.mod_disabled || sound.mod_freq == 0) return;
    const uint32_t sum = uint32_t(sound.mod_acc) + sound.mod_freq;
    sound.mod_acc = uint16_t(sum);
    if (sum < 0x10000) return;
    const uint8_t entry = sound.mod_table[sound.mod_pos] & 7;
    if (entry == mod_reset_entry) {
        sound.mod_counter = 0;
    } else {
        int counter = sound.mod_counter + mod_steps[entry];
        // Wraps the counter into -64..63: 62 + 4 = 66 becomes -62.
        counter = ((counter + 64) & 0x7F) - 64;
        sound.mod_counter = int8_t(counter);
    }
    sound.mod_pos = (sound.mod_pos + 1) & 63;
    counters.mod_steps += 1;
    update_mod_output();
}

// The gain is capped at 32, so the loudest case is 32 * 36 * 63 / 1152 = 63 and the level stays
// within 6 bits for 6-bit samples. Division comes last to keep the precision of the product.
uint8_t compute_level() {
    const uint32_t gain = sound.vol_gain < 32 ? sound.vol_gain : 32;
    return uint8_t(gain * master_volume_factor[sound.master_vol & 3] * sound.wave[sound.wave_pos] / 1152);
}

}  // namespace

void fds_audio_set_profile(uint32_t profile) {
    counters.exact = profile == fds_profile_mesen2 || profile == fds_profile_hardware;
    counters.low_pass = profile == fds_profile_hardware;
}

// Clears the voice, the step counts and the filter, but keeps the profile flags, which
// fds_audio_set_profile alone sets.
void fds_audio_power_on() {
    std::memset(&sound, 0, sizeof sound);
    sound.master_speed = 232;
    counters.wave_steps = counters.mod_steps = 0;
    counters.filtered = 0.0;
}

void fds_audio_write(uint16_t address, uint8_t value) {
    if (address < 0x4080) {
        // Wave memory accepts writes only while wave_write is set; otherwise the byte is dropped.
        if (sound.wave_write) sound.wave[address & 0x3F] = value & 0x3F;
        return;
    }
    if (address <= 0x408A) sound.regs[address - 0x4080] = value;
    switch (address) {
    case 0x4080:
        sound.vol_timer = set_envelope(value, sound.vol_speed, sound.vol_gain, sound.vol_off, sound.vol_increase);
        if (counters.exact) update_mod_output();
        break;
    case 0x4082:
        sound.wave_freq = uint16_t((sound.wave_freq & 0xF00) | value);
        if (counters.exact) update_mod_output();
        break;
    case 0x4083:
        sound.wave_freq = uint16_t((sound.wave_freq & 0x0FF) | (value & 0x0F) << 8);
        sound.env_disabled = (value >> 6) & 1;
        sound.halt = (value >> 7) & 1;
        // The exact profiles rewind the wave at the write itself; the other ones do so in the next
        // clock.
        if (sound.halt && counters.exact) sound.wave_pos = 0;
        // Disabling the envelopes also reloads both timers, so they start from a full period when
        // enabled again.
        if (sound.env_disabled) {
            sound.vol_timer = envelope_period(sound.vol_speed);
            sound.mod_timer = envelope_period(sound.mod_speed);
        }
        if (counters.exact) update_mod_output();
        break;
    case 0x4084:
        sound.mod_timer = set_envelope(value, sound.mod_speed, sound.mod_gain, sound.mod_off, sound.mod_increase);
        update_mod_output();
        break;
    case 0x4085:
        // Sign-extends 7 bits: 0x7F becomes -1 and 0x40 becomes -64.
        sound.mod_counter = int8_t(((value & 0x7F) ^ 0x40) - 0x40);
        update_mod_output();
        break;
    case 0x4086: sound.mod_freq = uint16_t((sound.mod_freq & 0xF00) | value); break;
    case 0x4087:
        sound.mod_freq = uint16_t((sound.mod_freq & 0x0FF) | (value & 0x0F) << 8);
        sound.mod_disabled = (value >> 7) & 1;
        if (sound.mod_disabled) sound.mod_acc = 0;
        break;
    case 0x4088:
        // The table can be filled only while the modulator is stopped. Each write stores its entry
        // in two neighbouring slots and moves on by two, so 32 writes fill all 64 slots and bring
        // the position back to where it began.
        if (sound.mod_disabled) {
            sound.mod_table[sound.mod_pos] = value & 7;
            sound.mod_table[(sound.mod_pos + 1) & 63] = value & 7;
            sound.mod_pos = (sound.mod_pos + 2) & 63;
        }
        break;
    case 0x4089:
        sound.wave_write = (value >> 7) & 1;
        sound.master_vol = value & 3;
        break;
    case 0x408A: sound.master_speed = value; break;
    default: break;
    }
}

// Replaces only the low 6 bits of value; the top two stay as the caller passed them. Outside
// wave-write mode, a wave address reads the sample now playing, whatever its offset. On false,
// value is untouched.
bool fds_audio_read(uint16_t address, uint8_t& value) {
    uint8_t bits;
    if (address >= 0x4040 && address < 0x4080)
        bits = sound.wave_write ? sound.wave[address & 0x3F] : sound.wave[sound.wave_pos];
    else if (address == 0x4090)
        bits = sound.vol_gain;
    else if (address == 0x4092)
        bits = sound.mod_gain;
    else
        return false;
    value = uint8_t((value & 0xC0) | (bits & 0x3F));
    return true;
}

void fds_audio_clock() {
    clock_envelopes();
    clock_modulator();
    // Taken after the modulator has run, so a fresh mod_out bends the pitch in this same clock.
    const int pitch = int(sound.wave_freq) + sound.mod_out;
    if (counters.exact) {
        // While the wave memory is open for writing, the exact profiles hold the last level.
        if (!sound.wave_write) sound.level = compute_level();
    } else if (sound.halt) {
        sound.wave_pos = 0;
        sound.level = compute_level();
    } else {
        sound.level = compute_level();
    }
    // A zero or negative pitch stops the wave. The exact profiles keep the position moving during
    // wave writes, the other ones freeze it.
    if (!sound.halt && pitch > 0 && (counters.exact || !sound.wave_write)) {
        const uint32_t sum = uint32_t(sound.wave_acc) + uint32_t(pitch);
        sound.wave_acc = uint16_t(sum);
        // The pitch stays far below 0x10000, so one clock steps the wave at most once. At pitch
        // 0x400 a step takes 64 clocks and the full wave 4096. The level was computed before this
        // step, so the new sample is heard from the next clock on.
        if (sum >= 0x10000) {
            sound.wave_pos = (sound.wave_pos + 1) & 63;
            counters.wave_steps += 1;
        }
    }
}

namespace {

// Clocks ahead before an envelope reloads its timer, or UINT32_MAX when it
// is not running.
uint32_t clocks_before_reload(uint8_t off, uint32_t timer) {
    if (off) return UINT32_MAX;
    // A timer at 5 can count 4 clocks down to 1; the fifth one reloads it.
    return timer > 1 ? timer - 1 : 0;
}
bool envelopes_run() { return !sound.env_disabled && !sound.halt && sound.master_speed != 0; }
// An envelope whose gain has reached its end reloads without a change.
bool gain_at_end(uint8_t gain, uint8_t increase) { return increase ? gain >= 32 : gain == 0; }
// Clocks ahead before an accumulator of `step` per clock carries.
uint32_t clocks_before_carry(uint16_t acc, uint32_t step) {
    // From accumulator 0 with step 0x400 this gives 0xFFFF / 0x400 = 63, and the 64th clock
    // carries.
    return step == 0 ? UINT32_MAX : (0xFFFFu - acc) / step;
}

// Clocks ahead in which only counters move: no envelope reloads, neither
// the modulator nor the wave position steps, so the level each computes is
// the same one.
uint32_t clocks_of_counting() {
    // A result of 0 means the very next clock does more than count and must go through
    // fds_audio_clock.
    uint32_t clocks = UINT32_MAX;
    if (envelopes_run()) {
        clocks = std::min(clocks_before_reload(sound.vol_off, sound.vol_timer),
                          clocks_before_reload(sound.mod_off, sound.mod_timer));
    }
    if (!sound.mod_disabled) clocks = std::min(clocks, clocks_before_carry(sound.mod_acc, sound.mod_freq));
    const int pitch = int(sound.wave_freq) + sound.mod_out;
    if (!sound.halt && pitch > 0 && (counters.exact || !sound.wave_write))
        clocks = std::min(clocks, clocks_before_carry(sound.wave_acc, uint32_t(pitch)));
    return clocks;
}

// `clocks` clocks of counting at once, as fds_audio_clock runs them.
void count_clocks(uint32_t clocks) {
    if (envelopes_run()) {
        if (!sound.vol_off) sound.vol_timer -= clocks;
        if (!sound.mod_off) sound.mod_timer -= clocks;
    }
    if (!sound.mod_disabled) sound.mod_acc = uint16_t(sound.mod_acc + clocks * sound.mod_freq);
    const int pitch = int(sound.wave_freq) + sound.mod_out;
    if (counters.exact) {
        if (!sound.wave_write) sound.level = compute_level();
    } else {
        if (sound.halt) sound.wave_pos = 0;
        sound.level = compute_level();
    }
    if (!sound.halt && pitch > 0 && (counters.exact || !sound.wave_write))
        sound.wave_acc = uint16_t(sound.wave_acc + clocks * uint32_t(pitch));
}

}  // namespace

uint32_t fds_audio_unrecorded_clocks() {
    if (!envelopes_run()) return UINT32_MAX;
    uint32_t clocks = UINT32_MAX;
    // A gain at its end still reloads its timer but records no event, so that envelope sets no
    // limit here.
    if (!gain_at_end(sound.vol_gain, sound.vol_increase))
        clocks = clocks_before_reload(sound.vol_off, sound.vol_timer);
    if (!gain_at_end(sound.mod_gain, sound.mod_increase))
        clocks = std::min(clocks, clocks_before_reload(sound.mod_off, sound.mod_timer));
    return clocks;
}

// Alternates between bulk counting and single full clocks. If the volume timer stands at 5 and
// nothing else is due, a run of 10 counts 4 in bulk, gives the reload to fds_audio_clock, and then
// goes on with the remaining 5.
void fds_audio_run_clocks(uint32_t clocks) {
    while (clocks) {
        const uint32_t counting = std::min(clocks, clocks_of_counting());
        if (counting) {
            count_clocks(counting);
            clocks -= counting;
        } else {
            fds_audio_clock();
            clocks -= 1;
        }
    }
}

double fds_audio_level() {
    // The low-pass keeps state: each call moves the output about 0.7% of the way to the new level,
    // so the result depends on how often this is called.
    if (counters.low_pass) {
        counters.filtered += (sound.level * 0.00566917917977328 - counters.filtered) * 0.006996619374217472;
        return counters.filtered;
    }
    return sound.level * 0.004;
}

void fds_audio_end_frame() {
    // A frame in which neither the wave nor the modulator stepped records nothing. The modulator
    // count is clamped because the event holds it in 16 bits.
    if (counters.wave_steps || counters.mod_steps)
        evring_record(ring_fds_audio, uint16_t(counters.mod_steps > 0xFFFF ? 0xFFFF : counters.mod_steps),
                      counters.wave_steps);
    counters.wave_steps = counters.mod_steps = 0;
}

// Needs room for fds_audio_debug_size bytes. The clear at the start leaves the unused bytes
// 101-104 at zero.
size_t fds_audio_debug_state(uint8_t* out) {
    std::memset(out, 0, fds_audio_debug_size);
    // Written byte by byte, low byte first, because many fields sit at odd offsets.
    const auto put16 = [out](size_t at, uint32_t v) { out[at] = uint8_t(v); out[at + 1] = uint8_t(v >> 8); };
    const auto put32 = [&put16](size_t at, uint32_t v) { put16(at, v); put16(at + 2, v >> 16); };
    out[0] = sound.vol_speed;
    out[1] = sound.vol_gain;
    out[2] = sound.vol_off;
    out[3] = sound.vol_increase;
    put16(4, sound.wave_freq);
    put32(6, sound.vol_timer);
    out[10] = sound.master_speed;
    out[11] = sound.mod_speed;
    out[12] = sound.mod_gain;
    out[13] = sound.mod_off;
    out[14] = sound.mod_increase;
    put16(15, sound.mod_freq);
    put32(17, sound.mod_timer);
    out[21] = sound.master_speed;
    out[22] = uint8_t(sound.mod_counter);
    out[23] = sound.mod_disabled;
    out[24] = sound.mod_pos;
    put16(25, sound.mod_acc);
    std::memcpy(out + 27, sound.mod_table, 64);
    put32(91, uint32_t(sound.mod_out));
    out[95] = sound.wave_write;
    out[96] = sound.env_disabled;
    out[97] = sound.halt;
    out[98] = sound.master_vol;
    put16(99, sound.wave_acc);
    out[105] = sound.wave_pos;
    out[106] = sound.level;
    std::memcpy(out + 107, sound.wave, 64);
    return fds_audio_debug_size;
}

void fds_audio_state_text(FILE* out) {
    std::fprintf(out, "fds.vol speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u\n", sound.vol_speed, sound.vol_gain,
                 sound.vol_off, sound.vol_increase, unsigned(sound.wave_freq), unsigned(sound.vol_timer));
    std::fprintf(out,
                 "fds.mod speed=%u gain=%u off=%u inc=%u freq=%03X timer=%u counter=%d disabled=%u pos=%u acc=%04X "
                 "out=%d\n",
                 sound.mod_speed, sound.mod_gain, sound.mod_off, sound.mod_increase, unsigned(sound.mod_freq),
                 unsigned(sound.mod_timer), sound.mod_counter, sound.mod_disabled, sound.mod_pos,
                 unsigned(sound.mod_acc), int(sound.mod_out));
    std::fprintf(out, "fds.sound master_speed=%02X env_disabled=%u halt=%u master_vol=%u wave_write=%u pos=%u acc=%04X out=%u\n",
                 sound.master_speed, sound.env_disabled, sound.halt, sound.master_vol, sound.wave_write, sound.wave_pos,
                 unsigned(sound.wave_acc), sound.level);
    std::fputs("fds.wave", out);
    for (uint8_t sample : sound.wave) std::fprintf(out, " %02X", sample);
    std::fputs("\nfds.mod_table ", out);
    for (uint8_t entry : sound.mod_table) std::fprintf(out, "%u", entry);
    std::fputs("\n", out);
}
