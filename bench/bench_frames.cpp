// Whole-machine speed of the per-cycle path (bus, master clock, PPU, APU,
// board) with the interpreter alone, on real cartridges, and the per-frame
// hashes that prove an optimisation changed nothing.
//
//   bench_frames speed [frames] [runs]
//       Frames per second for each benchmark cartridge (falling, rhde and two
//       blargg cartridges): min / median / max over the runs.
//   bench_frames measure ROM [warmup] [frames]
//       Runs warmup frames, then frames frames inside bench_measured_frames.
//       For host instructions per frame run it under callgrind with
//       collection limited to that function:
//         valgrind --tool=callgrind --collect-atstart=no
//           --toggle-collect=bench_measured_frames bench_frames measure ROM 60 120
//       and divide the collected total by the frames (bench/instructions_per_frame
//       does exactly that for the benchmark cartridges).
//   bench_frames hashes [ROM frames alignment [pal]]
//       With the bus-cycle trace hash on, prints one line per frame: the
//       trace hash (every bus cycle), the machine state hash, the memory hash
//       (RAM, CIRAM, OAM, palette, CHR-RAM, work RAM and the picture), the
//       background mask and line records, and the PPU and bus counters of the
//       performance report. Without arguments it runs a built-in set of
//       cartridges, alignments and regions. Diff the output before and after.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_image.h"
#include "cartridge/cart_loader.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/cpu_poll_loops.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "machine/machine.h"
#include "records/trace.h"
#include "video_audio/ppu.h"

namespace {

std::string rom_path(const char* name) {
    if (name[0] == '/' || name[0] == '.') return name;
    return std::string(ICEBRAND_TESTROMS) + "/" + name;
}

// blargg's $6000 status needs work RAM that the iNES 1.0 headers of the
// NROM builds do not declare; the test runner gives them 8 KB the same way.
void give_work_ram(std::vector<uint8_t>& image) {
    const bool ines1 = image.size() > 16 && (image[7] & 0x0C) != 0x08;
    if (ines1 && image[8] == 0) image[8] = 1;
}

bool power_on(const char* name, unsigned alignment, bool pal) {
    std::vector<uint8_t> image = bench_read_image(rom_path(name));
    if (image.empty()) {
        std::fprintf(stderr, "%s: cannot read\n", name);
        return false;
    }
    give_work_ram(image);
    char message[256] = "";
    if (!cart_load_image(image.data(), image.size(), message, sizeof message)) {
        std::fprintf(stderr, "%s: %s\n", name, message);
        return false;
    }
    native_enabled = 0;  // the interpreter alone
    if (!machine_request_region(pal ? region_pal : region_ntsc)) {
        std::fprintf(stderr, "%s: region refused\n", name);
        return false;
    }
    machine_power_on(alignment);
    return true;
}

// A fixed button pattern from frame 120 on, so games leave their title.
void press_buttons(int frame) {
    const uint8_t buttons = frame < 120 ? 0 : (frame % 50 < 3 ? 0x10 : uint8_t((frame * 37 >> 4) & 0xCF));
    machine_set_buttons(0, buttons);
}

using Clock = std::chrono::steady_clock;

void run_frames(int first, int frames) {
    for (int f = first; f < first + frames; ++f) {
        press_buttons(f);
        cpu_run_frame();
    }
}

}  // namespace

// The measured frames only (warm-up frames go through run_frames directly).
// Kept out of line, never cloned and with a C name so that callgrind's
// --toggle-collect finds exactly this function.
extern "C" __attribute__((noinline, noclone)) void bench_measured_frames(int first, int frames) {
    run_frames(first, frames);
}

namespace {

struct BenchCart {
    const char* name;
    int warmup;  // frames before the measured ones
};
constexpr BenchCart bench_carts[] = {
    {"homebrew/falling/falling.nes", 60},
    {"homebrew/rhde/rhde.nes", 60},
    {"instr_test-v5/all_instrs.nes", 60},
    {"cpu_timing_test6/cpu_timing_test.nes", 60},
};

int run_speed(int frames, int runs) {
    std::printf("bench_frames: %d frames per run, %d runs, interpreter only, NTSC alignment 0\n", frames, runs);
    for (const BenchCart& c : bench_carts) {
        std::vector<double> fps;
        for (int run = 0; run < runs; ++run) {
            if (!power_on(c.name, 0, false)) return 1;
            run_frames(0, c.warmup);
            const auto start = Clock::now();
            bench_measured_frames(c.warmup, frames);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            fps.push_back(frames / seconds);
        }
        std::sort(fps.begin(), fps.end());
        std::printf("%-40s fps min %7.0f  median %7.0f  max %7.0f\n", c.name, fps.front(), fps[fps.size() / 2],
                    fps.back());
    }
    return 0;
}

// How often the lagging PPU was caught up in the measured frames, and why.
// The poll-loop turns counted before the measured frames.
struct PollTurns {
    uint64_t status, status_logged, ram, ram_logged;
};
PollTurns poll_turns() {
    return {cpu_status_poll_repeats, cpu_status_poll_logged_turns, cpu_ram_poll_repeats, cpu_ram_poll_logged_turns};
}

void print_ppu_lag(const PpuLag& before, const PollTurns& turns_before, int frames) {
    static const char* const reasons[ppu_lag_reason_count] = {"register", "board", "event",
                                                              "log_full", "observer", "stepped"};
    uint64_t payments = 0;
    std::printf("ppu lag payments per frame:");
    for (int r = 0; r < ppu_lag_reason_count; ++r) {
        const uint64_t paid = ppu_lag.paid[r] - before.paid[r];
        payments += paid;
        std::printf(" %s %.1f", reasons[r], double(paid) / frames);
    }
    const uint64_t halves = ppu_lag.owed_halves - before.owed_halves;
    std::printf("; total %.1f, %.1f half-dots each\n", double(payments) / frames,
                payments ? double(halves) / double(payments) : 0.0);
    std::printf("$2002 reads answered while lagging per frame: %.1f, %.1f run through (mispredicted %llu)\n",
                double(ppu_lag.answered_reads - before.answered_reads) / frames,
                double(ppu_lag.absorbed_reads - before.absorbed_reads) / frames,
                static_cast<unsigned long long>(ppu_lag.mispredicted_reads - before.mispredicted_reads));
    const PollTurns turns = poll_turns();
    std::printf("poll turns per frame: $2002 %.1f, %.1f of them logged in one step; RAM %.1f, %.1f logged in one step\n",
                double(turns.status - turns_before.status) / frames,
                double(turns.status_logged - turns_before.status_logged) / frames,
                double(turns.ram - turns_before.ram) / frames, double(turns.ram_logged - turns_before.ram_logged) / frames);
}

int run_measure(const char* name, int warmup, int frames) {
    if (!power_on(name, 0, false)) return 1;
    run_frames(0, warmup);
    const PpuLag lag_before = ppu_lag;
    const PollTurns turns_before = poll_turns();
    const auto start = Clock::now();
    bench_measured_frames(warmup, frames);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%s: %d frames measured after %d, %.0f fps\n", name, frames, warmup, frames / seconds);
    print_ppu_lag(lag_before, turns_before, frames);
    return 0;
}

uint64_t bytes_hash(const void* data, size_t size) {
    return trace_byte_sum(static_cast<const uint8_t*>(data), size);
}

void print_hashes(const char* name, unsigned alignment, bool pal, int frames) {
    if (!power_on(name, alignment, pal)) return;
    trace_set_file(nullptr);
    trace_enabled = 1;
    for (int f = 0; f < frames; ++f) {
        press_buttons(f);
        cpu_run_frame();
        std::printf("%s a%u%s f%d cyc=%" PRIu64 " trace=%016" PRIx64 " state=%016" PRIx64 " mem=%016" PRIx64
                    " mask=%016" PRIx64 " lines=%016" PRIx64 " ppuctr=%016" PRIx64 " hr=%016" PRIx64 "\n",
                    name, alignment, pal ? " pal" : "", f, machine_cycles(), trace_state.hash, machine_state_hash(),
                    machine_memory_hash(), bytes_hash(&ppu_bg_mask, sizeof ppu_bg_mask),
                    bytes_hash(ppu_lines, sizeof ppu_lines), bytes_hash(&ppu_counters, sizeof ppu_counters),
                    bytes_hash(&hr, sizeof hr));
    }
    trace_enabled = 0;
}

struct HashCase {
    const char* name;
    int frames;
    unsigned alignment;
    bool pal;
};
constexpr HashCase hash_cases[] = {
    {"homebrew/falling/falling.nes", 900, 0, false},
    {"homebrew/falling/falling.nes", 300, 1, false},
    {"homebrew/falling/falling.nes", 300, 2, false},
    {"homebrew/falling/falling.nes", 300, 3, false},
    {"homebrew/falling/falling.nes", 300, 2, true},
    {"homebrew/rhde/rhde.nes", 900, 0, false},
    {"homebrew/rhde/rhde.nes", 300, 1, false},
    {"homebrew/rhde/rhde.nes", 300, 2, false},
    {"homebrew/rhde/rhde.nes", 300, 3, false},
    {"AccuracyCoin/AccuracyCoin.nes", 600, 0, false},
    {"AccuracyCoin/AccuracyCoin.nes", 300, 2, false},
    {"instr_test-v5/all_instrs.nes", 300, 0, false},
    {"cpu_timing_test6/cpu_timing_test.nes", 300, 1, false},
    {"sprite_hit_tests_2005.10.05/09.timing_basics.nes", 200, 0, false},
    {"sprite_hit_tests_2005.10.05/11.edge_timing.nes", 200, 3, false},
    {"vbl_nmi_timing/5.nmi_suppression.nes", 200, 1, false},
    {"mmc3_irq_tests/4.Scanline_timing.nes", 200, 2, false},
    {"ppu_open_bus/ppu_open_bus.nes", 200, 0, false},
    {"oam_read/oam_read.nes", 200, 0, false},
    {"scanline/scanline.nes", 200, 0, false},
    {"full_palette/full_palette.nes", 200, 0, false},
    {"blargg_ppu_tests_2005.09.15b/vram_access.nes", 120, 0, false},
    {"nmi_sync/demo_pal.nes", 200, 0, true},
    {"nmi_sync/demo_ntsc.nes", 200, 3, false},
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "speed";
    if (mode == "speed") return run_speed(argc > 2 ? std::atoi(argv[2]) : 600, argc > 3 ? std::atoi(argv[3]) : 5);
    if (mode == "measure" && argc > 2)
        return run_measure(argv[2], argc > 3 ? std::atoi(argv[3]) : 60, argc > 4 ? std::atoi(argv[4]) : 120);
    if (mode == "hashes") {
        if (argc > 4) {
            print_hashes(argv[2], unsigned(std::atoi(argv[4])) & 3, argc > 5 && std::strcmp(argv[5], "pal") == 0,
                         std::atoi(argv[3]));
        } else {
            for (const HashCase& c : hash_cases) print_hashes(c.name, c.alignment, c.pal, c.frames);
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: bench_frames speed [frames] [runs]\n"
                 "       bench_frames measure ROM [warmup] [frames]\n"
                 "       bench_frames hashes [ROM frames alignment [pal]]\n");
    return 2;
}
