// A small driver for the disk fuzz target when no libFuzzer is linked: it
// builds seed disk images (fwNES, raw, .qd) and disk saves with valid CRCs,
// mutates them, and for saves mostly mends the file CRC again so that the
// mutations reach the entry checks. A failing input goes to
// fuzz_disk-crash.bin.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "cartridge/fds_disk.h"
#include "records/byte_hash.h"
#include "tests/fuzz_driver/fuzz_driver.h"

extern unsigned long long fuzz_disk_loaded;

namespace {

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// A side of blocks back to back: disk info, file amount, headers and data
// of random sizes (some larger than the side).
std::vector<uint8_t> seed_side(std::mt19937& rng, size_t size) {
    std::vector<uint8_t> side(size, 0);
    side[0] = 1;
    std::memcpy(&side[1], "*NINTENDO-HVC*", 14);
    size_t at = 56;
    side[at++] = 2;
    side[at++] = uint8_t(rng() % 4);
    while (at + 20 < size && rng() % 4) {
        side[at] = 3;
        const uint16_t file_size = uint16_t(rng() % 3 ? rng() % 300 : rng());
        side[at + 13] = uint8_t(file_size);
        side[at + 14] = uint8_t(file_size >> 8);
        at += 16;
        side[at] = 4;
        at += 1 + file_size % 512;
    }
    return side;
}

std::vector<uint8_t> seed_image(std::mt19937& rng) {
    std::vector<uint8_t> input = {uint8_t((rng() % 3) << 1 | (rng() % 2) << 3)};
    const unsigned sides = 1 + rng() % 2;
    switch (rng() % 3) {
    case 0:
        input.insert(input.end(), {'F', 'D', 'S', 0x1A, uint8_t(sides), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        for (unsigned s = 0; s < sides; ++s) {
            const std::vector<uint8_t> side = seed_side(rng, fds_side_size);
            input.insert(input.end(), side.begin(), side.end());
        }
        break;
    case 1:
        for (unsigned s = 0; s < sides; ++s) {
            const std::vector<uint8_t> side = seed_side(rng, fds_side_size);
            input.insert(input.end(), side.begin(), side.end());
        }
        break;
    default:
        input[0] |= 0x10;  // the QD option
        for (unsigned s = 0; s < sides; ++s) {
            const std::vector<uint8_t> side = seed_side(rng, fds_qd_side_size);
            input.insert(input.end(), side.begin(), side.end());
        }
        break;
    }
    return input;
}

std::vector<uint8_t> seed_save(std::mt19937& rng) {
    std::vector<uint8_t> file(40, 0);
    std::memcpy(file.data(), "QVFDSAV\x1A", 8);
    put32(file, 8, 1);
    file[28] = 2;  // side count
    file[30] = uint8_t(fds_side_size & 0xFF);
    file[31] = uint8_t(fds_side_size >> 8);
    const unsigned entries = rng() % 3;
    file[35] = uint8_t(entries);
    for (unsigned e = 0; e < entries; ++e) {
        const uint32_t length = 1 + rng() % 64;
        std::vector<uint8_t> data(length);
        for (uint8_t& byte : data) byte = uint8_t(rng());
        const size_t at = file.size();
        file.resize(at + 12);
        file[at] = uint8_t(e);
        put32(file, at + 4, length);
        put32(file, at + 8, crc32_of(data.data(), data.size()));
        file.insert(file.end(), data.begin(), data.end());
    }
    file.resize(file.size() + 4);
    return file;
}

void mend_crc(std::vector<uint8_t>& file) {
    if (file.size() < 5) return;
    put32(file, file.size() - 4, crc32_of(file.data() + 1, file.size() - 5));
}

void mutate(std::vector<uint8_t>& input, std::mt19937& rng) {
    const int changes = 1 + int(rng() % 6);
    for (int c = 0; c < changes && input.size() > 1; ++c) {
        const size_t limit = rng() % 2 ? std::min<size_t>(input.size(), 128) : input.size();
        switch (rng() % 5) {
        case 0: input[1 + rng() % (limit - 1 > 0 ? limit - 1 : 1)] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: input[1 + rng() % (limit - 1 > 0 ? limit - 1 : 1)] = uint8_t(rng()); break;
        case 2: input.resize(1 + rng() % input.size()); break;
        case 3: input.resize(input.size() + rng() % 70000, uint8_t(rng())); break;
        default: input[1 + rng() % (input.size() - 1)] = uint8_t(rng() % 5); break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const FuzzDriver driver{
        .name = "fuzz_disk",
        .crash_file = "fuzz_disk-crash.bin",
        .clock_mask = 15,
        .loaded = &fuzz_disk_loaded,
        .prepare = nullptr,
        .next_input =
            [](std::mt19937& rng) {
                if (rng() % 2) {
                    std::vector<uint8_t> image = seed_image(rng);
                    if (rng() % 8) mutate(image, rng);
                    return image;
                }
                std::vector<uint8_t> save = seed_save(rng);
                save.insert(save.begin(), 1);
                if (rng() % 8) mutate(save, rng);
                if (rng() % 4) mend_crc(save);
                return save;
            },
    };
    return fuzz_driver_main(argc, argv, driver);
}
