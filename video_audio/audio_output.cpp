// The output stage's configuration, its analogue filter chain and its
// sample ring.
#include "video_audio/audio_output.h"

#include <cmath>

#include "records/board_ports.h"
#include "records/clock_bus_state.h"
#include "video_audio/apu.h"

AudioOutputStage audio_output;

namespace {

int requested_kind = console_default;
int requested_stage = synthesis_legacy;

int effective_kind(int kind) {
    if (kind != console_default) return kind;
    return board_default_famicom() ? console_famicom : console_nes;
}

double rc_of(double hz) { return 1.0 / (2.0 * 3.14159265358979 * hz); }

void set_filter_coefficients(int sample_rate) {
    const double dt = 1.0 / sample_rate;
    audio_output.a90 = rc_of(90) / (rc_of(90) + dt);
    audio_output.a440 = rc_of(440) / (rc_of(440) + dt);
    audio_output.b14k = dt / (rc_of(14000) + dt);
    audio_output.a37 = rc_of(37) / (rc_of(37) + dt);
}

}  // namespace

// Steps owed so far belong to the stage as it was: they are paid before it
// changes and before samples leave it.
void apu_output_enable(bool enable, int sample_rate) {
    apu_sync();
    AudioOutputStage& s = audio_output;
    apu_mix.levels_dirty = 1;
    apu_mark_pending();  // quiet APU steps are for output off only
    s.enabled = enable && sample_rate > 0;
    if (!s.enabled) return;
    s.cycles_per_sample = region_cpu_hz(clock_bus.region.pal) / sample_rate;
    audio_synthesis_reset_legacy();
    s.stage = requested_stage;
    if (s.stage == synthesis_band_limited) {
        audio_kernel_build();
        audio_synthesis_reset_band_limited();
    }
    s.console_kind = effective_kind(requested_kind);
    audio_mixer_build_tables();
    set_filter_coefficients(sample_rate);
}

int apu_read_samples(int16_t* destination, int max) {
    AudioOutputStage& s = audio_output;
    if (!destination) return 0;
    apu_sync();
    int count = 0;
    uint32_t read = s.ring_read & (audio_ring_size - 1);
    while (count < max && read != s.ring_write) {
        destination[count++] = s.ring[read];
        read = (read + 1) & (audio_ring_size - 1);
    }
    s.ring_read = read;
    return count;
}

void apu_select_output_stage(int stage) {
    requested_stage = stage == synthesis_band_limited ? synthesis_band_limited : synthesis_legacy;
}

int apu_output_stage() { return audio_output.enabled ? audio_output.stage : requested_stage; }

void apu_set_console_kind(int kind) {
    apu_sync();
    requested_kind = kind;
    if (audio_output.enabled) audio_output.console_kind = effective_kind(kind);
}

int apu_console_kind() { return effective_kind(requested_kind); }

// Both chains always run, so switching the console kind switches the sound
// without a transient: the NES's 90 Hz and 440 Hz high-passes and 14 kHz
// low-pass, or the Famicom's single 37 Hz high-pass.
void audio_output_emit(double x) {
    AudioOutputStage& s = audio_output;
    AudioFilterState& f = s.filter;
    f.h90_out = s.a90 * (f.h90_out + x - f.h90_in);
    f.h90_in = x;
    f.h440_out = s.a440 * (f.h440_out + f.h90_out - f.h440_in);
    f.h440_in = f.h90_out;
    f.lp14k_out = f.lp14k_out + (f.h440_out - f.lp14k_out) * s.b14k;
    f.h37_out = s.a37 * (f.h37_out + x - f.h37_in);
    f.h37_in = x;
    const double y = s.console_kind == console_famicom ? f.h37_out : f.lp14k_out;

    const double scaled = y * 30000.0;
    int16_t sample;
    if (scaled > 32767.0) sample = 32767;
    else sample = int16_t(std::trunc(std::fmax(scaled, -32768.0)));

    // A full ring drops its oldest sample.
    const uint32_t next = (s.ring_write + 1) & (audio_ring_size - 1);
    if (next == s.ring_read) s.ring_read = (s.ring_write + 2) & (audio_ring_size - 1);
    s.ring[s.ring_write] = sample;
    s.ring_write = next;
}
