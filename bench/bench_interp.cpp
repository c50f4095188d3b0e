// Interpreter speed: instructions and emulated CPU cycles per second on a
// tight 6502 loop (indexed loads and stores, arithmetic, a branch, a
// read-modify-write, JSR/RTS and an indirect load) in a flat NROM machine.
// Every cycle still runs the master clock and whatever units are linked in.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/cart.h"

namespace {

// clang-format off
const uint8_t loop_code[] = {
    0xA2, 0x00,        // $8000 LDX #$00
    0xBD, 0x00, 0x02,  // $8002 LDA $0200,X
    0x18,              // $8005 CLC
    0x69, 0x01,        // $8006 ADC #$01
    0x9D, 0x00, 0x02,  // $8008 STA $0200,X
    0xE8,              // $800B INX
    0xD0, 0xF4,        // $800C BNE $8002
    0xE6, 0x10,        // $800E INC $10
    0x20, 0x20, 0x80,  // $8010 JSR $8020
    0x4C, 0x00, 0x80,  // $8013 JMP $8000
};
const uint8_t subroutine_code[] = {
    0xB1, 0x10,        // $8020 LDA ($10),Y
    0x60,              // $8022 RTS
};
// clang-format on

constexpr double ntsc_cycles_per_frame = 29780.5;

std::vector<uint8_t> prg(0x8000, 0xEA);

void load_machine() {
    for (size_t i = 0; i < sizeof loop_code; ++i) prg[i] = loop_code[i];
    for (size_t i = 0; i < sizeof subroutine_code; ++i) prg[0x20 + i] = subroutine_code[i];
    prg[0x7FFC] = 0x00;  // reset vector $8000
    prg[0x7FFD] = 0x80;
    cart = {};
    cart.prg_rom = prg.data();
    cart.prg_rom_size = 0x8000;
    cart.prg_pages_4k = 8;
    cart.header.prg_rom_size = 0x8000;
    machine_power_on(0);
    cpu_reset_sequence();
}

struct Run {
    double seconds;
    uint64_t cycles;
};

template <typename Step>
Run time_instructions(long instructions, Step step) {
    const uint64_t first_cycle = clock_bus.hw.cycles;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < instructions; ++i) step();
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), clock_bus.hw.cycles - first_cycle};
}

template <typename Step>
void report(const char* label, long instructions, Step step) {
    Run best{1e30, 0};
    for (int round = 0; round < 3; ++round) {
        load_machine();
        const Run run = time_instructions(instructions, step);
        if (run.seconds < best.seconds) best = run;
    }
    const double instructions_per_second = instructions / best.seconds;
    const double cycles_per_second = best.cycles / best.seconds;
    std::printf("%-20s %7.2f M instructions/s  %7.2f M CPU cycles/s  %6.2f cycles/instruction  "
                "%7.0f NTSC frames/s\n",
                label, instructions_per_second / 1e6, cycles_per_second / 1e6, double(best.cycles) / instructions,
                cycles_per_second / ntsc_cycles_per_frame);
}

}  // namespace

int main(int argc, char** argv) {
    const long instructions = argc > 1 ? std::atol(argv[1]) : 20'000'000;
    native_enabled = 0;  // the interpreter alone
    std::printf("bench_interp: %ld instructions per run, best of 3\n", instructions);
    report("cpu_interpret_one", instructions, [] { cpu_interpret_one(); });
    report("cpu_interp_step", instructions, [] { cpu_interp_step(); });
    return 0;
}
