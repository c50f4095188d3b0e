#include "tools/translator/rom_input.h"

#include <cstdio>
#include <vector>

#include "cartridge/cart_access.h"
#include "cartridge/cart_loader.h"
#include "machine/machine.h"
#include "records/cart.h"
#include "records/sha256.h"
#include "runtime/rom_image.h"

bool rom_input_load(const std::string& path, RomInput& out, std::string& error) {
    std::vector<uint8_t> data;
    InputProblem problem;
    if (!rom_read_file(path.c_str(), data, problem)) {
        error = "cannot read " + path + ": " + problem.reason;
        return false;
    }
    // The runtime's own header parse, as its identity check reads the image.
    NesHeaderInfo header;
    if (!nes_header_parse(data.data(), data.size(), header)) {
        error = path + ": not an iNES or NES 2.0 cartridge image";
        return false;
    }
    char message[256] = "";
    if (!cart_load_image(data.data(), data.size(), message, sizeof message)) {
        error = path + ": " + message;
        return false;
    }
    out.prg = cart.prg_rom;
    out.prg_size = cart.prg_rom_size;
    out.bank_count = cart.prg_pages_4k;
    out.mapper = cart.board;
    out.prg_hash = cart_prg_hash();
    // The image's own NES 2.0 flag and timing: the variant the runtime tries
    // for it (the only one it tries for mapper 71).
    out.header_hash = header_metadata_hash(header, header.is_nes2, header.timing);
    const Sha256Digest digest = sha256_of(data.data() + 16, data.size() - 16);
    out.content_sha256.clear();
    for (uint8_t byte : digest) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        out.content_sha256 += hex;
    }
    return true;
}
