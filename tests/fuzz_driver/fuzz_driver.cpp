#include "fuzz_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define FUZZ_DEATH_CALLBACK 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> current_input;
const FuzzDriver* current_driver;

#ifdef FUZZ_DEATH_CALLBACK
void save_current_input() {
    if (FILE* file = std::fopen(current_driver->crash_file, "wb")) {
        std::fwrite(current_input.data(), 1, current_input.size(), file);
        std::fclose(file);
        std::fprintf(stderr, "%s: failing input written to %s\n", current_driver->name, current_driver->crash_file);
    }
}
#endif

bool read_file(const std::string& name, std::vector<uint8_t>& input) {
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    for (int ch; (ch = std::fgetc(file)) != EOF;) input.push_back(uint8_t(ch));
    std::fclose(file);
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void fuzz_run(const std::vector<uint8_t>& input) {
    current_input = input;
    std::vector<uint8_t> exact(input);
    exact.shrink_to_fit();
    LLVMFuzzerTestOneInput(exact.data(), exact.size());
}

int fuzz_driver_main(int argc, char** argv, const FuzzDriver& driver) {
    double seconds = 3;
    unsigned long long max_iterations = ~0ull;
    unsigned seed = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (arg == "--iterations" && i + 1 < argc) max_iterations = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--seed" && i + 1 < argc) seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else files.push_back(arg);
    }
    current_driver = &driver;
#ifdef FUZZ_DEATH_CALLBACK
    __sanitizer_set_death_callback(save_current_input);
#endif
    if (!files.empty()) {
        for (const std::string& name : files) {
            std::vector<uint8_t> input;
            if (!read_file(name, input)) {
                std::fprintf(stderr, "%s: cannot read %s\n", driver.name, name.c_str());
                return 2;
            }
            fuzz_run(input);
        }
        return 0;
    }

    if (driver.prepare) driver.prepare();
    std::mt19937 rng(seed);
    const auto start = std::chrono::steady_clock::now();
    unsigned long long iterations = 0;
    while (iterations < max_iterations) {
        if ((iterations & driver.clock_mask) == 0 && seconds_since(start) >= seconds) break;
        fuzz_run(driver.next_input(rng));
        ++iterations;
    }
    std::printf("%s: %llu inputs in %.1f s (seed %u), %llu loaded\n", driver.name, iterations, seconds_since(start),
                seed, *driver.loaded);
    return 0;
}
