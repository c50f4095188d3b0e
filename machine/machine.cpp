// The machine's region clock, its memories and picture as the runtime sees
// them, and the audio and console-kind pass-throughs.
#include "machine/machine.h"

#include "core/clock.h"
#include "records/cart.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

namespace {

constexpr int frame_width = 256;
constexpr int frame_height = 240;

// One shared buffer: each conversion overwrites the last, so a caller that needs to keep a picture
// must copy it.
uint32_t frame_rgb[frame_width * frame_height];

}  // namespace

int machine_region() { return clock_bus.region.pal; }
double machine_cpu_hz() { return region_cpu_hz(clock_bus.region.pal); }
// The length of one frame in seconds, about 50.007 frames a second for PAL and 60.099 otherwise.
// It follows the same flag as the CPU rate, so the two stay in step.
double machine_frame_seconds() { return clock_bus.region.pal ? 0.019997208826311463 : 0.016639267339780495; }

void machine_set_buttons(int port, uint8_t buttons) { apu_set_buttons(port, buttons); }
uint64_t machine_cycles() { return clock_bus.hw.cycles; }
// Points at the live memory, so writes through it change the running machine.
uint8_t* machine_cpu_ram() { return clock_bus.hw.ram; }

uint8_t* machine_ciram(size_t& size) {
    // Tells the caller how many bytes it may use: a four-screen cartridge has twice the usual
    // 2048.
    size = cart.header.four_screen ? 4096 : 2048;
    return ppu_ciram();
}

uint8_t* machine_palette_ram() { return ppu_palette_ram(); }
uint8_t* machine_oam() { return ppu_oam_ram(); }

const uint16_t* machine_frame_indices() { return ppu_pixel_buffer(); }

const uint32_t* machine_frame_rgb() {
    const uint16_t* pixels = ppu_pixel_buffer();
    const uint32_t* table = ppu_rgb_table();
    // The mask limits the index to 0..511 and drops higher bits of the pixel value.
    for (int i = 0; i < frame_width * frame_height; ++i) frame_rgb[i] = table[pixels[i] & 0x1FF];
    return frame_rgb;
}

bool machine_audio_enable(int sample_rate) {
    // A rate of zero or less switches the output off. The result repeats that choice and does not
    // report whether the APU accepted the rate.
    apu_output_enable(sample_rate > 0, sample_rate);
    return sample_rate > 0;
}

int machine_audio_read(int16_t* out, int max) { return apu_read_samples(out, max); }
void machine_set_audio_synthesis(int stage) { apu_select_output_stage(stage); }
int machine_audio_synthesis() { return apu_output_stage(); }
void machine_set_console_kind(int kind) { apu_set_console_kind(kind); }
int machine_console_kind() { return apu_console_kind(); }

const char* machine_console_kind_name(int kind) {
    // Any kind other than 1 or 2 is named "default", so the result is never null.
    switch (kind) {
    case 1: return "nes";
    case 2: return "famicom";
    default: return "default";
    }
}

const char* machine_runtime_name() { return "corvane"; }

