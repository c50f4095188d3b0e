// One fuzz input: offer it to the save-state loader. A refused image must
// leave the machine exactly as it was; an accepted one must run a frame.
// Either way the machine goes back to the same baseline for the next input.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cartridge/cart_loader.h"
#include "core/frame_runner.h"
#include "fuzz_state.h"
#include "machine/machine.h"
#include "records/evring.h"
#include "records/trace.h"
#include "runtime/cyc_state.h"

unsigned long long fuzz_state_loaded;  // inputs the loader accepted

namespace {

std::vector<uint8_t> baseline;  // the image every input starts from
uint64_t baseline_state_hash;
uint64_t baseline_memory_hash;

void set_up() {
    FILE* file = std::fopen(FUZZ_STATE_PROGRAM, "rb");
    if (!file) {
        std::fprintf(stderr, "fuzz_state: cannot read %s\n", FUZZ_STATE_PROGRAM);
        std::exit(2);
    }
    std::vector<uint8_t> program;
    for (int c; (c = std::fgetc(file)) != EOF;) program.push_back(uint8_t(c));
    std::fclose(file);
    if (!cart_load_image(program.data(), program.size())) std::exit(2);
    machine_power_on(0);
    for (int i = 0; i < 3; ++i) cpu_run_frame();
    baseline = fuzz_state_image();
    baseline_state_hash = machine_state_hash();
    baseline_memory_hash = machine_memory_hash();
}

void back_to_baseline() {
    char error[128];
    if (!state_load_memory(baseline.data(), baseline.size(), error, sizeof error)) {
        std::fprintf(stderr, "fuzz_state: the baseline image no longer loads: %s\n", error);
        std::abort();
    }
}

// A loaded image must let its frame end: a state that keeps the machine in
// one frame for good fails the input instead of stalling the run.
void frame_took_too_long(int) {
    static const char message[] = "fuzz_state: an accepted image never finished its frame\n";
    [[maybe_unused]] const ssize_t written = write(2, message, sizeof message - 1);
    std::abort();
}

constexpr unsigned frame_time_limit_seconds = 20;

}  // namespace

std::vector<uint8_t> fuzz_state_image() {
    uint8_t* data = nullptr;
    size_t size = 0;
    char error[128];
    if (!state_save_memory(&data, &size, error, sizeof error)) {
        std::fprintf(stderr, "fuzz_state: cannot save: %s\n", error);
        std::abort();
    }
    std::vector<uint8_t> image(data, data + size);
    std::free(data);
    return image;
}

const std::vector<uint8_t>& fuzz_state_baseline() {
    if (baseline.empty()) set_up();
    return baseline;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (baseline.empty()) set_up();
    char error[160];
    if (!state_load_memory(data, size, error, sizeof error)) {
        if (machine_state_hash() != baseline_state_hash || machine_memory_hash() != baseline_memory_hash) {
            std::fprintf(stderr, "fuzz_state: a refused image (%s) changed the machine\n", error);
            std::abort();
        }
        return 0;
    }
    fuzz_state_loaded += 1;
    std::signal(SIGALRM, frame_took_too_long);
    alarm(frame_time_limit_seconds);
    cpu_run_frame();
    alarm(0);
    back_to_baseline();
    return 0;
}
