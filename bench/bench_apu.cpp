// APU speed: CPU cycles per second (and NTSC frames per second) of the APU
// step alone and of whole bus cycles, with audio output off, legacy and
// band-limited, for a silent APU and for all five channels playing; then
// whole-machine frames per second of a homebrew game with music.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_image.h"
#include "cartridge/cart_loader.h"
#include "core/frame_runner.h"

#include "core/clock.h"
#include "core/cpu.h"
#include "machine/machine.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

// About 29780.5 CPU cycles. It turns a measured rate into frames: 178,977,267 cycles/s, a hundred
// times real time, prints as about 6010 fps.
constexpr double cycles_per_frame = 1789772.6666666667 / 60.0988;
constexpr uint64_t cycles_per_run = 60 * 29781;  // one emulated second

// The first $4015 write must precede the rest, because a channel's length counter loads only while
// the channel is enabled. The values then keep the channels sounding for the whole run: the length
// counters are halted, volumes are constant, and bit 6 of $4010 makes the sample loop. Pulse 1
// gets timer 0x0FD, so 1789773 / (16 * 254) is about 440 Hz.
void play_everything() {
    const uint8_t writes[][2] = {
        {0x15, 0x1F}, {0x00, 0xBF}, {0x02, 0xFD}, {0x03, 0x08}, {0x04, 0x7A}, {0x06, 0x50}, {0x07, 0x09},
        {0x08, 0xFF}, {0x0A, 0x90}, {0x0B, 0x09}, {0x0C, 0x3C}, {0x0E, 0x06}, {0x0F, 0x08}, {0x10, 0x4E},
        {0x13, 0x20}, {0x15, 0x1F},
    };
    for (const auto& w : writes) apu_write_register(uint16_t(0x4000 + w[0]), w[1]);
}

struct Scenario {
    const char* name;
    bool audio;
    int stage;
    bool busy;
};

// Scratch space as large as the ring, so one read has room for everything queued. The samples are
// discarded.
int16_t drain_buffer[audio_ring_size];

template <typename Step>
double cycles_per_second(const Scenario& s, Step step) {
    // A fresh power-on comes first, so nothing an earlier scenario left playing reaches this one.
    // The register writes have to follow it.
    machine_power_on(0);
    apu_select_output_stage(s.stage);
    apu_output_enable(s.audio, 48000);
    if (s.busy) play_everything();
    const auto start = std::chrono::steady_clock::now();
    // Draining after each block keeps samples from piling up in the ring: at 48000 Hz, 10000
    // cycles make about 268. The read is timed in every scenario, including those with audio off.
    for (uint64_t done = 0; done < cycles_per_run; done += 10000) {
        for (int i = 0; i < 10000; ++i) step();
        apu_read_samples(drain_buffer, int(audio_ring_size));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    apu_output_enable(false, 0);
    return double(cycles_per_run) / seconds;
}

// With no CPU running, nothing else answers the sample channel's request for a byte, so this step
// performs the fetch itself.
void apu_only() {
    apu_clock_cycle();
    if (apu.dmc_dma) apu_dmc_fetch();
}

// Address $0000 is internal RAM, so the read has no register side effects and needs no cartridge.
// No instruction is executed.
void bus_cycle() { cpu_read_cycle(0x0000); }

// The title music of "Falling" (MIT licence), 600 frames per stage.
void game_frames_per_second() {
    const std::vector<uint8_t> image = bench_read_image(ICEBRAND_TESTROMS "/homebrew/falling/falling.nes");
    if (image.empty() || !cart_load_image(image.data(), image.size())) {
        std::printf("homebrew/falling/falling.nes not found: no game figures\n");
        return;
    }
    std::printf("\n%-28s %12s\n", "falling.nes, 600 frames", "frames/s");
    const Scenario stages[] = {{"audio off", false, synthesis_legacy, false},
                               {"legacy", true, synthesis_legacy, false},
                               {"band-limited", true, synthesis_band_limited, false}};
    for (const Scenario& s : stages) {
        // Restarting from power-on makes all three stages play the same 600 frames.
        machine_power_on(0);
        apu_select_output_stage(s.stage);
        apu_output_enable(s.audio, 48000);
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 600; ++frame) {
            cpu_run_frame();
            // One frame yields about 799 samples at 48000 Hz.
            apu_read_samples(drain_buffer, int(audio_ring_size));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        apu_output_enable(false, 0);
        std::printf("%-28s %12.0f\n", s.name, 600.0 / seconds);
    }
}

}  // namespace

int main() {
    const Scenario scenarios[] = {
        {"silent, audio off", false, synthesis_legacy, false},
        {"silent, legacy", true, synthesis_legacy, false},
        {"silent, band-limited", true, synthesis_band_limited, false},
        {"all channels, audio off", false, synthesis_legacy, true},
        {"all channels, legacy", true, synthesis_legacy, true},
        {"all channels, band-limited", true, synthesis_band_limited, true},
    };
    std::printf("%-28s %16s %12s %16s %12s\n", "scenario", "APU cycles/s", "APU fps", "bus cycles/s", "bus fps");
    for (const Scenario& s : scenarios) {
        const double apu_rate = cycles_per_second(s, apu_only);
        const double bus_rate = cycles_per_second(s, bus_cycle);
        std::printf("%-28s %16.0f %12.0f %16.0f %12.0f\n", s.name, apu_rate, apu_rate / cycles_per_frame, bus_rate,
                    bus_rate / cycles_per_frame);
    }
    // Comes last because it loads a cartridge, which the scenarios above run without.
    game_frames_per_second();
    return 0;
}
