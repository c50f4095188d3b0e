/*
 * Runs two pulse channels and a PCM level as state that CPU cycles and register writes advance.
 * Each cycle steps both pulse timers and a shared frame counter, whose wrap clocks envelopes and
 * lengths; the mix only reads the result. Cycles can be stepped singly or in bulk with the same
 * outcome, provided register writes fall between bulk runs.
 */
#include "cartridge/mmc5_sound.h"

#include "records/apu_tables.h"

namespace {

constexpr uint16_t quarter_frame_cycles = 7457;
// Duty patterns read from bit 0 up as the step advances.
constexpr uint8_t duty_patterns[4] = {0x02, 0x06, 0x1E, 0xF9};

// The count includes 0, hence the minus 1: a register period of 253 gives 507, so the duty moves
// every 508 cycles.
uint16_t reload(const Mmc5Pulse& p) { return uint16_t(((((p.reg[3] & 7) << 8) | p.reg[2]) + 1) * 2 - 1); }

bool halted(const Mmc5Pulse& p) { return p.reg[0] & 0x20; }  // also the envelope's loop bit

// Length and envelope share this one clock. A pending start takes the whole envelope clock, so
// decay stays at 15 until the divider has run out.
void clock_quarter_frame(Mmc5Pulse& p) {
    if (p.length && !halted(p)) p.length -= 1;
    if (p.envelope_start) {
        p.envelope_start = 0;
        p.envelope_decay = 15;
        p.envelope_divider = p.reg[0] & 0x0F;
    } else if (p.envelope_divider) {
        p.envelope_divider -= 1;
    } else {
        p.envelope_divider = p.reg[0] & 0x0F;
        if (p.envelope_decay) p.envelope_decay -= 1;
        else if (halted(p)) p.envelope_decay = 15;
    }
}

void step_timer(Mmc5Pulse& p) {
    if (p.timer) {
        p.timer -= 1;
        return;
    }
    p.timer = reload(p);
    p.duty_step = (p.duty_step + 1) & 7;
}

// `cycles` timer steps: it counts down to 0, then reloads and moves the
// duty step, every period (reload + 1) after that.
void run_timer(Mmc5Pulse& p, uint32_t cycles) {
    if (cycles <= p.timer) {
        p.timer = uint16_t(p.timer - cycles);
        return;
    }
    // With timer 2, reload 5 and 10 cycles, 7 remain after the first reload: the duty moves 1 + 7
    // / 6 = 2 steps and the timer ends at 5 - 1 = 4.
    const uint32_t after_first_reload = cycles - p.timer - 1u;
    const uint32_t period = reload(p) + 1u;
    p.duty_step = uint8_t((p.duty_step + 1u + after_first_reload / period) & 7);
    p.timer = uint16_t(reload(p) - after_first_reload % period);
}

}  // namespace

void mmc5_sound_power_on(Mmc5State& s) {
    s.pulse[0] = s.pulse[1] = {};
    s.frame_step = 0;
    s.sound_enables = 0;
    s.pcm_control = 0;
    s.pcm_pending = 0;
    s.pcm_output = 0xFF;
}

void mmc5_sound_write(Mmc5State& s, uint16_t address, uint8_t value) {
    if (address <= 0x5007) {
        const unsigned channel = (address >> 2) & 1;
        const unsigned index = address & 3;
        if (index == 1) return;  // no sweep unit
        Mmc5Pulse& p = s.pulse[channel];
        p.reg[index] = value;
        if (index == 3) {
            // A disabled channel keeps its length at 0, yet the duty and envelope still restart.
            // The timer is left running, so a new period waits for its next reload.
            if ((s.sound_enables >> channel) & 1) p.length = apu_length_table[value >> 3];
            p.duty_step = 0;
            p.envelope_start = 1;
        }
        return;
    }
    switch (address) {
    case 0x5010: s.pcm_control = value; break;
    case 0x5011:
        if (s.pcm_control & 1) break;  // read mode: the PCM comes from PRG reads
        // Zero never reaches the output: it keeps the old level and only raises the pending flag.
        if (value) s.pcm_output = value;
        s.pcm_pending = value == 0;
        break;
    case 0x5015:
        s.sound_enables = value & 3;
        // Disabling silences a channel at once; enabling leaves the length alone until the next
        // write to its fourth register.
        for (unsigned channel = 0; channel < 2; ++channel)
            if (!((value >> channel) & 1)) s.pulse[channel].length = 0;
        break;
    default: break;
    }
}

uint8_t mmc5_sound_status(const Mmc5State& s) {
    return uint8_t((s.pulse[1].length ? 2 : 0) | (s.pulse[0].length ? 1 : 0));
}

void mmc5_sound_cycle(Mmc5State& s) {
    step_timer(s.pulse[0]);
    step_timer(s.pulse[1]);
    if (s.frame_step != quarter_frame_cycles - 1) [[likely]] {
        s.frame_step = uint16_t(s.frame_step + 1);
        return;
    }
    s.frame_step = 0;
    clock_quarter_frame(s.pulse[0]);
    clock_quarter_frame(s.pulse[1]);
}

int mmc5_pulse_level(const Mmc5State& s, unsigned pulse) {
    const Mmc5Pulse& p = s.pulse[pulse & 1];
    if (!p.length || !((duty_patterns[p.reg[0] >> 6] >> p.duty_step) & 1)) return 0;
    return (p.reg[0] & 0x10) ? p.reg[0] & 0x0F : p.envelope_decay;
}

double mmc5_sound_mix(const Mmc5State& s) {
    return -(s.pcm_output * 0.004420049150665695 + (mmc5_pulse_level(s, 0) + mmc5_pulse_level(s, 1)) * 0.00992);
}

void mmc5_sound_run_cycles(Mmc5State& s, uint32_t cycles) {
    // The timers can run ahead of the frame clocks because neither touches what the other reads.
    run_timer(s.pulse[0], cycles);
    run_timer(s.pulse[1], cycles);
    // Each quarter-frame clock falls on the step after the count's last.
    while (cycles) {
        // From step 7450, 6 cycles only count and the 7th clocks; a run of 10 therefore ends at
        // step 3.
        const uint32_t counting = quarter_frame_cycles - 1u - s.frame_step;
        if (cycles <= counting) {
            s.frame_step = uint16_t(s.frame_step + cycles);
            return;
        }
        cycles -= counting + 1;
        s.frame_step = 0;
        clock_quarter_frame(s.pulse[0]);
        clock_quarter_frame(s.pulse[1]);
    }
}
