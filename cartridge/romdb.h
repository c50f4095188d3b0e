// The built-in database of known cartridge images, keyed by the CRC-32 of
// their PRG ROM followed by their CHR ROM. It tells the loader what an
// iNES 1.0 header leaves out or gets wrong: the board variant (submapper),
// the PRG-RAM sizes, the mirroring and sometimes the board number itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct RomDbEntry {
    uint32_t crc;              // CRC-32 of PRG ROM then CHR ROM
    uint16_t mapper;           // board number to use
    uint16_t alt_mapper;       // a header carrying either number matches
    uint8_t submapper;
    uint8_t mirroring;         // 0 keep the header's, 1 horizontal, 2 vertical
    uint8_t ram_sizes_valid;   // non-zero: the two sizes below replace the header's
    uint8_t zero11;
    uint16_t prg_ram_size;     // bytes, volatile
    uint16_t prg_nvram_size;   // bytes, battery-backed
    uint8_t four_screen;
    uint8_t zero17[3];
    uint32_t prg_rom_size;     // bytes
    uint32_t chr_rom_size;     // bytes, 0 = CHR-RAM
};
static_assert(sizeof(RomDbEntry) == 28);
static_assert(offsetof(RomDbEntry, submapper) == 8);
static_assert(offsetof(RomDbEntry, prg_ram_size) == 12);
static_assert(offsetof(RomDbEntry, four_screen) == 16);
static_assert(offsetof(RomDbEntry, prg_rom_size) == 20);
static_assert(offsetof(RomDbEntry, chr_rom_size) == 24);

extern const RomDbEntry rom_db_rows[];
extern const size_t rom_db_row_count;

// Length fix: the file's bytes after the header are not exactly PRG + CHR.
// Looks for a known image whose CRC is that of all `after_header` bytes,
// whose PRG size is the header's, and whose CHR size (non-zero, as is the
// header's) makes the file exactly PRG + CHR. Null when none.
const RomDbEntry* romdb_find_length_fix(const uint8_t* after_header, size_t after_header_size, uint16_t mapper,
                                        uint32_t prg_rom_size, uint32_t chr_rom_size);

// Correction: the row whose CRC is that of the PRG + CHR bytes and whose
// board (or alternative board) is the header's. Null when none.
const RomDbEntry* romdb_find_correction(const uint8_t* prg_and_chr, size_t size, uint16_t mapper);
