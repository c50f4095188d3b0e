/*
 * Turns a ROM image, or a disk system BIOS with a disk image, into a filled cart record and powers
 * the board on. For a ROM image the header is decoded and corrected from the database, checked
 * against the board's rules, and the ROM copied into new buffers; only then does
 * cart_install_buffers free the old buffers and zero the record. A ROM image refused before that
 * point leaves the previous cartridge's record and buffers as they were. Record fields must be set
 * after the install, which would wipe them, and before board_power_on, which takes no arguments.
 */
#include "cartridge/cart_loader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cartridge/board.h"
#include "cartridge/fds_disk.h"
#include "cartridge/romdb.h"

namespace {

constexpr uint32_t kib = 1024;
constexpr uint64_t nes2_size_limit = 64ull * kib * kib;  // largest ROM the exponent form may announce
constexpr size_t header_size = 16;
constexpr size_t trainer_size = 512;

// The buffers this loader allocated. Tests may point the record at memory of
// their own, so only these are ever freed.
uint8_t* owned_prg;
uint8_t* owned_chr;

// Returns false so that a failed check can write its message and give its result in one return
// statement. A null msg or a cap of 0 drops the text, and vsnprintf cuts a long one to fit cap
// with its terminator.
__attribute__((format(printf, 3, 4))) bool fail(char* msg, size_t cap, const char* format, ...) {
    if (msg && cap) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(msg, cap, format, args);
        va_end(args);
    }
    return false;
}

// An NES 2.0 ROM size: the exponent form (high nibble 0xF) gives
// (2 * multiplier + 1) << exponent bytes, the plain form units of `unit`.
bool nes2_rom_size(uint8_t low, uint8_t high_nibble, uint32_t unit, uint32_t& out) {
    if (high_nibble == 0x0F) {
        // The exponent is in the upper six bits of low and the multiplier in the lower two. 104
        // gives 1 << 26, exactly the 64 MB limit, and passes; 105 gives 3 << 26 and is refused by
        // the test on bytes.
        if (low > 107) return false;  // exponents past 26 announce more than the limit anyway
        const uint64_t bytes = uint64_t(2 * (low & 3) + 1) << (low >> 2);
        if (bytes > nes2_size_limit) return false;
        out = uint32_t(bytes);
        return true;
    }
    // The high nibble is at most 14 here, so the count ends at 0xEFF = 3839 units; in 16 KB units
    // that is just under 60 MB and fits 32 bits. A nibble of 1 with low 0x20 gives 288 units, or
    // 4.5 MB.
    out = (uint32_t(high_nibble) << 8 | low) * unit;
    return true;
}

// A nibble of 7 gives 64 << 7 = 8192 bytes. 0 has to be handled apart, since the shift alone would
// turn "no RAM" into 64 bytes.
uint32_t ram_shift_size(uint8_t nibble) { return nibble ? 64u << nibble : 0; }

// PRG-RAM an iNES 1.0 header gets when its byte 8 is 0.
uint32_t ines1_default_prg_ram(uint16_t mapper, bool battery, uint8_t chr_units) {
    switch (mapper) {
    case board_mmc1:
    case board_mmc1a: return 32 * kib;
    case board_mmc5: return 64 * kib;
    case board_mmc3:
    case board_sunsoft4:
    case board_fme7:
    case board_txsrom:
    case board_mmc4:
    case board_vrc4ac:
    case board_vrc2b_vrc4ef:
    case board_vrc6a:
    case board_vrc2c_vrc4bd:
    case board_vrc6b:
    case board_vrc3:
    case board_vrc7: return 8 * kib;
    case board_ss88006:
    case board_namco163:
    case board_namco175:
    case board_dxrom: return battery ? 8 * kib : 0;
    case board_bnrom: return chr_units > 1 ? 8 * kib : 0;  // NINA-001 carries RAM, BNROM does not
    default: return 0;
    }
}

// The row replaces mapper, submapper and four-screen outright, but mirroring only for the values 1
// (horizontal) and 2 (vertical); any other value keeps the header's bit. RAM sizes change only if
// the row is marked as holding them, and battery is then derived from the non-volatile size so
// that the two agree.
void apply_correction(NesHeaderInfo& h, const RomDbEntry& row) {
    h.mapper = row.mapper;
    h.submapper = row.submapper;
    if (row.mirroring == 1) h.vertical_mirroring = 0;
    if (row.mirroring == 2) h.vertical_mirroring = 1;
    h.four_screen = row.four_screen;
    if (row.ram_sizes_valid) {
        h.prg_ram_size = row.prg_ram_size;
        h.prg_nvram_size = row.prg_nvram_size;
        h.battery = h.prg_nvram_size != 0;
    }
}

// Boards 210 and 185 name their variant only by submapper; without a
// database row, 210's battery tells a Namco 175 (RAM) from a 340.
uint8_t fallback_submapper(const NesHeaderInfo& h) {
    if (h.mapper == board_namco175) return h.battery ? 1 : 2;
    return 0;
}

bool prg_and_chr_in_file(const NesHeaderInfo& h, size_t size) {
    return h.data_offset + uint64_t(h.prg_rom_size) + h.chr_rom_size <= size;
}

void decode_nes2(const uint8_t* data, size_t size, NesHeaderInfo& h) {
    h.prg_ram_size = ram_shift_size(data[10] & 0x0F);
    h.prg_nvram_size = ram_shift_size(data[10] >> 4);
    h.chr_ram_size = ram_shift_size(data[11] & 0x0F);
    h.chr_nvram_size = ram_shift_size(data[11] >> 4);
    h.timing = data[12] & 3;

    const bool no_ram = h.prg_ram_size == 0 && h.prg_nvram_size == 0;
    // These boards get a fixed RAM size when the header announces none; a header that states
    // either kind of RAM keeps its own figures.
    if ((h.mapper == board_x1_005 || h.mapper == board_x1_005_chr_mirroring) && no_ram) h.prg_ram_size = 128;
    if (h.mapper == board_x1_017 && no_ram) h.prg_ram_size = 5120;
    if (h.mapper == board_x1_017_reversed && no_ram) h.prg_ram_size = 5120;

    // Submapper 0 leaves the variant of these two boards open, so the ROM contents are looked up
    // in the database. Without a row board_namco175 gets 1 or 2 by its battery, while
    // board_cnrom_protected stays at 0.
    if ((h.mapper == board_cnrom_protected || h.mapper == board_namco175) && h.submapper == 0) {
        const RomDbEntry* row = nullptr;
        // validate has not run yet, so the lookup needs its own check that the file holds the
        // bytes it is about to be given.
        if (prg_and_chr_in_file(h, size))
            row = romdb_find_correction(data + h.data_offset, size_t(h.prg_rom_size) + h.chr_rom_size, h.mapper);
        if (row) apply_correction(h, *row);
        else h.submapper = fallback_submapper(h);
    }
}

bool decode_ines1(const uint8_t* data, size_t size, NesHeaderInfo& h, char* msg, size_t cap) {
    // The order of the steps below matters. The RAM defaults come first, then the boards with
    // fixed sizes override them, then the file length may change the CHR size, and last comes the
    // database lookup, which covers PRG and CHR together and therefore needs the final CHR size.
    const uint8_t ram_units = data[8];
    // Byte 8 counts units of 8 KB, so 2 means 16 KB, and 0 picks the board's default. The battery
    // bit sends the whole amount to one of the two fields; the other stays 0 from the caller's
    // zeroed record.
    const uint32_t ram_total =
        ram_units ? ram_units * 8 * kib : ines1_default_prg_ram(h.mapper, h.battery, data[5]);
    (h.battery ? h.prg_nvram_size : h.prg_ram_size) = ram_total;

    // Boards whose RAM sits in the chip or in an EEPROM have a fixed size.
    switch (h.mapper) {
    case board_datach:
        h.prg_ram_size = 0;
        h.prg_nvram_size = h.battery ? 128 : 0;
        break;
    case board_ba_jump2:
        h.prg_ram_size = 0;
        h.prg_nvram_size = 8 * kib;
        break;
    case board_lz93d50_24c01:
        h.prg_ram_size = 0;
        h.prg_nvram_size = 128;
        break;
    case board_bandai_fcg:
        h.prg_ram_size = 0;
        h.prg_nvram_size = h.battery ? 256 : 0;
        break;
    case board_x1_005:
    case board_x1_005_chr_mirroring:
    case board_x1_017: {
        const uint32_t chip_ram = h.mapper == board_x1_017 ? 5120 : 128;
        // The chip's RAM has the same size either way; the battery only decides which field
        // carries it.
        h.prg_ram_size = h.battery ? 0 : chip_ram;
        h.prg_nvram_size = h.battery ? chip_ram : 0;
        break;
    }
    case board_namco175:
        // Without a battery any RAM is dropped, even if byte 8 announced some. fallback_submapper
        // then picks 2 when no database row matches, and fits_board accepts that submapper only
        // without RAM.
        if (!h.battery) h.prg_ram_size = h.prg_nvram_size = 0;
        break;
    default: break;
    }

    if (h.chr_rom_size == 0)
        h.chr_ram_size = h.mapper == board_cprom ? 16 * kib : h.mapper == board_oeka_kids ? 32 * kib : 8 * kib;
    // This board and the next carry CHR-RAM beside their CHR ROM, so the size is set whatever the
    // header says about CHR ROM; validate insists on exactly 8 KB for both.
    if (h.mapper == board_tqrom) h.chr_ram_size = 8 * kib;
    if (h.mapper == board_lrog017) {
        h.chr_ram_size = 8 * kib;
        h.four_screen = 1;
    }

    // The file must hold what the header announces, unless the database
    // knows the image under another CHR size.
    const uint64_t rom_bytes = uint64_t(h.prg_rom_size) + h.chr_rom_size;
    // cannot wrap below zero: cart_decode_header has already refused files shorter than the
    // header.
    const uint64_t after_header = size - header_size;
    if (h.trainer) {
        if (h.data_offset + rom_bytes > size)
            return fail(msg, cap, "the file ends before the PRG and CHR ROM its header announces");
    } else if (after_header != rom_bytes) {
        // The length differs from the header's, so the database may know this image under another
        // CHR size. Without a match a longer file is still accepted and its surplus bytes are not
        // copied, while a shorter one is refused.
        const RomDbEntry* fix =
            romdb_find_length_fix(data + header_size, after_header, h.mapper, h.prg_rom_size, h.chr_rom_size);
        if (fix) h.chr_rom_size = fix->chr_rom_size;
        else if (after_header < rom_bytes)
            return fail(msg, cap, "the file ends before the PRG and CHR ROM its header announces");
    }

    // Saved before apply_correction overwrites them: the test below asks which board the header
    // named, not the one the row put in its place.
    const uint16_t header_mapper = h.mapper;
    const uint32_t header_prg_ram = h.prg_ram_size;
    const uint32_t header_prg_nvram = h.prg_nvram_size;
    const RomDbEntry* row =
        romdb_find_correction(data + h.data_offset, size_t(h.prg_rom_size) + h.chr_rom_size, h.mapper);
    if (row) {
        apply_correction(h, *row);
        // A header that states the RAM of these common boards is believed.
        const bool states_ram = ram_units != 0 && (header_mapper == board_mmc1 || header_mapper == board_uxrom ||
                                                   header_mapper == board_mmc3 || header_mapper == board_mmc1a);
        if (states_ram) {
            h.prg_ram_size = header_prg_ram;
            h.prg_nvram_size = header_prg_nvram;
            h.battery = h.prg_nvram_size != 0;
        }
        return true;
    }
    const bool no_ram = h.prg_ram_size == 0 && h.prg_nvram_size == 0;
    switch (h.mapper) {
    case board_irem_74hc161:  // Holy Diver's headers mark its switchable mirroring as four-screen
        // The four-screen bit becomes submapper 3 and is then cleared, because fits_board refuses
        // this board while four_screen is set.
        h.submapper = h.four_screen ? 3 : 0;
        h.four_screen = 0;
        break;
    case board_x1_005:
    case board_x1_005_chr_mirroring:
        if (no_ram) h.prg_ram_size = 128;
        break;
    case board_x1_017:
        if (no_ram) h.prg_ram_size = 5120;
        break;
    default: h.submapper = fallback_submapper(h); break;
    }
    return true;
}

uint32_t power_of_two_at_least(uint32_t n) {
    // Rounds 80 KB up to 128 KB and leaves an exact power alone; 0 gives 1. n must not exceed
    // 0x80000000, or p would shift out to 0 and the loop would not end.
    uint32_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// A PRG ROM whose size is no power of two (80 KB, 48 KB) sits in a buffer
// that is; the boards take "the last bank" from the buffer's end. On the
// cartridge the missing address lines repeat the chip, so the padding
// repeats the image's tail and the buffer ends with the image's last bank.
void repeat_tail_into_padding(uint8_t* prg, uint32_t size, uint32_t alloc) {
    // For 80 KB in a 128 KB buffer the padding is 48 KB: bytes 32-80 KB are copied to 80-128 KB.
    // The source ends where the destination starts, so memcpy is allowed, and a size that is
    // already a power of two copies nothing.
    const uint32_t padding = alloc - size;  // below size: alloc < 2 * size
    std::memcpy(prg + size, prg + size - padding, padding);
}

// The board's own rules; null when the header fits the board.
bool fits_mmc1(const NesHeaderInfo& h) {
    const uint32_t prg = h.prg_rom_size;
    const uint32_t chr = h.chr_rom_size + h.chr_ram_size + h.chr_nvram_size;
    const uint32_t ram = h.prg_ram_size + h.prg_nvram_size;
    if (h.four_screen || prg > 512 * kib || chr > 128 * kib || ram > 32 * kib) return false;
    // The MMC1's own PRG bank number reaches 256 KB; the bit above it comes from the CHR bank
    // registers, so larger PRG goes only with 8 KB of CHR.
    if (prg > 256 * kib && chr > 8 * kib) return false;
    // With both RAM and CHR above 8 KB, an NES 2.0 header passes only with 16 KB of RAM and at
    // most 64 KB of CHR. iNES 1.0 headers skip this test; their default of 32 KB from
    // ines1_default_prg_ram would fail it.
    if (h.is_nes2 && ram > 8 * kib && chr > 8 * kib) {
        const bool sub_ok = h.submapper == 0 || h.submapper == 3 || h.submapper == 7 ||
                            (h.submapper == 5 && prg == 32 * kib);
        return ram == 16 * kib && chr <= 64 * kib && sub_ok;
    }
    switch (h.submapper) {
    case 0:
    case 3:
    case 7: return true;
    case 1: return prg == 512 * kib && chr == 8 * kib && ram == 8 * kib;         // SUROM
    case 2: return prg <= 256 * kib && chr == 8 * kib && ram == 16 * kib;        // SOROM
    case 4: return chr == 8 * kib && ram == 32 * kib;                            // SXROM
    case 5: return prg == 32 * kib;                                              // SEROM, SHROM
    default: return false;
    }
}

bool fits_mmc5(const NesHeaderInfo& h) {
    if (h.submapper != 0 || h.four_screen || h.prg_rom_size > 1024 * kib || h.chr_rom_size > 1024 * kib)
        return false;
    // When both kinds of RAM are present each must be a chip of 8 or 32 KB, so 8 + 8 passes and 16
    // + 8 does not. A single kind is judged by its total instead.
    if (h.prg_ram_size && h.prg_nvram_size) {
        const auto chip = [](uint32_t s) { return s == 8 * kib || s == 32 * kib; };
        return chip(h.prg_ram_size) && chip(h.prg_nvram_size);
    }
    const uint32_t total = h.prg_ram_size + h.prg_nvram_size;
    return total == 0 || total == 8 * kib || total == 16 * kib || total == 32 * kib || total == 64 * kib ||
           total == 128 * kib;
}

// Compares the submapper and memory sizes with what each board allows; a board without a case only
// has to have submapper 0. validate has already made sure that exactly one of CHR ROM and CHR-RAM
// is present, so a bare chr_rom in a condition means that the board needs CHR ROM.
bool fits_board(const NesHeaderInfo& h) {
    const uint8_t sub = h.submapper;
    const uint32_t ram = h.prg_ram_size + h.prg_nvram_size;
    const uint32_t prg = h.prg_rom_size;
    const uint32_t chr_rom = h.chr_rom_size;
    switch (h.mapper) {
    case board_mmc1:
    case board_mmc1a: return fits_mmc1(h);
    case board_uxrom:
    case board_cnrom:
    case board_axrom:
    case board_vrc4ac:
    case board_bnrom:
    case board_vrc7: return sub <= 2;
    case board_mmc5: return fits_mmc5(h);
    case board_bandai_fcg:
        // The save memory is either absent or exactly 256 bytes, and submapper 4 accepts only the
        // first.
        return (sub == 0 || sub == 4 || sub == 5) && h.prg_ram_size == 0 &&
               (h.prg_nvram_size == 0 || (h.prg_nvram_size == 256 && sub != 4)) && prg <= 256 * kib &&
               chr_rom <= 256 * kib;
    case board_ss88006: return sub == 0 && !h.four_screen && ram <= 8 * kib;
    case board_namco163: return sub <= 5 && chr_rom && !h.four_screen && ram <= 8 * kib && (sub != 1 || ram == 0);
    case board_fds: return false;  // the disk system loads through its own path
    case board_vrc2b_vrc4ef:
    case board_vrc2c_vrc4bd: return sub <= 3;
    case board_g101: return sub <= 1 && !h.four_screen;
    case board_ntdec_2722: return sub == 0 && !h.four_screen && prg == 64 * kib && chr_rom <= 8 * kib && ram == 0;
    case board_sunsoft4: return sub == 0 && !h.four_screen && chr_rom && ram <= 8 * kib;
    case board_camerica:
    case board_dxrom:
    case board_quattro: return sub <= 1;
    case board_irem_74hc161: return (sub == 0 || sub == 1 || sub == 3) && !h.four_screen;
    case board_x1_005:
    case board_x1_017:
    case board_x1_005_chr_mirroring:
    case board_x1_017_reversed: return sub == 0 && !h.four_screen && ram <= 8 * kib;
    case board_oeka_kids:
        return sub == 0 && chr_rom == 0 && h.chr_ram_size + h.chr_nvram_size == 32 * kib && prg <= 128 * kib;
    case board_txsrom: return sub == 0 && !h.four_screen;
    case board_ba_jump2:
        return sub == 0 && h.prg_ram_size == 0 && h.prg_nvram_size == 8 * kib && chr_rom == 0 &&
               h.chr_ram_size == 8 * kib && h.chr_nvram_size == 0 && prg <= 512 * kib;
    case board_datach:
        return sub == 0 && h.prg_ram_size == 0 && (h.prg_nvram_size == 0 || h.prg_nvram_size == 128) &&
               chr_rom == 0 && h.chr_ram_size == 8 * kib && h.chr_nvram_size == 0 && prg <= 256 * kib;
    case board_lz93d50_24c01:
        return sub == 0 && h.prg_ram_size == 0 && h.prg_nvram_size == 128 && prg <= 256 * kib &&
               chr_rom <= 256 * kib;
    case board_cnrom_protected:
        return (sub == 0 || (sub >= 4 && sub <= 7)) && chr_rom == 8 * kib && ram == 0 && prg <= 32 * kib;
    case board_namco175:
        return (sub == 1 || sub == 2) && chr_rom && !h.four_screen && ram <= (sub == 1 ? 8 * kib : 0);
    default: return sub == 0;
    }
}

// Validation in its fixed order; false with the failed check in msg.
bool validate(const NesHeaderInfo& h, size_t size, char* msg, size_t cap) {
    if (!board_is_supported(h.mapper)) return fail(msg, cap, "board (mapper) %u is not supported", h.mapper);
    if (h.console_type != 0)
        return fail(msg, cap, "the header names console type %u; only the NES / Famicom is supported",
                    h.console_type);
    if (h.is_nes2 && h.timing == 3) return fail(msg, cap, "the header names an unknown CPU/PPU timing (3)");
    if (uint64_t(h.prg_ram_size) + h.prg_nvram_size > 128 * kib)
        return fail(msg, cap, "the header asks for more than 128 KB of PRG-RAM");
    if (uint64_t(h.chr_ram_size) + h.chr_nvram_size > 1024 * kib)
        return fail(msg, cap, "the header asks for more than 1 MB of CHR-RAM");
    if (h.prg_rom_size < 4 * kib) return fail(msg, cap, "the PRG ROM is smaller than 4 KB");
    if (h.data_offset + uint64_t(h.prg_rom_size) > size)
        return fail(msg, cap, "the file ends before the PRG ROM its header announces");
    // NES 2.0 headers skip the iNES 1.0 length check: the CHR ROM must be
    // there too before it is copied.
    if (!prg_and_chr_in_file(h, size))
        return fail(msg, cap, "the file ends before the CHR ROM its header announces");

    const uint32_t chr_ram = h.chr_ram_size + h.chr_nvram_size;
    bool fits;
    // The two boards with both CHR ROM and CHR-RAM are judged before the either-or rule, which
    // would refuse them. That rule compares two truth values: they are equal when both memories
    // are present or both are missing, and those are the failing cases.
    if (h.mapper == board_tqrom)
        fits = h.submapper == 0 && !h.four_screen && h.chr_ram_size == 8 * kib && h.chr_nvram_size == 0 &&
               h.chr_rom_size >= 1 && h.chr_rom_size <= 64 * kib;
    else if (h.mapper == board_lrog017)
        fits = h.submapper == 0 && h.four_screen && h.chr_rom_size >= 1 && h.chr_rom_size <= 32 * kib &&
               h.chr_ram_size == 8 * kib && h.chr_nvram_size == 0 && h.prg_rom_size <= 512 * kib;
    else if ((h.chr_rom_size != 0) == (chr_ram != 0))
        return fail(msg, cap, "board %u (%s) needs either CHR ROM or CHR-RAM: the header gives %s", h.mapper,
                    board_name(h.mapper), h.chr_rom_size ? "both" : "neither");
    else
        fits = fits_board(h);
    if (fits) return true;
    if (h.mapper == board_fds)
        return fail(msg, cap, "board 20 is the disk system's RAM adapter; disk programs load as disk images");
    return fail(msg, cap, "the header's submapper or memory sizes do not fit board %u (%s)", h.mapper,
                board_name(h.mapper));
}

void set_up_eeproms(const NesHeaderInfo& h) {
    // Both EEPROMs are reset on every image load, and their size stays 0 on boards without a case
    // below. The contents start as 0xFF, the erased state, and both lines start high, the idle
    // level of a serial bus.
    for (SerialEeprom* eeprom : {&cart.eeprom_a, &cart.eeprom_b}) {
        *eeprom = {};
        std::memset(eeprom->data, 0xFF, sizeof eeprom->data);
        eeprom->prev_clock = 1;
        eeprom->prev_data = 1;
    }
    switch (h.mapper) {
    case board_bandai_fcg:
    // fits_board has limited this size to 0, 128 or 256 bytes, so the cast to 16 bits loses
    // nothing.
    case board_lz93d50_24c01: cart.eeprom_a.size = uint16_t(h.prg_nvram_size); break;
    case board_datach:
        cart.eeprom_a.size = 256;  // the barcode unit's shared memory
        cart.eeprom_b.size = uint16_t(h.prg_nvram_size);
        break;
    default: break;
    }
}

}  // namespace

// Takes ownership of both buffers, which must come from malloc or calloc or be null, because the
// next call frees them. Clearing the cache flag keeps cart_prg_hash from returning the previous
// cartridge's hash.
void cart_install_buffers(uint8_t* prg, uint8_t* chr) {
    std::free(owned_prg);
    std::free(owned_chr);
    owned_prg = prg;
    owned_chr = chr;
    std::memset(&cart, 0, sizeof cart);
    cart_prg_hash_cached = 0;
}

bool cart_decode_header(const uint8_t* data, size_t size, NesHeaderInfo& out, char* msg, size_t cap) {
    if (!data || size < header_size) return fail(msg, cap, "the file is too short to hold an iNES header");
    if (std::memcmp(data, "NES\x1A", 4) != 0)
        return fail(msg, cap, "the file is not an iNES image (it does not start with \"NES\" and 0x1A)");

    // Decoding fills a local record that is copied to out only at the end, so a refused header
    // leaves out unchanged.
    NesHeaderInfo h{};
    const uint8_t flags6 = data[6];
    const uint8_t flags7 = data[7];
    // Byte 6 holds the low four bits of the board number and byte 7 the next four: 0x50 in both
    // gives 0x55, board 85.
    h.mapper = uint16_t((flags6 >> 4) | (flags7 & 0xF0));
    // Only the value 2 in bits 2-3 of byte 7 marks NES 2.0; the other three values are read as
    // iNES 1.0.
    h.is_nes2 = ((flags7 >> 2) & 3) == 2;
    h.vertical_mirroring = flags6 & 1;
    h.battery = (flags6 >> 1) & 1;
    h.trainer = (flags6 >> 2) & 1;
    h.four_screen = (flags6 >> 3) & 1;
    h.console_type = flags7 & 3;
    h.data_offset = h.trainer ? header_size + trainer_size : header_size;

    if (h.is_nes2) {
        // NES 2.0 adds bits 8-11 of the board number, which raises the range from 255 to 4095.
        h.mapper |= uint16_t((data[8] & 0x0F) << 8);
        h.submapper = data[8] >> 4;
        if (!nes2_rom_size(data[4], data[9] & 0x0F, 16 * kib, h.prg_rom_size))
            return fail(msg, cap, "the header's PRG ROM size (NES 2.0 exponent form) is out of range");
        if (!nes2_rom_size(data[5], data[9] >> 4, 8 * kib, h.chr_rom_size))
            return fail(msg, cap, "the header's CHR ROM size (NES 2.0 exponent form) is out of range");
        // Must follow the two size decodes, since the database lookup inside works on the PRG and
        // CHR sizes in h.
        decode_nes2(data, size, h);
    } else {
        h.prg_rom_size = data[4] * 16 * kib;
        h.chr_rom_size = data[5] * 8 * kib;
        if (!decode_ines1(data, size, h, msg, cap)) return false;
    }
    out = h;
    return true;
}

bool cart_load_image(const uint8_t* data, size_t size, char* msg, size_t cap) {
    NesHeaderInfo h;
    if (!cart_decode_header(data, size, h, msg, cap)) return false;
    if (!validate(h, size, msg, cap)) return false;

    const uint32_t chr_ram = h.chr_ram_size + h.chr_nvram_size;
    // On a board without CHR ROM the RAM itself is the main CHR memory. Where both exist the RAM
    // follows the padded ROM in the same buffer: 64 KB of ROM and 8 KB of RAM make 72 KB, with
    // chr_ram_offset at 64 KB.
    const uint32_t chr_data = h.chr_rom_size ? h.chr_rom_size : chr_ram;
    const uint32_t prg_alloc = power_of_two_at_least(h.prg_rom_size);
    const uint32_t chr_rom_alloc = power_of_two_at_least(std::max(4 * kib, chr_data));
    const uint32_t extra_chr_ram = h.chr_rom_size ? chr_ram : 0;  // boards 77 and 119
    uint8_t* prg = static_cast<uint8_t*>(std::calloc(prg_alloc, 1));
    uint8_t* chr = static_cast<uint8_t*>(std::calloc(size_t(chr_rom_alloc) + extra_chr_ram, 1));
    // Either allocation may have failed alone; free accepts the null one.
    if (!prg || !chr) {
        std::free(prg);
        std::free(chr);
        return fail(msg, cap, "out of memory for the cartridge's ROM");
    }
    std::memcpy(prg, data + h.data_offset, h.prg_rom_size);
    repeat_tail_into_padding(prg, h.prg_rom_size, prg_alloc);
    // With CHR-RAM the length is 0, nothing is copied and the buffer keeps the zeros from calloc.
    std::memcpy(chr, data + h.data_offset + h.prg_rom_size, h.chr_rom_size);

    cart_install_buffers(prg, chr);
    cart.prg_rom = prg;
    cart.prg_rom_size = h.prg_rom_size;
    // Pages are counted over the padded buffer while prg_rom_size stays the image's own: 80 KB
    // gives 32 pages of 4 KB, yet cart_prg_hash covers just the 80 KB.
    cart.prg_pages_4k = prg_alloc >> 12;
    cart.chr = chr;
    cart.chr_size = chr_data;
    cart.chr_pages_1k = chr_rom_alloc >> 10;
    cart.chr_is_ram = h.chr_rom_size == 0;
    cart.chr_ram_offset = h.chr_rom_size ? chr_rom_alloc : 0;
    cart.chr_ram_size = h.chr_rom_size ? extra_chr_ram : chr_data;
    cart.header = h;
    cart.board = h.mapper;
    cart.mirroring = h.vertical_mirroring ? mirroring_vertical : mirroring_horizontal;
    cart.prg_ram_size = h.prg_ram_size + h.prg_nvram_size;

    set_up_eeproms(h);
    // Has to come after cart_install_buffers, whose memset would turn these bytes back to 0.
    if (h.mapper == board_ba_jump2) std::memset(cart.prg_ram, 0xFF, 8 * kib);
    board_power_on();
    return true;
}

bool cart_load_disk_system(const uint8_t* bios, size_t bios_size, const uint8_t* image, size_t image_size,
                           const FdsOptions* options) {
    if (!bios || bios_size != fds_bios_size) return false;
    // malloc is enough for PRG because the BIOS fills the whole block; the CHR-RAM has no source
    // to copy and starts from zeros.
    uint8_t* prg = static_cast<uint8_t*>(std::malloc(fds_bios_size));
    uint8_t* chr = static_cast<uint8_t*>(std::calloc(fds_chr_ram_size, 1));
    // The image is parsed only once both buffers exist, and any of the three failures frees
    // whatever was allocated.
    if (!prg || !chr || !fds_parse_image(image, image_size, options)) {
        std::free(prg);
        std::free(chr);
        return false;
    }
    std::memcpy(prg, bios, fds_bios_size);
    cart_install_buffers(prg, chr);
    cart.board = 20;
    cart.prg_rom = prg;
    cart.prg_rom_size = fds_bios_size;
    cart.prg_pages_4k = fds_bios_size >> 12;
    cart.chr = chr;
    cart.chr_size = fds_chr_ram_size;
    cart.chr_pages_1k = fds_chr_ram_size >> 10;
    cart.chr_is_ram = 1;
    cart.chr_ram_offset = 0;
    cart.chr_ram_size = fds_chr_ram_size;
    // A disk has no iNES header, so these fields are filled in by hand. The rest stay 0 from the
    // install, which makes cart_header_pal return false.
    cart.header.prg_rom_size = fds_bios_size;
    cart.header.prg_ram_size = fds_adapter_ram_size;
    cart.header.chr_ram_size = fds_chr_ram_size;
    cart.header.mapper = 20;
    cart.header.vertical_mirroring = 1;
    cart.prg_ram_size = fds_adapter_ram_size;
    cart.mirroring = mirroring_vertical;
    board_power_on();
    return true;
}
