/*
 * Finds a cartridge image's row by hashing its bytes and scanning the table from the top, where
 * the first match wins. Results point into the constant table, so callers must not free them.
 */
#include "cartridge/romdb.h"

#include "records/byte_hash.h"

const RomDbEntry rom_db_rows[] = {
#include "romdb_rows.inc"
};
const size_t rom_db_row_count = sizeof rom_db_rows / sizeof rom_db_rows[0];

namespace {

bool row_is_for(const RomDbEntry& row, uint16_t mapper) { return row.mapper == mapper || row.alt_mapper == mapper; }

}  // namespace

const RomDbEntry* romdb_find_length_fix(const uint8_t* after_header, size_t after_header_size, uint16_t mapper,
                                        uint32_t prg_rom_size, uint32_t chr_rom_size) {
    if (chr_rom_size == 0) return nullptr;
    const uint32_t key = crc32_of(after_header, after_header_size);
    for (size_t i = 0; i < rom_db_row_count; ++i) {
        const RomDbEntry& row = rom_db_rows[i];
        // The sum is taken in 64 bits so that large sizes cannot wrap into a false match. PRG
        // 0x20000 with CHR 0x8000 needs exactly 0x28000 bytes.
        if (row.crc == key && row.prg_rom_size == prg_rom_size && row.chr_rom_size != 0 && row_is_for(row, mapper) &&
            after_header_size == uint64_t(prg_rom_size) + row.chr_rom_size)
            return &row;
    }
    return nullptr;
}

const RomDbEntry* romdb_find_correction(const uint8_t* prg_and_chr, size_t size, uint16_t mapper) {
    const uint32_t key = crc32_of(prg_and_chr, size);
    for (size_t i = 0; i < rom_db_row_count; ++i)
        if (rom_db_rows[i].crc == key && row_is_for(rom_db_rows[i], mapper)) return &rom_db_rows[i];
    return nullptr;
}
