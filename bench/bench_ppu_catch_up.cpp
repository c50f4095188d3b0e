// The picture unit's catch-up against stepping every half-dot: from the
// state a cartridge reaches after its warm-up (and from the same state with
// rendering switched off), the PPU alone runs frames' worth of half-dots,
// one frame per call, through ppu_run_half_dots and through the two half-dot
// steps. Prints nanoseconds per frame for both and checks both left the same
// picture and record.
//   bench_ppu_catch_up [frames] [ROM...]   (ROMs relative to the shared test cartridges)
// For host instructions per frame, run it under callgrind with collection
// limited to one of the two measured functions:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect=bench_catch_up_engine ...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cartridge/cart_loader.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/trace.h"
#include "runtime/cyc_state.h"
#include "video_audio/ppu.h"

namespace {

// A frame's worth of half-dots, rounded to whole dots.
constexpr uint32_t frame_halves = 2 * 341 * 262;

}  // namespace

// Out of line with C names so that callgrind's --toggle-collect finds them.
extern "C" __attribute__((noinline, noclone)) void bench_catch_up_engine(int frames) {
    for (int f = 0; f < frames; ++f) ppu_run_half_dots(frame_halves, true);
}

extern "C" __attribute__((noinline, noclone)) void bench_catch_up_stepped(int frames) {
    for (int f = 0; f < frames; ++f) {
        for (uint32_t i = 0; i < frame_halves / 2; ++i) {
            ppu_first_half_dot();
            ppu_second_half_dot();
        }
    }
}

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

std::vector<uint8_t> save_machine() {
    uint8_t* data = nullptr;
    size_t size = 0;
    char error[128] = "";
    if (!state_save_memory(&data, &size, error, sizeof error)) return {};
    std::vector<uint8_t> image(data, data + size);
    std::free(data);
    return image;
}

struct Measured {
    double ns_per_frame;
    uint64_t result_hash;
};

Measured measure(const std::vector<uint8_t>& start, bool engine, int frames) {
    char error[128] = "";
    if (!state_load_memory(start.data(), start.size(), error, sizeof error)) {
        std::fprintf(stderr, "state load failed: %s\n", error);
        std::exit(1);
    }
    const auto begin = Clock::now();
    if (engine) bench_catch_up_engine(frames);
    else bench_catch_up_stepped(frames);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const uint64_t hash = trace_byte_sum(reinterpret_cast<const uint8_t*>(ppu_pixel_buffer()),
                                         sizeof(PpuPixelBuffer)) ^
                          ppu_state_hash(0);
    return {seconds * 1e9 / frames, hash};
}

bool report(const char* name, const std::vector<uint8_t>& start, int frames) {
    const Measured engine = measure(start, true, frames);
    const Measured stepped = measure(start, false, frames);
    std::printf("%-44s engine %8.0f us/frame  stepped %8.0f us/frame  ratio %.2f  %s\n", name,
                engine.ns_per_frame / 1e3, stepped.ns_per_frame / 1e3, stepped.ns_per_frame / engine.ns_per_frame,
                engine.result_hash == stepped.result_hash ? "same result" : "RESULTS DIFFER");
    return engine.result_hash == stepped.result_hash;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 60;
    std::vector<std::string> carts;
    for (int i = 2; i < argc; ++i) carts.emplace_back(argv[i]);
    if (carts.empty()) carts = {"homebrew/falling/falling.nes", "homebrew/rhde/rhde.nes",
                                "mmc3_irq_tests/4.Scanline_timing.nes"};
    native_enabled = 0;
    bool same = true;
    for (const std::string& cart : carts) {
        const std::vector<uint8_t> rom = read_file(std::string(ICEBRAND_TESTROMS) + "/" + cart);
        if (rom.empty() || !cart_load_image(rom.data(), rom.size())) {
            std::printf("%-44s not found\n", cart.c_str());
            continue;
        }
        machine_power_on(0);
        for (int f = 0; f < 60; ++f) cpu_run_frame();
        const std::vector<uint8_t> start = save_machine();
        same = report(cart.c_str(), start, frames) && same;
        ppu_write_register(0x2001, 0x00);
        const std::vector<uint8_t> blank = save_machine();
        same = report((cart + ", rendering off").c_str(), blank, frames) && same;
    }
    return same ? 0 : 1;
}
