// A small driver for the save-state fuzz target when no libFuzzer is linked:
// it takes valid images (the target's baseline, and images saved after more
// frames) and mutates them, mostly inside sections so that the walk still
// finds them. Under the sanitizers a failing input is written to
// fuzz_state-crash.state.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/frame_runner.h"
#include "fuzz_state.h"
#include "runtime/cyc_state.h"
#include "tests/fuzz_driver/fuzz_driver.h"

namespace {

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
    // Seeds: the baseline, and the machine a few and many frames later.
    std::vector<std::vector<uint8_t>> seeds;
    const FuzzDriver driver{
        .name = "fuzz_state",
        .crash_file = "fuzz_state-crash.state",
        .clock_mask = 15,
        .loaded = &fuzz_state_loaded,
        .prepare =
            [&seeds] {
                seeds.push_back(fuzz_state_baseline());
                for (int frames : {7, 60}) {
                    for (int i = 0; i < frames; ++i) cpu_run_frame();
                    seeds.push_back(fuzz_state_image());
                }
                fuzz_run(seeds.front());  // back to the baseline
            },
        .next_input =
            [&seeds](std::mt19937& rng) {
                std::vector<uint8_t> image = seeds[rng() % seeds.size()];
                if (rng() % 16) mutate(image, rng);
                return image;
            },
    };
    return fuzz_driver_main(argc, argv, driver);
}
