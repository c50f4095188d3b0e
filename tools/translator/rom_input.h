// The cartridge image the translator works from, loaded into the runtime's
// own cartridge record, and the identity values the runtime will compare
// with the image it is given.
#pragma once

#include <cstdint>
#include <string>

struct RomInput {
    const uint8_t* prg = nullptr;  // bank_count x 4096 bytes (the runtime's PRG buffer)
    uint32_t prg_size = 0;         // bytes in the image
    uint32_t bank_count = 0;       // 4 KB banks, a power of two
    uint16_t mapper = 0;
    uint32_t prg_hash = 0;         // as the runtime's PRG hash gives it
    uint32_t header_hash = 0;      // as the runtime's header-metadata hash gives it
    std::string content_sha256;    // hex SHA-256 of the file after its 16-byte header, as the launcher hashes it
};

// Loads the image into the cartridge record and powers the board on. False
// with a sentence in error.
bool rom_input_load(const std::string& path, RomInput& out, std::string& error);
