/*
 * Moves sound from the machine to the SDL queue: each frame it reads blocks until none are left,
 * then filters, scales, stretches and queues them. Opening comes first, because it tells the
 * machine the sample rate and stores the device in window_state. A missing device does not stop
 * the reading, so samples do not pile up in the machine. The stretcher's position lives in a
 * file-wide state, which lets one block continue smoothly from the last.
 */
#include "window/window_audio.h"

#include <SDL.h>
#include <cmath>

#include "machine/machine.h"
#include "runtime/diagnostics_log.h"
#include "runtime/game_adapter.h"
#include "window/window_state.h"

namespace {

constexpr int block_samples = 4096;
AudioStretch stretch = {};

}  // namespace

int audio_stretch_block(AudioStretch& state, double ratio, const int16_t* in, int count, int16_t* out, int capacity) {
    if (count <= 0) return 0;
    // Positions count input samples, and -1 is the last sample of the previous block. With ratio
    // 2, last 0, carry 0 and input 100, 200, the positions -1, -0.5, 0 and 0.5 give 0, 50, 100 and
    // 150; the 200 is kept as last and opens the next block.
    double position = state.carry - 1.0;
    const double step = 1.0 / ratio;
    int written = 0;
    // Stopping short of count - 1 keeps in[index + 1] inside the block.
    while (position < double(count - 1) && written < capacity) {
        const double floor_position = std::floor(position);
        const int index = int(floor_position);
        const double a = index < 0 ? state.last : in[index];
        const double b = in[index + 1];
        out[written++] = int16_t(std::lrint(a + (b - a) * (position - floor_position)));
        position += step;
    }
    const double carry = position - double(count - 1);
    // When the capacity ended the loop early, the carry would be negative; it restarts at 0 and
    // the unread rest of the block is passed over.
    state.carry = carry >= 0 && carry < 1 ? carry : 0;
    state.last = in[count - 1];
    return written;
}

void window_audio_open() {
    WindowState& ws = window_state;
    SDL_AudioSpec wanted, obtained;
    SDL_zero(wanted);
    wanted.freq = int(vek_audio_rate(48000));
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = 1024;
    // The final 0 allows SDL no format changes, so it converts for the hardware itself and the
    // queue takes 16-bit mono, as the byte counts below assume.
    ws.audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (ws.audio_device) {
        ws.audio_rate = obtained.freq;
        // SDL opens devices paused; playback starts only once the machine has accepted the rate.
        if (machine_audio_enable(ws.audio_rate)) SDL_PauseAudioDevice(ws.audio_device, 0);
    } else {
        ws.audio_rate = 0;
        diag_warn("SDL audio: %s (continuing without sound)\n", SDL_GetError());
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    diag_log("audio device=%u driver=%s rate=%d game_controllers=%d", unsigned(ws.audio_device), driver ? driver : "none",
             ws.audio_rate, SDL_NumJoysticks());
}

void window_audio_close() {
    if (window_state.audio_device) SDL_CloseAudioDevice(window_state.audio_device);
    window_state.audio_device = 0;
}

void window_audio_clear() {
    if (window_state.audio_device) SDL_ClearQueuedAudio(window_state.audio_device);
}

void window_audio_frame(bool mute, double pacing_ratio, uint64_t& produced, uint64_t& queued) {
    const WindowState& ws = window_state;
    int16_t block[block_samples];
    // Holds a full 4096-sample block stretched by a ratio of up to about 1.015.
    int16_t stretched[audio_stretch_capacity];
    int count;
    while ((count = machine_audio_read(block, block_samples)) > 0) {
        vek_filter_audio(block, count);
        produced += uint64_t(count);
        // At 48000 Hz this is 9600 bytes. It is tested before a block is added, so the queue can
        // pass it by one block.
        const Uint32 limit = Uint32(ws.audio_rate / 10) * 2;  // 100 ms of 16-bit mono
        if (!ws.audio_device || mute || !ws.settings.audio_enabled || SDL_GetQueuedAudioSize(ws.audio_device) >= limit)
            continue;
        const int volume = ws.settings.volume;
        if (volume < 100)
            for (int i = 0; i < count; ++i) block[i] = int16_t(block[i] * volume / 100);
        const int16_t* samples = block;
        if (pacing_ratio != 1.0) {
            count = audio_stretch_block(stretch, pacing_ratio, block, count, stretched, audio_stretch_capacity);
            samples = stretched;
        }
        if (SDL_QueueAudio(ws.audio_device, samples, Uint32(count) * 2) == 0) queued += uint64_t(count);
    }
}
