// CPU-side cost of translated code against the interpreter on
// tests/asm/native_paths.s, run in budget-only mode: bus cycles are counted
// but the clock does not run, so the figures show what translation removes
// (decoding and operand fetch logic) apart from the PPU, APU and board work
// every cycle pays in a real run. A benchmark: prints figures, never a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "translated_harness.h"

namespace {

struct Figures {
    double seconds;
    uint64_t instructions;
    uint64_t cycles;
};

Figures run(bool translated, uint64_t cycles) {
    Scenario setup;
    setup.start_pc = main_loop_address;
    setup.cycles = 1;
    run_scenario(setup, false);  // loads the image and runs the reset code
    native_enabled = translated;
    bus_budget_only = 1;
    bus_budget_limit = cycles;
    bus_budget_count = 0;
    const uint64_t instructions_before = hr.fetch_count;
    const auto start = std::chrono::steady_clock::now();
    cpu_run_frame();
    const auto end = std::chrono::steady_clock::now();
    bus_budget_only = 0;
    return {std::chrono::duration<double>(end - start).count(), hr.fetch_count - instructions_before,
            bus_budget_count};
}

}  // namespace

// native_bench [interpreted|translated] [cycles]: one mode only (for perf
// stat), or both by default.
int main(int argc, char** argv) {
    const uint64_t cycles = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200'000'000;
    for (bool translated : {false, true}) {
        if (argc > 1 && (argv[1][0] == 't') != translated) continue;
        Figures best{1e30, 0, 0};
        for (int round = 0; round < 3; ++round) {
            const Figures f = run(translated, cycles);
            if (f.seconds < best.seconds) best = f;
        }
        std::printf("%-12s %8.2f M instructions/s  %8.2f M cycles/s\n", translated ? "translated" : "interpreted",
                    best.instructions / best.seconds / 1e6, best.cycles / best.seconds / 1e6);
    }
    return 0;
}
