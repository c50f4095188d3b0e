#include "runtime/disk_image_detect.h"

#include <vector>

#include "cartridge/cart_loader.h"
#include "records/input_file.h"
#include "runtime/rom_image.h"

int disk_image_detect(const char* path) {
    if (!path || !path[0]) return 0;
    std::vector<uint8_t> image;
    InputProblem problem;
    if (!input_read_all(path, image_file_cap, image, problem) || image.empty()) return 0;
    // A cartridge whose header describes PRG and CHR that the file holds is
    // never a disk, whatever its name.
    NesHeaderInfo header = {};
    if (cart_decode_header(image.data(), image.size(), header) &&
        header.data_offset + header.prg_rom_size + header.chr_rom_size <= image.size())
        return 0;
    FdsImageInfo info = {};
    disk_image_probe(image.data(), image.size(), rom_name_is_qd(path) ? disk_probe_qd : 0, info);
    return int(info.side_count);
}
