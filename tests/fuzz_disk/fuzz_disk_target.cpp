// One fuzz input: its first byte chooses the parser. Even: the rest is a
// disk image, loaded with options taken from the first byte, whose raw
// tracks are then read end to end. Odd: the rest is a disk save file for a
// fixed two-sided image, checked and, when it is accepted, put back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "cartridge/cart_loader.h"
#include "cartridge/fds.h"
#include "runtime/disk_save.h"

volatile uint8_t fuzz_disk_sink;
unsigned long long fuzz_disk_loaded;  // inputs the parser or the reader accepted

namespace {

const std::vector<uint8_t> bios(fds_bios_size, 0);

std::vector<uint8_t> save_target_image() {
    std::vector<uint8_t> image(16 + 2 * fds_side_size, 0);
    const uint8_t header[] = {'F', 'D', 'S', 0x1A, 2};
    std::copy(std::begin(header), std::end(header), image.begin());
    for (size_t side = 0; side < 2; ++side) {
        uint8_t* s = image.data() + 16 + side * fds_side_size;
        s[0] = 1;
        for (int i = 0; i < 14; ++i) s[1 + i] = uint8_t("*NINTENDO-HVC*"[i]);
        s[56] = 2;
    }
    return image;
}

void load_save_target() {
    static const std::vector<uint8_t> image = save_target_image();
    FdsOptions options;
    fds_options_init(options);
    if (!cart_load_disk_system(bios.data(), bios.size(), image.data(), image.size(), &options)) std::abort();
    if (!disk_save_load(nullptr, nullptr, nullptr, image.data(), image.size(), options)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    if ((data[0] & 1) == 0) {
        FdsOptions options;
        fds_options_init(options);
        options.profile = (data[0] >> 1) % 3;
        options.crc_mode = (data[0] >> 3) & 1;
        options.qd = (data[0] >> 4) & 1;
        if (!cart_load_disk_system(bios.data(), bios.size(), body, length, &options)) return 0;
        fuzz_disk_loaded += 1;
        uint8_t sink = 0;
        for (uint32_t side = 0; side < fds_side_count(); ++side) {
            uint32_t track_length = 0;
            const uint8_t* track = fds_side_data(int(side), track_length);
            for (uint32_t i = 0; i < track_length; i += 61) sink ^= track[i];
            if (track_length) sink ^= track[track_length - 1];
        }
        fuzz_disk_sink = sink;
        return 0;
    }
    load_save_target();
    if (disk_save_validate(body, length) != nullptr) return 0;
    fuzz_disk_loaded += 1;
    return 0;
}
