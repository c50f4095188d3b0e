/*
 * Runs one scenario from a fresh power-on, with translated code on or off, and gathers what a test
 * compares between two such runs. Run switches and counters are globals, so they are reset before
 * and after each run. The order is load, reset sequence, optional jump to the start address,
 * prepare, then the recorded run.
 */
#include "translated_harness.h"

#include <cstdio>
#include <cstdlib>

#include "cartridge/cart_loader.h"
#include "core/clock.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/cart.h"
#include "records/rom_patches.h"
#include "records/trace.h"

namespace {

bool scenario_done;
// The flag is needed because cpu_run_frame also returns at frame ends, so a return alone does not
// mean the scenario is over.
void end_run() {
    scenario_done = true;
    leave_native = 1;
}

std::vector<uint8_t> read_image() {
    std::vector<uint8_t> image;
    FILE* file = std::fopen(TEST_IMAGE, "rb");
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", TEST_IMAGE);
        std::abort();
    }
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) image.insert(image.end(), buffer, buffer + n);
    std::fclose(file);
    return image;
}

void reset_run_state() {
    native_enabled = 1;
    code_patched = 0;
    fetch_real_rom = 0;
    rom_patch_total = 0;
    bus_return_hook = nullptr;
    bus_ram_read_hook = nullptr;
    native_cycles = 0;
    pc_histogram_on = 0;
}

}  // namespace

void load_test_image() {
    // Read from disk once per process; later calls load the same bytes again.
    static const std::vector<uint8_t> image = read_image();
    char message[256];
    if (!cart_load_image(image.data(), image.size(), message, sizeof message)) {
        std::fprintf(stderr, "%s: %s\n", TEST_IMAGE, message);
        std::abort();
    }
    machine_power_on(0);
}

RunResult run_scenario(const Scenario& scenario, bool translated) {
    reset_run_state();
    load_test_image();
    cpu_reset_sequence();
    // With 0 the recording starts at the reset code; otherwise that code runs unrecorded up to
    // main_loop_address.
    if (scenario.start_pc) {
        native_enabled = 0;
        while (cpu.pc != main_loop_address) cpu_interp_step();
        cpu.pc = scenario.start_pc;
    }
    if (scenario.prepare) scenario.prepare();
    native_enabled = translated ? 1 : 0;

    RunResult result;
    {
        // Created after the setup, so cycle 0 of scheduled changes is the scenario's first.
        CycleRecorder recorder;
        for (const ScheduledChange& change : scenario.changes) recorder.at_cycle_end(change.cycle, change.action);
        trace_state.hash = 0;
        if (scenario.frames > 0) {
            for (int frame = 0; frame < scenario.frames; ++frame) cpu_run_frame();
        } else {
            recorder.at_cycle_end(scenario.cycles, end_run);
            scenario_done = false;
            while (!scenario_done) cpu_run_frame();
        }
        result.cycles = recorder.cycles();
        result.cycle_text = recorder.text();
        result.trace_hash = trace_state.hash;
    }
    result.cpu = cpu;
    result.ram.assign(clock_bus.hw.ram, clock_bus.hw.ram + sizeof clock_bus.hw.ram);
    // Copied before reset_run_state clears native_cycles and code_patched.
    result.native_cycles = native_cycles;
    result.code_patched = code_patched;
    reset_run_state();
    return result;
}
