// A small driver for the cartridge fuzz target when no libFuzzer is linked:
// it builds seed images of many boards and mutates them. Under the
// sanitizers a failing input is written to fuzz_cart-crash.nes.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tests/fuzz_driver/fuzz_driver.h"

extern unsigned long long fuzz_cart_loaded;

namespace {

// The board numbers the seed images carry.
const uint16_t boards[] = {0,   1,   2,   3,   4,   5,   7,   11,  13,  16,  19,  20,  21,  23,  31,  34,
                           40,  41,  66,  70,  71,  72,  77,  78,  79,  86,  87,  89,  92,  93,  94,  96,
                           97,  101, 113, 119, 140, 144, 146, 148, 152, 153, 155, 157, 159, 180, 184, 185,
                           206, 210, 228, 232, 552, 6,   255};

std::vector<uint8_t> seed_image(std::mt19937& rng, uint16_t mapper, bool nes2) {
    static const uint8_t prg_units[] = {1, 1, 2, 2, 4, 8, 16, 32};
    static const uint8_t chr_units[] = {0, 0, 1, 1, 2, 4, 8, 16};
    std::vector<uint8_t> image(16);
    std::memcpy(image.data(), "NES\x1A", 4);
    // Mostly small ROMs: the loader's CRC pass dominates the time per input.
    image[4] = prg_units[rng() % 8 / (rng() % 2 + 1)];
    image[5] = chr_units[rng() % 8 / (rng() % 2 + 1)];
    image[6] = uint8_t((mapper & 0x0F) << 4 | (rng() & 0x03));
    image[7] = uint8_t((mapper & 0xF0) | (nes2 ? 0x08 : 0));
    if (nes2) {
        image[8] = uint8_t((mapper >> 8) | (rng() % 3 == 0 ? (rng() & 7) << 4 : 0));
        image[10] = uint8_t(rng() % 2 ? 7 : 0);
        image[11] = uint8_t(image[5] ? 0 : 7);
    }
    image.resize(16 + image[4] * 16384u + image[5] * 8192u);
    uint32_t state = uint32_t(rng()) | 1;  // xorshift fill: cheap bytes for the ROM body
    for (size_t i = 16; i < image.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[i] = uint8_t(state);
    }
    return image;
}

void mutate(std::vector<uint8_t>& image, std::mt19937& rng) {
    static const uint8_t interesting[] = {0x00, 0x01, 0x02, 0x08, 0x0F, 0x10, 0x7F, 0x80,
                                          0xF0, 0xFF, 44,   48,   104,  105,  107,  108};
    const int changes = 1 + int(rng() % 4);
    for (int c = 0; c < changes; ++c) {
        const size_t header_byte = rng() % 16;
        switch (rng() % 8) {
        case 0: image[header_byte] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: image[header_byte] = interesting[rng() % sizeof interesting]; break;
        case 2: image.resize(rng() % (image.size() + 1)); break;
        case 3: image.resize(image.size() + rng() % 1024, uint8_t(rng())); break;
        case 4:
            if (image.size() > 16) image[16 + rng() % (image.size() - 16)] = uint8_t(rng());
            break;
        case 5:  // whole 4-byte steps of the board script at the end
            for (size_t i = image.size() > 256 ? image.size() - 256 : 0; i < image.size(); ++i)
                if (rng() % 8 == 0) image[i] = uint8_t(rng());
            break;
        default:
            if (image.size() >= 8) image[6 + rng() % 4] = uint8_t(rng());
            break;
        }
        if (image.size() < 16 && rng() % 4) image.resize(16, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const FuzzDriver driver{
        .name = "fuzz_cart",
        .crash_file = "fuzz_cart-crash.nes",
        .clock_mask = 63,
        .loaded = &fuzz_cart_loaded,
        .prepare = nullptr,
        .next_input =
            [](std::mt19937& rng) {
                std::vector<uint8_t> image = seed_image(rng, boards[rng() % std::size(boards)], rng() % 2);
                if (rng() % 8) mutate(image, rng);
                return image;
            },
    };
    return fuzz_driver_main(argc, argv, driver);
}
