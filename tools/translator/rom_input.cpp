#include "tools/translator/rom_input.h"

#include <cstdio>

#include "cartridge/cart.h"
#include "cartridge/cart_loader.h"
#include "cartridge/machine.h"

namespace {

// FNV-1a 32 over fifteen little-endian words of the header, with the image's
// own NES 2.0 flag and timing.
uint32_t header_metadata_hash(const NesHeaderInfo& h) {
    uint32_t hash = 0x811C9DC5u;
    for (uint32_t w : {h.prg_rom_size, h.chr_rom_size, h.prg_ram_size, h.prg_nvram_size, h.chr_ram_size,
                       h.chr_nvram_size, uint32_t(h.mapper), uint32_t(h.submapper), uint32_t(h.is_nes2),
                       uint32_t(h.four_screen), uint32_t(h.vertical_mirroring), uint32_t(h.battery),
                       uint32_t(h.trainer), uint32_t(h.timing), uint32_t(h.console_type)})
        for (int i = 0; i < 4; ++i) hash = (hash ^ uint8_t(w >> (8 * i))) * 16777619u;
    return hash;
}

}  // namespace

bool rom_input_load(const std::string& path, RomInput& out, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + n);
    const bool read_failed = std::ferror(file);
    std::fclose(file);
    if (read_failed) {
        error = "cannot read " + path;
        return false;
    }
    char message[256] = "";
    if (!cart_load_image(data.data(), data.size(), message, sizeof message)) {
        error = path + ": " + message;
        return false;
    }
    out.file = std::move(data);
    out.prg = cart.prg_rom;
    out.prg_size = cart.prg_rom_size;
    out.bank_count = cart.prg_pages_4k;
    out.mapper = cart.board;
    out.prg_hash = cart_prg_hash();
    out.header_hash = header_metadata_hash(cart.header);
    return true;
}
