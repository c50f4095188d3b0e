// Entry into the build's translated code. Translated code is keyed by where a
// 4 KB bank of PRG ROM sits in the CPU address space, since the same bytes
// assemble to different code at different addresses: an entry per bank and
// CPU page holds the bitmap of instruction starts and the piece functions
// (one per 1 KB). The tables are generated with the translated units; the
// default build links empty tables (core/native_tables_empty.cpp), so no pc
// can be entered and every step interprets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/cart.h"
#include "records/rom_patches.h"

// Runs translated instructions from CpuRegisters.pc and returns with the
// next pc stored.
using PieceFunction = void (*)();

struct NativeChunkEntry {
    const uint8_t* start_bitmap;   // 512 bytes: bit (offset & 7) of byte offset >> 3; null = no code here
    const PieceFunction* pieces;   // four: offsets $000-$3FF, $400-$7FF, $800-$BFF, $C00-$FFF; null = none
};

// An instruction that starts at offset $FFE or $FFF of its chunk and runs on
// into the next CPU page.
struct StraddleRow {
    uint32_t next_chunk_offset;  // PRG ROM offset of the following 4 KB
    uint8_t following_bytes;     // the instruction's bytes in the following chunk; 0 = empty row
    uint8_t must_follow;         // 1: the next CPU page must map the next 4 KB bank
    uint8_t unused[2];
};
static_assert(sizeof(StraddleRow) == 8);
static_assert(offsetof(StraddleRow, following_bytes) == 4);
static_assert(offsetof(StraddleRow, must_follow) == 5);

constexpr uint32_t native_bank_count = 32;  // 128 KB of PRG ROM
constexpr uint32_t native_entry_count = native_bank_count * 8;
constexpr uint32_t native_rom_bytes = native_bank_count * 4096;

struct NativeTables {
    NativeChunkEntry profiling[native_entry_count];  // variant A: tells the PC histogram every instruction start
    NativeChunkEntry plain[native_entry_count];      // variant B
    StraddleRow straddle[native_entry_count * 2];    // (bank x 8 + page) x 2 + (offset - $FFE)
    uint8_t code_bytes[native_rom_bytes / 8];        // every byte of a translated instruction
    uint8_t folded_bytes[native_rom_bytes / 8];      // the bytes the code holds as constants: opcodes and
                                                     // address operands (immediates are fetched)
};

// One definition per program: empty in the default build, generated in a
// game build (which links its own definition ahead of the library's).
extern const NativeTables native_tables;

// The entry of pc's bank and page, with offset := pc AND $FFF; null when the
// build has none or an instruction at $xFFE/$xFFF needs a following bank
// that is not mapped.
const NativeChunkEntry* native_lookup(uint16_t pc, uint16_t& offset);
// Per CPU page ((pc >> 12) AND 7), bit b set when bank b has an entry in
// either variant of the tables. Worked out once from the constant tables;
// all clear in a build without translated code.
extern const uint32_t native_banks_with_code[8];
// native_can_enter after the quick test.
bool native_can_enter_listed(uint16_t pc);
// Translated code can run the instruction at pc now. Most interpreted steps
// ask where the build has no entry at all: that answer is one table test.
// While ROM patches exist the full test runs, since it is the one that
// notices a patch of translated code.
inline bool native_can_enter(uint16_t pc) {
    const uint32_t page = (pc >> 12) & 7;
    const uint32_t bank = cart.prg_map[page] >> 12;  // bus_prg_bank_of
    const bool listed = bank < native_bank_count && ((native_banks_with_code[page] >> bank) & 1);
    if (!listed && cyc_rom_patch_count() == 0) [[likely]]
        return false;
    return native_can_enter_listed(pc);
}
// Tests compare translated instructions charged in one step
// (core/cpu_translated.h) with the same run cycle by cycle.
extern bool native_charged_instructions_forbidden;
// Blocks of translated instructions run with their cycles charged in one
// step since the process started (tests show the path is taken).
extern uint64_t native_charged_blocks;
// Runs translated pieces from the current pc until it cannot continue.
void native_run();
// The byte at this PRG ROM offset belongs to a translated instruction.
bool native_is_translated_byte(uint32_t rom_offset);
// The byte at this PRG ROM offset is an opcode or address operand that the
// translated code holds as a constant.
bool native_is_folded_byte(uint32_t rom_offset);
