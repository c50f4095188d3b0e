#include "core/native_dispatch.h"

#include "cartridge/board.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "records/cart.h"
#include "records/rom_patches.h"

bool native_charged_instructions_forbidden;
uint64_t native_charged_blocks;

namespace {

uint32_t banks_with_code_at(uint32_t page) {
    uint32_t banks = 0;
    for (uint32_t bank = 0; bank < native_bank_count; ++bank) {
        const uint32_t index = bank * 8 + page;
        if (native_tables.plain[index].start_bitmap || native_tables.profiling[index].start_bitmap)
            banks |= 1u << bank;
    }
    return banks;
}

}  // namespace

// The tables are constant-initialised, so they are complete before this runs.
const uint32_t native_banks_with_code[8] = {banks_with_code_at(0), banks_with_code_at(1), banks_with_code_at(2),
                                            banks_with_code_at(3), banks_with_code_at(4), banks_with_code_at(5),
                                            banks_with_code_at(6), banks_with_code_at(7)};

namespace {

inline bool bit_of(const uint8_t* bitmap, uint32_t index) { return (bitmap[index >> 3] >> (index & 7)) & 1; }

// A ROM read patch that gives an opcode or an address operand another byte
// would leave the translated code running on its built constants while the
// interpreter decodes the patched byte. Immediate operands are fetched, so a
// patch there keeps translated code valid. An address patch acts on whatever
// bank is mapped at its address, so it is judged with the current map; the
// map cannot change inside a piece (a piece ends after any write at $4020 or
// above), so checking before each piece is enough.
bool rom_patches_change_code() {
    const uint32_t rom_size = cart.prg_rom ? cart.prg_rom_size : 0;
    for (int i = 0; i < cyc_rom_patch_count() && i < rom_patch_capacity; ++i) {
        const RomReadPatch& patch = rom_patches[i];
        uint32_t offset;
        if (patch.by_file_offset) {
            offset = patch.offset;
            if (offset >= rom_size || cart.prg_rom[offset] != patch.compare) continue;
        } else {
            if (patch.address < 0x8000 || !board_addr_is_prg_rom(patch.address)) continue;
            offset = cart.prg_map[(patch.address >> 12) & 7] + (patch.address & 0xFFFu);
            if (offset >= rom_size) continue;
        }
        if (patch.value != cart.prg_rom[offset] && native_is_folded_byte(offset)) return true;
    }
    return false;
}

// False, with code_patched raised, when a ROM read patch now changes
// translated code: from here on the interpreter runs it.
bool code_unpatched() {
    if (cyc_rom_patch_count() == 0) [[likely]]
        return true;
    if (!rom_patches_change_code()) return true;
    code_patched = 1;
    return false;
}

inline bool may_run_translated_at(uint16_t pc) {
    return board_addr_is_prg_rom(pc) && board_prg_outer_bank_settled() && code_unpatched();
}

}  // namespace

const NativeChunkEntry* native_lookup(uint16_t pc, uint16_t& offset) {
    const uint32_t bank = bus_prg_bank_of(pc);
    if (bank >= native_bank_count) return nullptr;
    offset = pc & 0xFFF;
    const uint32_t page = (pc >> 12) & 7;
    const uint32_t index = bank * 8 + page;
    const NativeChunkEntry& entry = pc_histogram_on ? native_tables.profiling[index] : native_tables.plain[index];
    if (offset >= 0xFFE) {
        const StraddleRow& row = native_tables.straddle[index * 2 + (offset - 0xFFE)];
        if (row.following_bytes && row.must_follow) {
            // After $FFFF come CPU RAM and I/O, never the next bank: an
            // instruction at $FFFE or $FFFF can only be interpreted.
            if (page == 7) return nullptr;
            if (bus_prg_bank_of(uint16_t(pc + 0x1000)) != bank + 1) return nullptr;
        }
    }
    if (!entry.start_bitmap) return nullptr;
    return &entry;
}

bool native_can_enter_listed(uint16_t pc) {
    if (!may_run_translated_at(pc)) return false;
    uint16_t offset;
    const NativeChunkEntry* entry = native_lookup(pc, offset);
    return entry && bit_of(entry->start_bitmap, offset);
}

void native_run() {
    if (leave_native) return;
    while (!dispatch_stop) {
        if (cpu.jammed) return;
        const uint16_t pc = cpu.pc;
        if (!may_run_translated_at(pc)) return;
        uint16_t offset;
        const NativeChunkEntry* entry = native_lookup(pc, offset);
        if (!entry || !bit_of(entry->start_bitmap, offset)) return;
        const PieceFunction piece = entry->pieces[offset >> 10];
        if (!piece) return;
        const uint64_t cycles = clock_bus.hw.cycles;
        const uint64_t budget_cycles = bus_budget_count;
        piece();
        if (leave_native) return;
        // A piece always runs at least the opcode fetch of its first
        // instruction; one that did nothing would be entered again forever.
        if (cpu.pc == pc && clock_bus.hw.cycles == cycles && bus_budget_count == budget_cycles) return;
    }
}

bool native_is_translated_byte(uint32_t rom_offset) {
    return rom_offset < native_rom_bytes && bit_of(native_tables.code_bytes, rom_offset);
}

bool native_is_folded_byte(uint32_t rom_offset) {
    return rom_offset < native_rom_bytes && bit_of(native_tables.folded_bytes, rom_offset);
}
