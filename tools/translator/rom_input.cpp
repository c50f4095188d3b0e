#include "tools/translator/rom_input.h"

#include <cstdio>
#include <cstring>

#include "cartridge/board.h"
#include "cartridge/cart.h"

namespace {

// FNV-1a 32.
struct Fnv32 {
    uint32_t h = 0x811C9DC5u;
    void byte(uint8_t b) { h = (h ^ b) * 16777619u; }
    void word(uint32_t w) {
        for (int i = 0; i < 4; ++i) byte(uint8_t(w >> (8 * i)));
    }
};

uint32_t power_of_two_at_least(uint32_t n) {
    uint32_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

std::vector<uint8_t> prg_storage;

// An iNES 1.0 reading of the header: enough for the NROM-style test images
// until the cartridge loader is linked here.
bool decode_header(const std::vector<uint8_t>& file, NesHeaderInfo& h, std::string& error) {
    if (file.size() < 16 || std::memcmp(file.data(), "NES\x1A", 4) != 0) {
        error = "not an iNES image";
        return false;
    }
    h = {};
    h.prg_rom_size = file[4] * 16384u;
    h.chr_rom_size = file[5] * 8192u;
    h.mapper = uint16_t((file[6] >> 4) | (file[7] & 0xF0));
    h.vertical_mirroring = file[6] & 1;
    h.battery = (file[6] >> 1) & 1;
    h.trainer = (file[6] >> 2) & 1;
    h.four_screen = (file[6] >> 3) & 1;
    h.console_type = file[7] & 3;
    h.is_nes2 = (file[7] & 0x0C) == 0x08;
    h.data_offset = h.trainer ? 528 : 16;
    if (h.chr_rom_size == 0) h.chr_ram_size = 8192;
    if (h.prg_rom_size < 4096 || file.size() < h.data_offset + h.prg_rom_size + h.chr_rom_size) {
        error = "the image does not hold the PRG and CHR ROM its header announces";
        return false;
    }
    return true;
}

uint32_t header_metadata_hash(const NesHeaderInfo& h) {
    Fnv32 f;
    for (uint32_t w : {h.prg_rom_size, h.chr_rom_size, h.prg_ram_size, h.prg_nvram_size, h.chr_ram_size,
                       h.chr_nvram_size, uint32_t(h.mapper), uint32_t(h.submapper), uint32_t(h.is_nes2),
                       uint32_t(h.four_screen), uint32_t(h.vertical_mirroring), uint32_t(h.battery),
                       uint32_t(h.trainer), uint32_t(h.timing), uint32_t(h.console_type)})
        f.word(w);
    return f.h;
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
    NesHeaderInfo h;
    if (!decode_header(data, h, error)) return false;

    const uint32_t allocation = power_of_two_at_least(h.prg_rom_size);
    prg_storage.assign(allocation, 0);
    std::memcpy(prg_storage.data(), data.data() + h.data_offset, h.prg_rom_size);
    cart = {};
    cart.prg_rom = prg_storage.data();
    cart.prg_rom_size = h.prg_rom_size;
    cart.prg_pages_4k = allocation >> 12;
    cart.header = h;
    cart.board = h.mapper;
    board_power_on();

    Fnv32 prg_hash;
    for (uint32_t i = 0; i < h.prg_rom_size; ++i) prg_hash.byte(cart.prg_rom[i]);

    out.file = std::move(data);
    out.prg = cart.prg_rom;
    out.prg_size = cart.prg_rom_size;
    out.bank_count = cart.prg_pages_4k;
    out.mapper = cart.board;
    out.prg_hash = prg_hash.h;
    out.header_hash = header_metadata_hash(h);
    return true;
}
