// Host time the game module adds to each frame at its default settings: the
// frame end plus the layered picture the window draws, next to the
// emulation of the frame itself (interpreter only), on a homebrew cartridge
// (its RAM means nothing to the module, but the picture work is the same).
//
//   bench_game_module [ROM] [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_image.h"
#include "cartridge/cart_loader.h"
#include "machine/machine.h"
#include "core/frame_runner.h"
#include "game/vek_frame_end.h"
#include "game/vek_hooks.h"
#include "game/vek_layers.h"
#include "game/vek_lifecycle.h"
#include "game/vek_machine.h"
#include "runtime/present.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void print_row(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-34s us/frame  median %8.1f  p90 %8.1f  max %8.1f\n", what, times[times.size() / 2],
                times[times.size() * 9 / 10], times.back());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string rom = argc > 1 ? argv[1] : std::string(ICEBRAND_TESTROMS) + "/homebrew/falling/falling.nes";
    const int frames = argc > 2 ? std::max(10, std::atoi(argv[2])) : 1200;
    std::vector<uint8_t> image = bench_read_image(rom);
    char message[256] = "";
    if (image.empty() || !cart_load_image(image.data(), image.size(), message, sizeof message)) {
        std::fprintf(stderr, "%s: cannot load %s\n", rom.c_str(), message);
        return 1;
    }
    native_enabled = 0;
    machine_power_on(0);
    vek_use_machine(vek_runtime_machine());
    vek_on_start(0);

    std::vector<double> emulation, frame_end, layers;
    PictureLayer stack[64];
    for (int f = 0; f < frames; ++f) {
        machine_set_buttons(0, f < 120 ? 0 : uint8_t((f * 37 >> 4) & 0xCF));
        const auto t0 = Clock::now();
        cpu_run_frame();
        present_invalidate();
        const auto t1 = Clock::now();
        vek_frame_end(0);
        const auto t2 = Clock::now();
        int32_t width = 0, height = 0;
        vek_get_layers(0, stack, 64, &width, &height);
        const auto t3 = Clock::now();
        if (f < 60) continue;  // warm-up
        emulation.push_back(micros(t1 - t0));
        frame_end.push_back(micros(t2 - t1));
        layers.push_back(micros(t3 - t2));
    }
    std::vector<double> module(frame_end.size());
    for (size_t i = 0; i < module.size(); ++i) module[i] = frame_end[i] + layers[i];
    std::printf("bench_game_module: %s, %d frames (60 warm-up), default settings\n", rom.c_str(), frames);
    print_row("emulation of one frame", emulation);
    print_row("vek_frame_end", frame_end);
    print_row("get_layers", layers);
    print_row("vek_frame_end + get_layers", module);
    return 0;
}
