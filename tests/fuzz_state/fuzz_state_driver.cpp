// A small driver for the save-state fuzz target when no libFuzzer is linked:
// it takes valid images (the target's baseline, and images saved after more
// frames), mutates them with a fixed-seed generator, mostly inside sections
// so that the walk still finds them, and runs the target until the time or
// iteration budget is spent. Files named on the command line are run once
// each instead (to replay an input). Under the sanitizers a failing input is
// written to fuzz_state-crash.state.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/frame_runner.h"
#include "fuzz_state.h"
#include "runtime/cyc_state.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define FUZZ_STATE_DEATH_CALLBACK 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> current_input;

#ifdef FUZZ_STATE_DEATH_CALLBACK
void save_current_input() {
    if (FILE* file = std::fopen("fuzz_state-crash.state", "wb")) {
        std::fwrite(current_input.data(), 1, current_input.size(), file);
        std::fclose(file);
        std::fprintf(stderr, "fuzz_state: failing input written to fuzz_state-crash.state\n");
    }
}
#endif

void run(const std::vector<uint8_t>& input) {
    current_input = input;
    std::vector<uint8_t> exact(input);  // an exact-size copy: a read one byte too far is caught
    exact.shrink_to_fit();
    LLVMFuzzerTestOneInput(exact.data(), exact.size());
}

struct SectionPlace {
    size_t head;  // offset of the 8-byte head
    uint32_t tag;
    uint32_t length;
};

std::vector<SectionPlace> sections_of(const std::vector<uint8_t>& image) {
    std::vector<SectionPlace> out;
    size_t offset = sizeof(CycStateHeader);
    while (offset + 8 <= image.size()) {
        SectionPlace s{offset, 0, 0};
        std::memcpy(&s.tag, &image[offset], 4);
        std::memcpy(&s.length, &image[offset + 4], 4);
        if (s.length > image.size() - offset - 8) break;
        out.push_back(s);
        offset += 8 + s.length;
    }
    return out;
}

template <typename T>
void put(std::vector<uint8_t>& image, size_t offset, T value) {
    if (offset + sizeof value <= image.size()) std::memcpy(&image[offset], &value, sizeof value);
}

void mutate(std::vector<uint8_t>& image, std::mt19937& rng) {
    static const uint32_t interesting[] = {0,     1,     2,      3,      4,      5,          7,          8,
                                           12,    16,    17,     239,    240,    255,        256,        261,
                                           262,   263,   311,    312,    340,    341,        0x7FFF,     0x8000,
                                           0xFFFF, 0x10000, 0x20000, 6820, 6821, 0x40000000, 0x80000000, 0xFFFFFFFF};
    const std::vector<SectionPlace> sections = sections_of(image);
    const int changes = 1 + int(rng() % 3);
    for (int c = 0; c < changes && !image.empty(); ++c) {
        const SectionPlace* s = sections.empty() ? nullptr : &sections[rng() % sections.size()];
        const uint32_t value = interesting[rng() % (sizeof interesting / sizeof interesting[0])];
        switch (rng() % 10) {
        case 0: image[rng() % image.size()] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: put<uint32_t>(image, 8 + 4 * (rng() % 6), value); break;  // header fields
        case 2:
            if (s) put<uint32_t>(image, s->head + 4, value);  // a section's length
            break;
        case 3: image.resize(rng() % (image.size() + 1)); break;
        case 4:
            if (s) {  // a copy of a section placed before END
                std::vector<uint8_t> copy(image.begin() + long(s->head), image.begin() + long(s->head + 8 + s->length));
                image.insert(image.end() - 8, copy.begin(), copy.end());
            }
            break;
        case 5:
            if (s && s->length >= 2) put<uint16_t>(image, s->head + 8 + rng() % (s->length - 1), uint16_t(value));
            break;
        case 6:
            if (s && s->length >= 4) put<uint32_t>(image, s->head + 8 + rng() % (s->length - 3), value);
            break;
        default:
            // The small records, where one byte is a field: CPU, HW head, TIME, ZAPP, REGN, the
            // CART head and its board registers.
            if (s && s->length) {
                size_t at = rng() % std::min<size_t>(s->length, 64);
                if (s->length > 64 && rng() % 2) at = s->length - 1 - rng() % std::min<size_t>(s->length, 700);
                image[s->head + 8 + at] = uint8_t(value);
            }
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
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
#ifdef FUZZ_STATE_DEATH_CALLBACK
    __sanitizer_set_death_callback(save_current_input);
#endif
    if (!files.empty()) {
        for (const std::string& name : files) {
            FILE* file = std::fopen(name.c_str(), "rb");
            if (!file) {
                std::fprintf(stderr, "fuzz_state: cannot read %s\n", name.c_str());
                return 2;
            }
            std::vector<uint8_t> input;
            for (int ch; (ch = std::fgetc(file)) != EOF;) input.push_back(uint8_t(ch));
            std::fclose(file);
            run(input);
        }
        return 0;
    }

    // Seeds: the baseline, and the machine a few and many frames later.
    std::vector<std::vector<uint8_t>> seeds = {fuzz_state_baseline()};
    for (int frames : {7, 60}) {
        for (int i = 0; i < frames; ++i) cpu_run_frame();
        seeds.push_back(fuzz_state_image());
    }
    run(seeds.front());  // back to the baseline
    std::mt19937 rng(seed);
    const auto start = std::chrono::steady_clock::now();
    unsigned long long iterations = 0;
    while (iterations < max_iterations) {
        if ((iterations & 15) == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
        std::vector<uint8_t> image = seeds[rng() % seeds.size()];
        if (rng() % 16) mutate(image, rng);
        run(image);
        ++iterations;
    }
    std::printf("fuzz_state: %llu inputs in %.1f s (seed %u), %llu loaded\n", iterations,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), seed,
                fuzz_state_loaded);
    return 0;
}
