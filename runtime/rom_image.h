// The runtime's own look at the chosen file before anything is loaded: a
// read-only iNES header parse, the disk-image probe, and the check that a
// cartridge is the one the build was translated from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/cart.h"
#include "records/input_file.h"
#include "runtime/build_identity.h"

struct FdsImageInfo {
    const uint8_t* data;
    size_t size;
    uint32_t header_length;  // 16 (fwNES) or 0
    uint32_t side_size;      // 65500, or 65536 for QD
    uint32_t side_count;
    uint32_t size_mismatch;  // 0 exact, 1 shorter than the sides need, 2 extra bytes
    uint32_t kind;           // 1 fwNES, 2 raw, 3 QD
    uint32_t status;         // 0 usable, 1 initial, 2 no side
};

constexpr int disk_probe_qd = 3;  // the file name ends in ".qd" or ".QD"

// Decodes the header with the loader's rules; validates nothing about the
// board and allocates nothing. False for a short or foreign file, a PRG ROM
// below 4 KB, or a file too short for its PRG and CHR data.
bool nes_header_parse(const uint8_t* data, size_t size, NesHeaderInfo& out);
bool disk_image_probe(const uint8_t* data, size_t size, int mode, FdsImageInfo& out);
// The disk-block CRC-16: reflected polynomial 0x8408, starting from 0x8408.
uint16_t disk_block_crc(const uint8_t* data, size_t size);

// FNV-1a 32 over fifteen little-endian words of the header; nes2_flag and
// timing come from the variant being tried, not from the header.
uint32_t header_metadata_hash(const NesHeaderInfo& header, uint32_t nes2_flag, uint32_t timing);

enum class IdentityVerdict { match, metadata_differs, prg_differs };
IdentityVerdict identity_check(const NesHeaderInfo& header, bool pal, uint32_t prg_hash,
                               const BuildIdentity& identity);
// The fixed header record of the disk-system adapter, checked in place of a
// cartridge header for disk programs.
NesHeaderInfo disk_adapter_header();

// The whole file; false with the reason on any failure (open, kind, size
// cap, allocation, short read).
bool rom_read_file(const char* path, std::vector<uint8_t>& out, InputProblem& problem);
// The file name's last '.' starts ".qd" or ".QD".
bool rom_name_is_qd(const char* path);
