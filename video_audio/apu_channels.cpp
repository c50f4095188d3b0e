// The APU step: DMC timer and reader, the frame counter with its quarter-
// and half-frame clocks, the channel timers, and the hand-off of the mixed
// level to the output stage.
#include <algorithm>
#include <array>

#include "records/apu_tables.h"
#include "records/board_ports.h"
#include "records/reload_timer.h"
#include "video_audio/apu.h"
#include "video_audio/apu_internal.h"
#include "video_audio/audio_output.h"

ApuState apu;
ApuMixCache apu_mix;
ApuHrCounters apu_hr;
ApuQuietCache apu_quiet;
ApuLag apu_lag;
bool apu_audio_lag_forbidden;

namespace {

enum Channel { pulse1 = 0, pulse2 = 1, triangle = 2, noise = 3 };

// --- Envelopes, linear counter, sweeps, length counters -------------------

void clock_envelope(uint8_t& start, uint8_t& divider, uint8_t& decay, uint8_t reg) {
    if (start) {
        start = 0;
        decay = 15;
        divider = reg & 15;
    } else if (divider) {
        divider -= 1;
    } else {
        divider = reg & 15;
        if (decay) decay -= 1;
        else if (reg & 0x20) decay = 15;  // loop
    }
}

void clock_linear_counter() {
    if (apu.tri_linear_reload) apu.tri_linear = apu.reg[8] & 0x7F;
    else if (apu.tri_linear) apu.tri_linear -= 1;
    if (!(apu.reg[8] & 0x80)) apu.tri_linear_reload = 0;
}

void clock_sweep(int channel) {
    ApuPulse& pulse = apu.pulse[channel];
    const uint8_t sweep = apu.reg[1 + 4 * channel];
    if (pulse.sweep_divider == 0) {
        const int target = apu_sweep_target(channel);
        if ((sweep & 0x80) && (sweep & 7) && pulse.period > 7 && target < 0x800) pulse.period = uint16_t(target);
        pulse.sweep_reload = 0;
        pulse.sweep_divider = (sweep >> 4) & 7;
    } else {
        pulse.sweep_divider -= 1;
        if (pulse.sweep_reload) {
            pulse.sweep_reload = 0;
            pulse.sweep_divider = (sweep >> 4) & 7;
        }
    }
}

// A load written just before a half clock only lands when the counter is 0
// then (blargg_apu_2005.07.30/11.len_reload_timing).
void clock_length_counters() {
    for (ApuLength& len : apu.len) {
        if (len.length_reload_pending) {
            if (len.length_counter == 0) len.length_counter = len.length_reload_value;
            else len.length_reload_pending = 0;
        }
        if (!len.length_enabled) len.length_counter = 0;
        else if (len.length_counter && !len.length_reload_pending && !len.length_halt) len.length_counter -= 1;
    }
}

void apply_pending_length_loads() {
    for (ApuLength& len : apu.len) {
        if (len.length_reload_pending) {
            len.length_counter = len.length_reload_value;
            len.length_reload_pending = 0;
            apu_mix.levels_dirty = 1;
        }
    }
}

void quarter_clock() {
    clock_envelope(apu.pulse[0].env_start, apu.pulse[0].env_divider, apu.pulse[0].env_decay, apu.reg[0]);
    clock_envelope(apu.pulse[1].env_start, apu.pulse[1].env_divider, apu.pulse[1].env_decay, apu.reg[4]);
    clock_envelope(apu.noise_env_start, apu.noise_env_divider, apu.noise_env_decay, apu.reg[12]);
    clock_linear_counter();
}

// Runs the frame clocks of one step. With audio off only the length
// counters move: nothing else can be observed by the CPU.
void frame_clocks(bool quarter, bool half) {
    const bool audio = apu_output_enabled();
    if (quarter || half) apu_mix.levels_dirty = 1;
    if (audio && quarter) quarter_clock();
    if (half) {
        if (audio) {
            clock_sweep(0);
            clock_sweep(1);
        }
        clock_length_counters();
    } else {
        apply_pending_length_loads();
    }
}

// --- Frame counter ----------------------------------------------------------

void step_frame_counter() {
    bool quarter_event = false;
    bool half_event = false;
    if (!(apu.reset_delay & 0x80) && --apu.reset_delay == 0xFF) {
        apu.counter = 1;  // the sequence restarts; no event this step
    } else {
        apu.counter += 1;
        const ApuFramePoints& points = apu_frame_points[apu_region_index()];
        const uint16_t c = apu.counter;
        if (c == points.quarter1 || c == points.quarter3) {
            quarter_event = true;
        } else if (c == points.half1) {
            quarter_event = half_event = true;
        } else if (!apu.five_step) {
            if (c == points.irq_first) {
                apu.frame_irq = 1;
            } else if (c == points.irq_last_clock) {
                quarter_event = half_event = true;
                apu.frame_irq = 1;
                if (!apu.irq_inhibit) apu.frame_irq_out = 1;
            } else if (c == points.four_step_end) {
                apu.frame_irq = !apu.irq_inhibit;
                if (!apu.irq_inhibit) apu.frame_irq_out = 1;
                apu.counter = 0;
            }
        } else if (c == points.five_step_clock) {
            quarter_event = half_event = true;
        } else if (c == points.five_step_end) {
            apu.counter = 0;
        }
    }
    // A $4017 write with bit 7 leaves quarter and half pending for a step
    // with no event of its own; a quarter event takes a pending half along.
    bool quarter = false;
    bool half = false;
    if (quarter_event) {
        quarter = true;
        half = half_event || apu.half;
        apu.quarter = 0;
    } else if (apu.quarter) {
        quarter = true;
        half = apu.half;
        apu.quarter = 0;
    } else {
        half = apu.half;
    }
    frame_clocks(quarter, half);
}

// Every frame-counter event point of both regions and both modes, ascending.
// Points of the other region or mode only cost a full step where they fall,
// so the quiet window need not change with the region or a $4017 write.
constexpr std::array<uint16_t, 16> all_frame_points = [] {
    std::array<uint16_t, 16> points{};
    size_t n = 0;
    for (const ApuFramePoints& p : apu_frame_points)
        for (const uint16_t point : {p.quarter1, p.half1, p.quarter3, p.irq_first, p.irq_last_clock,
                                     p.four_step_end, p.five_step_clock, p.five_step_end})
            points[n++] = point;
    std::sort(points.begin(), points.end());
    return points;
}();

// --- DMC ----------------------------------------------------------------------

// A fetch made in the get step just before leaves no room for a new request.
void request_dmc_dma_unless_cooling() {
    if (apu.dmc_dma || apu.dmc_dma_cooldown == 2) return;
    apu.dmc_dma = 1;
    apu.dmc_dma_halt = 1;
}

void clock_dmc_output() {
    if (!apu.dmc_out_silent) {
        if (apu.dmc_shifter & 1) {
            if (apu.dmc_level <= 125) apu.dmc_level += 2;
        } else if (apu.dmc_level >= 2) {
            apu.dmc_level -= 2;
        }
    }
    apu.dmc_shifter >>= 1;
    apu.dmc_bits -= 1;
    if (apu.dmc_bits != 0) return;
    apu.dmc_bits = 8;
    apu.dmc_out_silent = !apu.dmc_have_buffer;
    if (apu.dmc_have_buffer) {
        apu.dmc_shifter = apu.dmc_buffer;
        apu.dmc_have_buffer = 0;
    }
    // The reader: a $4015 write at a particular timer value makes the next
    // fetch request an implicit abort (AccuracyCoin "Implicit DMA abort").
    if (!apu.dmc_bytes && !apu.implicit_abort_armed) {
        apu.dmc_silent = 1;
        return;
    }
    request_dmc_dma_unless_cooling();
    if (apu.implicit_abort_armed) {
        apu.implicit_abort = 1;
        apu.implicit_abort_armed = 0;
    }
    apu.dmc_silent = 0;
}

// The DMC timer counts down by 2 on get steps only.
void step_dmc_timer() {
    apu.dmc_timer -= 2;
    if (apu.dmc_timer == 0) {
        apu.dmc_timer = apu.dmc_rate;
        clock_dmc_output();
    }
}

// --- Channel timers (audio on only) -------------------------------------------

void clock_pulse_timer(int channel) {
    ApuPulse& pulse = apu.pulse[channel];
    if (pulse.timer == 0) {
        pulse.timer = pulse.period;
        pulse.step = (pulse.step + 1) & 7;
        if (apu.len[channel].length_counter && pulse.period > 7) apu_mix.levels_dirty = 1;
    } else {
        pulse.timer -= 1;
    }
}

void clock_noise_timer() {
    if (apu.noise_timer == 0) {
        apu_noise_shift_once();
        apu.noise_timer = uint16_t(apu.noise_period - 1);
        if (apu.len[noise].length_counter) apu_mix.levels_dirty = 1;
    } else {
        apu.noise_timer -= 1;
    }
}

// Periods 0 and 1 would sound ultrasonic; the output is held instead.
void clock_triangle_timer() {
    if (apu.tri_timer == 0) {
        apu.tri_timer = apu.tri_period;
        if (apu_triangle_running()) apu.tri_step = (apu.tri_step + 1) & 31;
    } else {
        apu.tri_timer -= 1;
    }
    if (apu.tri_period >= 2) {
        const uint8_t level = apu_triangle_level(apu.tri_step);
        if (level != apu.tri_level) {
            apu.tri_level = level;
            apu_mix.levels_dirty = 1;
        }
    }
}

// The sound of one step with audio output on: the channel timers, then the
// mixed level to the output stage.
void step_channels_and_push() {
    if (!apu.put) {
        clock_pulse_timer(0);
        clock_pulse_timer(1);
    }
    clock_noise_timer();
    clock_triangle_timer();
    audio_output_push(apu_mix_level() + board_mix_expansion_audio());
}

// --- Quiet steps ----------------------------------------------------------------

// After a full step: the next step may be quiet when nothing but the DMC
// timer and the frame counter would move in it. The full step has just
// copied the halt bits, so they stay right until a register write.
void refresh_quiet_cache() {
    bool pending = !(apu.reset_delay & 0x80) || apu.quarter || apu.half ||
                   apu.frame_irq_clear || apu.dmc_enable_delay || apu.dmc_start_delay || apu.dmc_dma_cooldown ||
                   apu.strobe || apu.strobed || apu.shift_delay[0] || apu.shift_delay[1];
    for (const ApuLength& len : apu.len) pending = pending || len.length_reload_pending;
    apu_quiet.pending = pending;
    if (pending) return;
    const uint16_t next = uint16_t(apu.counter + 1);
    apu_quiet.window_first = next;
    apu_quiet.window_last = 0xFFFF;
    for (const uint16_t point : all_frame_points) {
        if (point < next) continue;
        if (point == next) apu_quiet.window_first = uint16_t(next + 1);  // empty: the next step is an event
        apu_quiet.window_last = uint16_t(point - 1);
        break;
    }
}

// The quiet step: what a full step comes to when no delay, pending clock,
// port shift or length load is waiting and the frame counter meets no event
// point. The window is tested on the counter itself, so a counter moved from
// outside (a span, a load) takes a full step.
void run_quiet_step() {
    if (!apu.put) step_dmc_timer();
    apu.counter += 1;
    if (apu_output_enabled()) step_channels_and_push();
    apu.put ^= 1;
}

bool try_quiet_step() {
    const uint16_t next = uint16_t(apu.counter + 1);
    if (apu_quiet.pending || next < apu_quiet.window_first || next > apu_quiet.window_last) return false;
    run_quiet_step();
    return true;
}

// --- Owed steps ------------------------------------------------------------------

// Sound the board makes itself moves on the board's clock, so the APU's
// share of the mix cannot be paid late, but with the board's steps.
bool audio_forbids_owing() {
    return apu_output_enabled() && (apu_audio_lag_forbidden || (board_has_expansion_audio() && !apu_lag.with_board));
}

}  // namespace

// How many of the next steps are sure to be quiet ones that nobody outside
// can tell from owed ones: no pending work, no DMC DMA, and the frame
// counter inside the quiet window. A DMC timer reload may fall among them
// only while the reader cannot ask for a fetch then.
uint32_t apu_quiet_steps_through_oam_dma() {
    if (apu_quiet.pending || apu.dmc_dma || apu.implicit_abort || audio_forbids_owing()) return 0;
    const uint16_t next = uint16_t(apu.counter + 1);
    if (next < apu_quiet.window_first || next > apu_quiet.window_last) return 0;
    uint32_t steps = uint32_t(apu_quiet.window_last - apu.counter);
    const uint32_t timer = apu.dmc_timer;
    if ((apu.dmc_bytes || apu.implicit_abort_armed) && (timer & 1) == 0) {
        // The timer reloads at get step k (k = timer / 2, 32768 from 0);
        // get steps fall on odd steps when the next is a get step.
        const uint32_t k = timer == 0 ? 32768u : timer / 2;
        steps = std::min(steps, 2 * k - 2 + apu.put);
    }
    return steps;
}

namespace {

// An OAM DMA reads the put half-cycle at every cycle, which owed steps
// leave behind.
uint32_t quiet_steps_ahead() { return apu.oam_dma ? 0 : apu_quiet_steps_through_oam_dma(); }

// --- Owed steps with audio on ---------------------------------------------------

// Between frame events the envelopes and the linear counter stand still, so
// a channel is heard changing level only where its timer reloads while it
// sounds; the reloads of a silent channel move only its position.
bool pulse_heard(int channel) {
    return apu.len[channel].length_counter && apu_pulse_period_audible(channel) &&
           apu_envelope_volume(apu.reg[4 * channel], apu.pulse[channel].env_decay);
}
bool triangle_heard() { return apu_triangle_running() && apu.tri_period >= 2; }
bool noise_heard() {
    return apu.len[noise].length_counter && apu_envelope_volume(apu.reg[12], apu.noise_env_decay);
}

// Quiet steps ahead in which no heard timer and no DMC timer reloads, so the
// mixed level stays what it is; 0 when the next step is one of those.
uint32_t steps_of_unchanged_level() {
    // A triangle level not yet taken from its step is taken by the next step.
    if (apu.tri_period >= 2 && apu.tri_level != apu_triangle_level(apu.tri_step)) return 0;
    uint32_t steps = UINT32_MAX;
    for (int channel = 0; channel < 2; ++channel)
        if (pulse_heard(channel)) steps = std::min(steps, 2u * apu.pulse[channel].timer + apu.put);
    if (triangle_heard()) steps = std::min<uint32_t>(steps, apu.tri_timer);
    if (noise_heard()) steps = std::min<uint32_t>(steps, apu.noise_timer);
    if ((apu.dmc_timer & 1) == 0) {
        const uint32_t k = apu.dmc_timer == 0 ? 32768u : apu.dmc_timer / 2u;
        steps = std::min(steps, 2 * k - 2 + apu.put);
    }
    return steps;
}

void pay_owed_steps_with_audio(uint32_t steps) {
    while (steps) {
        const uint32_t span = std::min(steps, steps_of_unchanged_level());
        if (span) {
            run_span_of_unchanged_level(span);
            steps -= span;
        } else {
            run_quiet_step();
            steps -= 1;
        }
    }
}

// Steps owed with the board's, each after the board's of its cycle; where
// neither the APU's nor the board's level moves, as one span. Out of line:
// inlined, it slowed every other payment (falling by 4 % in wall time).
[[gnu::noinline]] void pay_owed_steps_with_board(uint32_t steps) {
    const bool spans = apu_output_enabled() && board_sound_knows_steady_cycles();
    while (steps) {
        // The board's count first: its sound moves more often.
        const uint32_t board_span = spans ? board_sound_steady_cycles() : 0;
        const uint32_t span = board_span ? std::min({steps, board_span, steps_of_unchanged_level()}) : 0;
        if (span) {
            board_run_cpu_cycles(span);
            run_span_of_unchanged_level(span);
            steps -= span;
        } else {
            board_cpu_cycle();
            run_quiet_step();
            steps -= 1;
        }
    }
}

// Quiet steps at once: the frame counter and the put half-cycle move by
// the count, the DMC timer by two per get step, each reload clocking the
// DMC output as the step would have. Owed with the board's, each step
// follows the board's of its cycle.
void run_quiet_steps(uint32_t steps) {
    if (apu_lag.with_board) {
        pay_owed_steps_with_board(steps);
        return;
    }
    if (apu_output_enabled()) {
        pay_owed_steps_with_audio(steps);
        return;
    }
    uint32_t gets = (steps + 1 - apu.put) / 2;
    while (gets) {
        const uint32_t timer = apu.dmc_timer;
        // An odd timer never meets 0 on its way down by two.
        const uint32_t to_reload = (timer & 1) ? UINT32_MAX : timer == 0 ? 32768u : timer / 2;
        if (gets < to_reload) {
            apu.dmc_timer = uint16_t(timer - 2 * gets);
            break;
        }
        gets -= to_reload;
        apu.dmc_timer = apu.dmc_rate;
        clock_dmc_output();
    }
    apu.counter = uint16_t(apu.counter + steps);
    apu.put ^= uint8_t(steps & 1);
}

}  // namespace

// `steps` quiet steps of one level: the timers advanced arithmetically (the
// silent channels' reloads among them), the level pushed once for all.
void run_span_of_unchanged_level(uint32_t steps) {
    const uint32_t gets = (steps + 1 - apu.put) / 2;
    for (ApuPulse& pulse : apu.pulse) {
        const uint32_t wraps = advance_reload_timer(pulse.timer, pulse.period, gets);
        pulse.step = uint8_t((pulse.step + wraps) & 7);
    }
    const uint32_t tri_wraps = advance_reload_timer(apu.tri_timer, apu.tri_period, steps);
    if (apu_triangle_running()) apu.tri_step = uint8_t((apu.tri_step + tri_wraps) & 31);
    for (uint32_t shifts = advance_reload_timer(apu.noise_timer, uint16_t(apu.noise_period - 1), steps); shifts; --shifts)
        apu_noise_shift_once();
    apu.dmc_timer = uint16_t(apu.dmc_timer - 2 * gets);
    apu.counter = uint16_t(apu.counter + steps);
    audio_output_push_span(apu_mix_level() + board_mix_expansion_audio(), steps);
    apu.put ^= uint8_t(steps & 1);
}

void apu_pay_owed_steps() {
    const uint32_t steps = apu_lag.owed;
    apu_lag.limit -= steps;
    apu_lag.owed = 0;
    run_quiet_steps(steps);
}

void apu_owe_with_board(bool on) {
    apu_sync();
    apu_lag.with_board = on;
    apu_lag.limit = on ? quiet_steps_ahead() : 0;
}

void apu_run_quiet_steps(uint32_t steps) {
    apu_count_cycle_calls(steps);
    run_quiet_steps(steps);
}

// Steps owed with audio on are heard: they are paid before the record goes.
void apu_power_on() {
    apu_sync();
    apu_lag = {};
    apu = {};
    apu_hr.constant_skipped_cycles = 0;
    apu_hr.constant_spans = 0;
    apu.put = 1;
    apu.reset_delay = 0xFF;
    apu.dmc_rate = apu_dmc_rates[apu_region_index()][0];
    apu.dmc_timer = 1022;
    apu.dmc_addr = 0xC000;
    apu.dmc_sample_addr = 0xC000;
    apu.dmc_sample_len = 1;
    apu.dmc_bits = 8;
    apu.dmc_silent = 1;
    apu.dmc_out_silent = 1;
    apu.noise_shift = 1;
    apu.noise_period = 4;
    apu.tri_level = 15;
    apu_mix.levels_dirty = 1;
    apu_mark_pending();
}

// The reset line rewrites $4017 with its last value, and the 2A03 then
// counts from the reset as it does from power-on (apu_reset/4017_timing,
// 4017_written, 4015_cleared, irq_flag_cleared).
void apu_soft_reset() {
    apu_sync();
    apu_write_register(0x4015, 0x00);
    apu.counter = 0;
    apu.reset_delay = 0xFF;
    apu.frame_irq = 0;
    apu.frame_irq_out = 0;
    apu.frame_irq_clear = 0;
    apu_mark_pending();
}

void apu_clock_cycle() {
    apu_count_cycle_call();
    if (apu_step_can_be_owed()) [[likely]] {
        apu_lag.owed += 1;
        return;
    }
    apu_sync();
    apu_step();
    apu_lag.limit = quiet_steps_ahead();
}

void apu_step() {
    if (try_quiet_step()) [[likely]]
        return;
    apu_controller_step();

    if (apu.put) {
        if (apu.frame_irq_clear) {
            apu.frame_irq_out = 0;
            apu.frame_irq = 0;
            apu.frame_irq_clear = 0;
        }
        if (apu.dmc_start_delay && --apu.dmc_start_delay == 0 && !apu.dmc_dma) {
            apu.dmc_silent = 0;
            apu.dmc_dma = 1;
            apu.dmc_dma_halt = 1;
        }
    } else {
        step_dmc_timer();
        if (apu.dmc_dma_cooldown) apu.dmc_dma_cooldown -= 2;
    }

    if (apu.dmc_enable_delay && --apu.dmc_enable_delay == 0) {
        apu.dmc_playing = apu.dmc_enable;
        if (!apu.dmc_playing) apu.dmc_bytes = 0;
    }

    step_frame_counter();

    apu.half = 0;
    apu.len[pulse1].length_halt = (apu.reg[0] >> 5) & 1;
    apu.len[pulse2].length_halt = (apu.reg[4] >> 5) & 1;
    apu.len[triangle].length_halt = (apu.reg[8] >> 7) & 1;
    apu.len[noise].length_halt = (apu.reg[12] >> 5) & 1;

    if (apu_output_enabled()) step_channels_and_push();

    apu.put ^= 1;
    refresh_quiet_cache();
}
