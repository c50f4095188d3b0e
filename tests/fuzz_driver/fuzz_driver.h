// The driver shared by the fuzz targets when no libFuzzer is linked: it
// parses the command line (--seconds, --iterations, --seed, files), runs each
// named file once (to replay an input), or else feeds the target with the
// inputs a generator makes from a fixed-seed generator until the time or
// iteration budget is spent. Under the sanitizers a failing input is written
// to the driver's crash file.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

struct FuzzDriver {
    const char* name;            // prefix of the driver's messages, e.g. "fuzz_cart"
    const char* crash_file;      // where a failing input is written
    unsigned clock_mask;         // the clock is read when (inputs & clock_mask) == 0
    const unsigned long long* loaded;  // the target's count of inputs it accepted
    // Runs once before the generated inputs, not when replaying files.
    std::function<void()> prepare;
    std::function<std::vector<uint8_t>(std::mt19937&)> next_input;
};

// Runs the target on an exact-size copy of input, so that a read one byte
// too far is caught.
void fuzz_run(const std::vector<uint8_t>& input);

int fuzz_driver_main(int argc, char** argv, const FuzzDriver& driver);
