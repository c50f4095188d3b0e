/*
 * Traces 6502 control flow through PRG ROM with a work list. Entries from the vectors and the
 * caller seed a Finder, which sweeps forward from each one and queues the targets of branches,
 * calls and absolute jumps. bank_reached turns a target address into a bank, since the address
 * alone does not name one. Findings gather in the CodeMap, whose start bits also serve as the
 * record of visited places and so bring the loop to an end.
 */
#include "tools/translator/code_finder.h"

#include "core/cpu_decode.h"
#include "core/cpu_execute.h"

namespace {

using cpu_decode::Access;
using cpu_decode::Mode;
using cpu_decode::Pattern;

struct Work {
    uint32_t bank;
    uint32_t page;
    uint32_t offset;
};

// Bit 0 of byte 0 comes first: index 13 sets bit 5 of byte 1.
void set_bit(std::vector<uint8_t>& bitmap, uint32_t index) { bitmap[index >> 3] |= uint8_t(1u << (index & 7)); }

// Bytes that the translated code holds as constants: the opcode and every
// operand except an immediate, which the code takes from its fetch.
bool operand_is_folded(Pattern pattern) { return pattern != Pattern::read_imm; }

// Holds references to the map it fills and to the placements, so both must outlive it. The order
// in which work is taken does not change which starts are found.
class Finder {
public:
    Finder(CodeMap& code, const PrgPlacements& placements) : code_(code), placements_(placements) {}

    void add(uint32_t bank, uint16_t address) {
        if (address < 0x8000 || bank >= code_.translated_banks) return;
        // Address $C123 becomes page 4, offset $123.
        work_.push_back({bank, uint32_t(address >> 12) & 7, address & 0xFFFu});
    }

    // Adds the target of a transfer made by code of `bank` at `page`.
    void add_target(uint32_t bank, uint32_t page, uint16_t target) {
        if (target < 0x8000) return;  // RAM code is the interpreter's (or a RAM view's)
        const uint32_t target_page = (target >> 12) & 7;
        const int reached = bank_reached(placements_, bank, page, target_page);
        // Only targets whose bank is unknown are counted; a known bank past the translated range
        // is dropped without a count.
        if (reached < 0) {
            code_.unresolved_targets += 1;
            return;
        }
        if (uint32_t(reached) >= code_.translated_banks) return;
        work_.push_back({uint32_t(reached), target_page, target & 0xFFFu});
    }

    void run() {
        while (!work_.empty()) {
            const Work w = work_.back();
            work_.pop_back();
            sweep(w);
        }
    }

private:
    // Follows straight-line code from one entry until a transfer ends it or
    // it meets code already found.
    void sweep(Work w) {
        for (;;) {
            ChunkCode& chunk = code_.chunks[w.bank][w.page];
            // Reaching a known start ends the sweep, because everything after it was followed or
            // queued the first time. This also makes duplicate entries and loops harmless.
            if (chunk.starts[w.offset]) return;
            const uint16_t pc = uint16_t(0x8000 + w.page * chunk_size + w.offset);
            const uint8_t opcode = code_.rom(w.bank, w.offset);
            const cpu_decode::Decoded decoded = cpu_decode::decode_table[opcode];
            const uint32_t length = uint32_t(instruction_length(opcode));
            // The refusal comes before the start is marked, so reaching the same place again
            // counts it again.
            if (w.offset + length > chunk_size && (w.page == 7 || w.bank + 1 >= code_.translated_banks)) {
                code_.refused_entries += 1;
                return;
            }
            chunk.starts[w.offset] = true;
            code_.instructions += 1;
            // The bitmaps are indexed by ROM offset, not CPU address, so code found at two pages
            // sets the same bits, while instructions counts it once per page.
            const uint32_t rom_offset = w.bank * chunk_size + w.offset;
            for (uint32_t i = 0; i < length; ++i) {
                set_bit(code_.code_bytes, rom_offset + i);
                if (i == 0 || operand_is_folded(decoded.pattern)) set_bit(code_.folded_bytes, rom_offset + i);
            }
            // An operand past the end of the chunk is read from the next bank in ROM order. For
            // shorter instructions these bytes may belong to what follows, and the switch uses
            // them only where the pattern has such an operand.
            const uint8_t b1 = code_.rom(w.bank + (w.offset + 1) / chunk_size, (w.offset + 1) % chunk_size);
            const uint8_t b2 = code_.rom(w.bank + (w.offset + 2) / chunk_size, (w.offset + 2) % chunk_size);
            const uint16_t absolute = uint16_t(b2 << 8 | b1);
            // An instruction ending at $FFFF wraps this to $0000, which the check after the switch
            // takes as the end of the sweep.
            const uint16_t next = uint16_t(pc + length);
            switch (decoded.pattern) {
            // The offset is signed and counts from the next instruction: a branch at $8010 with
            // operand $FB goes to $8012 - 5 = $800D. The sweep then goes on with the path not
            // taken.
            case Pattern::branch: add_target(w.bank, w.page, uint16_t(next + int8_t(b1))); break;
            case Pattern::jsr: add_target(w.bank, w.page, absolute); break;
            case Pattern::jmp_abs: add_target(w.bank, w.page, absolute); return;
            case Pattern::jmp_ind:
            case Pattern::rts:
            case Pattern::rti:
            case Pattern::brk:
            case Pattern::kil:
            case Pattern::invalid: code_.jams_reached += 1; return;
            default: break;
            }
            // Straight on, possibly into the next CPU page.
            if (next < 0x8000) return;
            w.offset += length;
            if (w.offset >= chunk_size) {
                // The next page may show an unrelated bank, so the address is resolved like a
                // jump. A three-byte instruction at offset $FFE continues at offset 1.
                add_target(w.bank, w.page, next);
                return;
            }
        }
    }

    CodeMap& code_;
    const PrgPlacements& placements_;
    std::vector<Work> work_;
};

}  // namespace

int instruction_length(uint8_t opcode) { return cpu_exec::length_of(cpu_decode::grid::modes[opcode]); }

bool straddles(const CodeMap& code, uint32_t bank, uint32_t offset) {
    // Three bytes at $FFD end exactly at the chunk's edge and do not straddle; at $FFE they do.
    return offset + uint32_t(instruction_length(code.rom(bank, offset))) > chunk_size;
}

namespace {

// The map's rom() wraps offsets with a mask, so bank_count must be a power of two. The bitmaps
// have their full 16384 bytes even for a small ROM.
CodeMap empty_code_map(const uint8_t* prg, uint32_t bank_count) {
    CodeMap code;
    code.prg = prg;
    code.bank_count = bank_count;
    code.translated_banks = bank_count < max_banks ? bank_count : max_banks;
    code.code_bytes.assign(max_banks * chunk_size / 8, 0);
    code.folded_bytes.assign(max_banks * chunk_size / 8, 0);
    return code;
}

// Code reached from an entry that runs into a jam opcode is almost surely
// data read as code: the vectors of a bank that never holds them.
bool plausible_entry(const uint8_t* prg, uint32_t bank_count, const PrgPlacements& placements, EntryPoint entry) {
    CodeMap trial = empty_code_map(prg, bank_count);
    Finder finder(trial, placements);
    finder.add(entry.bank, entry.address);
    finder.run();
    return trial.jams_reached == 0;
}

}  // namespace

std::vector<EntryPoint> vector_entries(const uint8_t* prg, uint32_t bank_count, const PrgPlacements& placements) {
    std::vector<EntryPoint> entries;
    for (uint32_t bank = 0; bank < bank_count; ++bank) {
        if (!placements.seen[7][bank]) continue;
        const bool power_on_bank = int(bank) == placements.power_on_bank[7];
        for (uint32_t vector = 0xFFA; vector < 0x1000; vector += 2) {
            const uint8_t* at = prg + bank * chunk_size + vector;
            // Vectors are stored low byte first.
            const uint16_t target = uint16_t(at[1] << 8 | at[0]);
            if (target < 0x8000) continue;
            // The vector is read with this bank at page 7, so its target is resolved from that
            // same mapping.
            const int reached = bank_reached(placements, bank, 7, (target >> 12) & 7);
            if (reached < 0) continue;
            const EntryPoint entry{uint32_t(reached), target};
            if (power_on_bank || plausible_entry(prg, bank_count, placements, entry)) entries.push_back(entry);
        }
    }
    return entries;
}

CodeMap find_code(const uint8_t* prg, uint32_t bank_count, const PrgPlacements& placements,
                  const std::vector<EntryPoint>& extra_entries) {
    CodeMap code = empty_code_map(prg, bank_count);
    Finder finder(code, placements);
    for (const EntryPoint& entry : vector_entries(prg, bank_count, placements)) finder.add(entry.bank, entry.address);
    for (const EntryPoint& entry : extra_entries) finder.add(entry.bank, entry.address);
    finder.run();
    return code;
}
