// Runs one of the test images twice, once through its translated code and
// once on the interpreter alone, and records every bus cycle of both runs.
// The image's translated units are linked into the test executable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "../unit/test_machine.h"

// Something a scenario does to the machine at the end of a bus cycle.
struct ScheduledChange {
    size_t cycle;  // index of the recorded cycle, from the scenario's start
    CycleRecorder::Action action;
};

struct Scenario {
    uint16_t start_pc = 0;        // 0: from the reset code
    size_t cycles = 0;            // the run ends at the first instruction boundary after this cycle
                                  // (frames end on the way, as the PPU says)
    int frames = 0;               // instead of cycles: run this many whole frames
    std::vector<ScheduledChange> changes;
    void (*prepare)() = nullptr;  // after the image is loaded and set up, before the run
};

struct RunResult {
    std::vector<RecordedCycle> cycles;
    std::string cycle_text;
    uint64_t trace_hash = 0;
    CpuRegisters cpu{};
    std::vector<uint8_t> ram;
    uint64_t native_cycles = 0;  // cycles run by translated code
    uint8_t code_patched = 0;
};

// The reset code runs on the interpreter up to this address (the scenarios
// rely on the zero page it sets up), then the scenario starts.
constexpr uint16_t main_loop_address = 0x8008;

RunResult run_scenario(const Scenario& scenario, bool translated);

// Loads the test image through the cartridge loader and powers on.
void load_test_image();
