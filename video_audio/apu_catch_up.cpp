// Bulk catch-up over many CPU cycles for the native intervals (dormant in
// this build: nothing opens an interval), and the interval admission tests.
// Where nothing observable can change, a span of cycles is advanced
// arithmetically; everything else runs as single steps, so the result is
// the same as stepping cycle by cycle.
#include <algorithm>
#include <cmath>

#include "records/apu_tables.h"
#include "records/board_ports.h"
#include "records/cart.h"
#include "video_audio/apu.h"
#include "video_audio/apu_internal.h"
#include "video_audio/audio_output.h"

namespace {

bool board_allows_spans() { return board_traits(cart.board).apu_spans; }

bool noise_running() { return apu.len[3].length_counter != 0; }
bool pulse_audible(int channel) { return apu.len[channel].length_counter && apu_pulse_period_audible(channel); }

// Cycles until the next frame-counter event point; 0 when none lies ahead.
uint32_t cycles_to_next_event() {
    const ApuFramePoints& p = apu_frame_points[apu_region_index()];
    const uint16_t four[] = {p.quarter1, p.half1, p.quarter3, p.irq_first, p.irq_last_clock, p.four_step_end};
    const uint16_t five[] = {p.quarter1, p.half1, p.quarter3, p.five_step_clock, p.five_step_end};
    const uint16_t* points = apu.five_step ? five : four;
    const int count = apu.five_step ? 5 : 6;
    for (int i = 0; i < count; ++i)
        if (points[i] > apu.counter) return uint32_t(points[i] - apu.counter);
    return 0;
}

bool needs_single_step() {
    if (apu.dmc_level != apu_mix.last_dmc_level || apu_mix.levels_dirty) return true;
    if (!(apu.reset_delay & 0x80) || apu.quarter || apu.half) return true;
    if (apu.shift_delay[0] || apu.shift_delay[1] || apu.strobed || apu.frame_irq_clear) return true;
    // The DMC's enable and start delays are not modelled inside a span.
    if (apu.dmc_dma_cooldown || apu.dmc_enable_delay || apu.dmc_start_delay) return true;
    for (const ApuLength& len : apu.len)
        if (len.length_reload_pending) return true;
    const ApuFramePoints& p = apu_frame_points[apu_region_index()];
    return apu.counter >= (apu.five_step ? p.five_step_end : p.four_step_end);
}

// The longest span in which no timer reloads where it would be heard, no
// frame event falls and the legacy stage emits no sample; 0 for none.
uint32_t span_length(uint32_t remaining) {
    const uint32_t event = cycles_to_next_event();
    if (event == 0) return 0;
    uint32_t span = std::min(remaining, event - 1);
    if ((apu.dmc_timer & 1) == 0) {
        const uint32_t dmc = apu.dmc_timer == 0 ? 65534u : uint32_t(apu.dmc_timer - 2);
        span = std::min(span, dmc + apu.put);
    }
    for (int channel = 0; channel < 2; ++channel)
        if (pulse_audible(channel)) span = std::min(span, apu.put + 2u * apu.pulse[channel].timer);
    if (apu_triangle_running()) span = std::min<uint32_t>(span, apu.tri_timer);
    if (noise_running()) span = std::min<uint32_t>(span, apu.noise_timer);
    if (apu.tri_period > 1 && apu.tri_level != apu_triangle_level(apu.tri_step)) return 0;
    const double until_sample = audio_output.cycles_per_sample - audio_output.legacy_phase - 1.0;
    if (until_sample < double(span)) span = until_sample > 0.0 ? uint32_t(std::floor(until_sample)) : 0;
    return span < 4 ? 0 : span;
}

void run_span(uint32_t cycles) {
    // A pulse that wraps inside the span changes the mix once it sounds.
    const uint32_t get_steps = (cycles - apu.put + 1) / 2;
    for (int channel = 0; channel < 2; ++channel) {
        const ApuPulse& pulse = apu.pulse[channel];
        if (get_steps > pulse.timer && apu.len[channel].length_counter && pulse.period > 7) apu_mix.levels_dirty = 1;
    }
    run_span_of_unchanged_level(cycles);
    apu_hr.constant_spans += 1;
    apu_hr.constant_skipped_cycles += cycles;
}

}  // namespace

void apu_catch_up(uint32_t cycles) {
    apu_sync();
    apu_hr.interval_cycles += cycles;
    uint32_t spanned = 0;
    uint32_t remaining = cycles;
    const bool spans_possible =
        cycles >= 8 && apu_output_enabled() && !apu.strobe && board_allows_spans() &&
        !(apu_triangle_running() && apu.tri_period >= 2 && apu.tri_period <= 7) &&
        !(noise_running() && apu.noise_period <= 7);
    if (spans_possible) {
        while (remaining > 3) {
            const uint32_t span = needs_single_step() ? 0 : span_length(remaining);
            if (span == 0) {
                apu_step();
                remaining -= 1;
            } else {
                run_span(span);
                remaining -= span;
                spanned += span;
            }
        }
    }
    for (; remaining; --remaining) apu_step();
    apu_hr.apu_cycle_calls += cycles - spanned;
    if (apu_output_enabled()) apu_hr.audio_on_cycles += cycles - spanned;
}

bool apu_interval_allowed() {
    apu_sync();
    if (apu.oam_dma || apu.dmc_dma || apu.dmc_enable_delay || apu.dmc_start_delay || apu.implicit_abort ||
        apu.implicit_abort_armed || apu.frame_irq_out || apu.dmc_irq)
        return false;
    return apu.irq_inhibit || (apu.five_step && !apu.frame_irq);
}

uint32_t apu_interval_limit(uint32_t cycles) {
    apu_sync();
    if (!apu.dmc_bytes || (apu.dmc_timer & 1)) return cycles;
    if (apu.dmc_bits == 0) return 0;
    const uint32_t timer = apu.dmc_timer == 0 ? 65536u : apu.dmc_timer;
    return std::min(cycles, (apu.dmc_bits - 1u) * apu.dmc_rate + apu.put + timer - 2);
}

int apu_interval_class() {
    apu_sync();
    if (apu.oam_dma) return 1;
    if (apu.dmc_dma || apu.dmc_enable_delay || apu.dmc_start_delay || apu.implicit_abort ||
        apu.implicit_abort_armed || apu.dmc_irq)
        return 2;
    if (apu.frame_irq_out) return 3;
    if (apu.irq_inhibit) return 4;
    return apu.five_step && !apu.frame_irq ? 4 : 3;
}
