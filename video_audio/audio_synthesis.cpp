// The two synthesis stages that turn one level per CPU cycle into samples
// at the host rate.
//
// Legacy: the mean of the levels of each output period (37 or 38 CPU
// cycles at 48 kHz NTSC).
//
// Band-limited: every change of level is a step; each step adds a windowed
// sinc (cut off at the output Nyquist frequency) to the output deltas around
// its exact position, and the output is the running sum of the deltas, 32
// samples late.
#include <cmath>

#include "video_audio/audio_output.h"

namespace {

double kernel[audio_kernel_phases][audio_kernel_taps];
bool kernel_built;

void push_legacy(double level) {
    AudioOutputStage& s = audio_output;
    s.legacy_count += 1;
    s.legacy_sum += level;
    s.legacy_phase += 1.0;
    if (s.legacy_phase >= s.cycles_per_sample) {
        s.legacy_phase -= s.cycles_per_sample;
        const double mean = s.legacy_sum / s.legacy_count;
        s.legacy_sum = 0.0;
        s.legacy_count = 0;
        audio_output_emit(mean);
    }
}

// Adds the step from last_level to level at output position q.
void add_step(double q, double level) {
    AudioOutputStage& s = audio_output;
    const double i0 = std::floor(q);
    const double f = (q - i0) * 256.0;
    int k = int(f);
    double weight = f - k;
    if (k >= 256) {  // rounding put the step on the next sample's row
        k = 255;
        weight = 1.0;
    }
    const double* row = kernel[k];
    const double* next = kernel[k + 1];
    const double delta = level - s.last_level;
    const int64_t first = int64_t(i0) - audio_kernel_latency;
    for (int j = 0; j < audio_kernel_taps; ++j) {
        const int64_t n = first + j;
        if (n < 0) continue;
        s.deltas[uint64_t(n) & (audio_delta_slots - 1)] += ((next[j] - row[j]) * weight + row[j]) * delta;
    }
}

// Emits every output sample due by output position q.
void emit_band_limited_until(double q) {
    AudioOutputStage& s = audio_output;
    while (double(s.output_index + audio_kernel_latency) <= q) {
        double& slot = s.deltas[s.output_index & (audio_delta_slots - 1)];
        s.running_sum += slot;
        slot = 0.0;
        audio_output_emit(s.running_sum);
        s.output_index += 1;
    }
}

void push_band_limited(double level) {
    AudioOutputStage& s = audio_output;
    const double q = double(s.input_cycle) / s.cycles_per_sample;
    if (level != s.last_level) add_step(q, level);
    s.last_level = level;
    emit_band_limited_until(q);
    s.input_cycle += 1;
}

// After its first cycle a span adds no step, and a cycle's position never
// falls below an earlier one's, so emitting up to the last cycle's position
// emits what each cycle would have.
void push_span_band_limited(double level, uint32_t cycles) {
    AudioOutputStage& s = audio_output;
    push_band_limited(level);
    if (cycles == 1) return;
    s.input_cycle += cycles - 2;
    emit_band_limited_until(double(s.input_cycle) / s.cycles_per_sample);
    s.input_cycle += 1;
}

// The running sum and phase are added to a cycle at a time, as single
// pushes do, so the rounding stays the same.
void push_span_legacy(double level, uint32_t cycles) {
    AudioOutputStage& s = audio_output;
    double sum = s.legacy_sum;
    double phase = s.legacy_phase;
    uint32_t count = s.legacy_count;
    const double period = s.cycles_per_sample;
    for (uint32_t i = 0; i < cycles; ++i) {
        count += 1;
        sum += level;
        phase += 1.0;
        if (phase >= period) {
            phase -= period;
            const double mean = sum / count;
            sum = 0.0;
            count = 0;
            audio_output_emit(mean);
        }
    }
    s.legacy_sum = sum;
    s.legacy_phase = phase;
    s.legacy_count = count;
}

}  // namespace

// A 4-term Blackman-Harris window over 64 taps times a sinc in output-sample
// units; each phase row is normalised to unit sum, so a constant input comes
// out unchanged.
void audio_kernel_build() {
    if (kernel_built) return;
    const double pi = 3.141592653589793;
    const double two_pi = 6.283185307179586;
    const double three_pi = 9.42477796076938;
    for (int p = 0; p < audio_kernel_phases; ++p) {
        for (int j = 0; j < audio_kernel_taps; ++j) {
            const double t = (j - 32) - p / 256.0;
            double entry = 0.0;
            if (std::fabs(t) < 32.0) {
                const double w = ((0.48829 * std::cos(0.03125 * pi * t) + 0.35875) +
                                  0.14128 * std::cos(two_pi * t * 0.03125)) +
                                 0.01168 * std::cos(0.03125 * three_pi * t);
                const double s = std::fabs(t) < 1e-12 ? 1.0 : std::sin(pi * t) / (pi * t);
                entry = w * s;
            }
            kernel[p][j] = entry;
        }
        double sum = 0.0;
        for (int j = 0; j < audio_kernel_taps; ++j) sum += kernel[p][j];
        for (int j = 0; j < audio_kernel_taps; ++j) kernel[p][j] /= sum;
    }
    kernel_built = true;
}

const double* audio_kernel_row(int phase) { return kernel[phase]; }

void audio_synthesis_reset_legacy() {
    audio_output.legacy_phase = 0.0;
    audio_output.legacy_sum = 0.0;
    audio_output.legacy_count = 0;
}

void audio_synthesis_reset_band_limited() {
    AudioOutputStage& s = audio_output;
    s.input_cycle = 0;
    s.output_index = 0;
    s.last_level = 0.0;
    s.running_sum = 0.0;
    for (double& d : s.deltas) d = 0.0;
}

void audio_output_push(double level) {
    if (audio_output.stage == synthesis_band_limited) push_band_limited(level);
    else push_legacy(level);
}

void audio_output_push_span(double level, uint32_t cycles) {
    if (cycles == 0) return;
    if (audio_output.stage == synthesis_band_limited) push_span_band_limited(level, cycles);
    else push_span_legacy(level, cycles);
}
