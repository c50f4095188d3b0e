/*
 * Checks a cartridge record against a constant table of limits for board-specific fields. Each row
 * names a board family, perhaps a single board, a byte offset into the record and the inclusive
 * limits of one or more adjacent values. board_fields_in_range finds the family from the record's
 * own board number, picks the matching rows and reads every value through value_at, which turns
 * raw bytes into a signed 32-bit number. Nothing is written, to the record or to the live
 * cartridge.
 */
#include "cartridge/board_state_ranges.h"

#include <cstring>
#include <iterator>

#include "cartridge/board_namco.h"
#include "cartridge/board_sunsoft.h"
#include "cartridge/fds_audio.h"
#include "cartridge/mmc5_state.h"
#include "cartridge/sunsoft5b_sound.h"
#include "cartridge/vrc6_sound.h"
#include "records/board_table.h"

namespace {

// One field, or a run of equal fields, and the values it may hold. Fields
// not listed are free: every value is one the board can hold, or its users
// mask it first.
struct FieldRange {
    // Must match the family board_traits gives for the record's board, or the row is skipped.
    BoardFamily family;
    uint16_t board;  // any_board: every board of the family
    // Offsets count from the start of CartDescriptor, not of the board's block, so one base
    // pointer serves all rows.
    uint32_t offset;  // in the cartridge record
    // Must be 1 or 2: value_at reads anything other than 1 as a 16-bit word.
    uint8_t size;     // bytes of one value, little-endian
    bool is_signed;
    uint8_t count;    // values in a row
    // Both ends are allowed values. They are signed 32-bit so that the same comparison serves
    // signed fields and the full range of a 16-bit one.
    int32_t low, high;
};

// A marker in the board column, so no row can use this number for a real board.
constexpr uint16_t any_board = 0xFFFF;
constexpr uint32_t regs_at = offsetof(CartDescriptor, regs);
constexpr uint32_t mmc5_at = regs_at + offsetof(BoardRegs, mmc5);
// The sound state begins 40 bytes into the disk system's block. If the data before it changes
// size, this offset must change too, or the checks read the wrong bytes.
constexpr uint32_t fds_sound_at = regs_at + offsetof(BoardRegs, fds) + 40;
constexpr uint32_t namco_at = regs_at + offsetof(BoardRegs, namco);
constexpr uint32_t fme7_at = regs_at + offsetof(BoardRegs, fme7);
constexpr uint32_t sunsoft5b_at = regs_at + offsetof(BoardRegs, sunsoft5b);
constexpr uint32_t vrc6_at = regs_at + offsetof(BoardRegs, vrc6);

// Covers unsigned bytes from 0 to high. A field with a lower limit other than 0, or a signed one,
// needs a full row, as mod_counter has.
constexpr FieldRange byte_field(BoardFamily family, uint16_t board, uint32_t offset, int32_t high, uint8_t count = 1) {
    return {family, board, offset, 1, false, count, 0, high};
}
// Here count is in words: a count of 12 covers 24 bytes.
constexpr FieldRange word_field(BoardFamily family, uint16_t board, uint32_t offset, int32_t high, uint8_t count = 1) {
    return {family, board, offset, 2, false, count, 0, high};
}

// Expands to a bare sum without brackets, which works because each use is a whole argument or
// initializer.
#define MMC5(field) mmc5_at + offsetof(Mmc5State, field)
#define FDS_SOUND(field) fds_sound_at + offsetof(FdsSoundState, field)
// The limit is the highest legal value, not the number of values: a field that steps through 0-7
// has 7. The VRC6 fields are listed twice because the board column holds one board, and any_board
// would apply them to the whole VRC family. A new field that indexes a table or sets a shift needs
// a row here if its users don't mask it.
constexpr FieldRange field_ranges[] = {
    byte_field(BoardFamily::mmc5, any_board, MMC5(prg_mode), 3),
    byte_field(BoardFamily::mmc5, any_board, MMC5(chr_mode), 3),
    byte_field(BoardFamily::mmc5, any_board, MMC5(ram_protect), 3, 2),
    byte_field(BoardFamily::mmc5, any_board, MMC5(exram_mode), 3),
    byte_field(BoardFamily::mmc5, any_board, MMC5(fill_attribute), 3),
    byte_field(BoardFamily::mmc5, any_board, MMC5(chr_upper), 3),
    byte_field(BoardFamily::mmc5, any_board, MMC5(idle_cycles), 3),
    byte_field(BoardFamily::mmc5, any_board, MMC5(sound_enables), 3),
    word_field(BoardFamily::mmc5, any_board, MMC5(chr), 0x3FF, 12),
    word_field(BoardFamily::mmc5, any_board, MMC5(split_index), 0x3FF),
    word_field(BoardFamily::mmc5, any_board, MMC5(frame_step), 7456),
    byte_field(BoardFamily::mmc5, any_board, MMC5(pulse[0].duty_step), 7),
    byte_field(BoardFamily::mmc5, any_board, MMC5(pulse[1].duty_step), 7),
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(wave), 63, 64),
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(vol_speed), 63),
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(vol_gain), 63),
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(mod_speed), 63),
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(mod_gain), 63),
    word_field(BoardFamily::disk_system, any_board, FDS_SOUND(wave_freq), 0xFFF),
    word_field(BoardFamily::disk_system, any_board, FDS_SOUND(mod_freq), 0xFFF),
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(master_vol), 3),
    {BoardFamily::disk_system, any_board, FDS_SOUND(mod_counter), 1, true, 1, -64, 63},
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(mod_pos), 63),
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(mod_table), 7, 64),
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(wave_pos), 63),
    byte_field(BoardFamily::disk_system, any_board, FDS_SOUND(level), 63),
    byte_field(BoardFamily::vrc, board_vrc6a, vrc6_at + offsetof(Vrc6Sound, duty_step), 15, 2),
    byte_field(BoardFamily::vrc, board_vrc6b, vrc6_at + offsetof(Vrc6Sound, duty_step), 15, 2),
    byte_field(BoardFamily::vrc, board_vrc6a, vrc6_at + offsetof(Vrc6Sound, saw_step), 13),
    byte_field(BoardFamily::vrc, board_vrc6b, vrc6_at + offsetof(Vrc6Sound, saw_step), 13),
    byte_field(BoardFamily::namco, any_board, namco_at + offsetof(NamcoRegs, sound_address), 127),
    byte_field(BoardFamily::namco, any_board, namco_at + offsetof(NamcoRegs, sound_divider), 14),
    byte_field(BoardFamily::namco, any_board, namco_at + offsetof(NamcoRegs, sound_channel), 7),
    byte_field(BoardFamily::sunsoft, board_fme7, fme7_at + offsetof(Fme7Regs, command), 15),
    byte_field(BoardFamily::sunsoft, board_fme7, fme7_at + offsetof(Fme7Regs, mirroring), 3),
    byte_field(BoardFamily::sunsoft, board_fme7, sunsoft5b_at + offsetof(Sunsoft5bSound, divider), 15),
    byte_field(BoardFamily::sunsoft, board_fme7, sunsoft5b_at + offsetof(Sunsoft5bSound, envelope_level), 31),
};
#undef MMC5
#undef FDS_SOUND

int32_t value_at(const CartDescriptor& record, const FieldRange& range, unsigned index) {
    // Steps by the value size: index 2 of a word field is 4 bytes past the field's offset.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(&record) + range.offset + index * range.size;
    // The sign matters for mod_counter: a stored byte of 0xFF must read as -1, which is in range,
    // and not as 255.
    if (range.size == 1) return range.is_signed ? int32_t(int8_t(*at)) : int32_t(*at);
    uint16_t word;
    // Copying the bytes avoids a misaligned word read, as an offset in the table need not be even.
    std::memcpy(&word, at, sizeof word);  // the host is little-endian, as the state files are
    return range.is_signed ? int32_t(int16_t(word)) : int32_t(word);
}

}  // namespace

bool board_fields_in_range(const CartDescriptor& record) {
    // The board comes from the record being checked, so the result does not depend on the
    // cartridge now in use.
    const BoardInfo& row = board_traits(record.board);
    for (const FieldRange& range : field_ranges) {
        if (range.family != row.family || (range.board != any_board && range.board != record.board)) continue;
        for (unsigned i = 0; i < range.count; ++i) {
            const int32_t value = value_at(record, range, i);
            // One bad value rejects the whole record; it is not clamped.
            if (value < range.low || value > range.high) return false;
        }
    }
    // Also reached when no row matches, so a board without limits passes.
    return true;
}
