// Finds the game's code: instruction starts reached by following control flow
// from the vectors and from further entry points (the interpreter's miss
// logs of earlier runs), each keyed by the bank and CPU page it runs at.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "tools/translator/board_model.h"

constexpr uint32_t chunk_size = 4096;
constexpr uint32_t max_banks = 32;

// An entry point: a CPU address ($8000-$FFFF) run while `bank` is mapped at
// its page.
struct EntryPoint {
    uint32_t bank;
    uint16_t address;
};

// The code of one bank as it runs at one CPU page.
struct ChunkCode {
    std::bitset<chunk_size> starts;
};

struct CodeMap {
    const uint8_t* prg = nullptr;
    uint32_t bank_count = 0;
    uint32_t translated_banks = 0;  // the first 128 KB of PRG ROM have dispatch rows
    std::array<std::array<ChunkCode, 8>, max_banks> chunks;  // [bank][page]
    std::vector<uint8_t> code_bytes;                         // bitmap over 128 KB of PRG ROM
    std::vector<uint8_t> folded_bytes;
    uint32_t instructions = 0;
    uint32_t unresolved_targets = 0;  // jumps into a page whose bank the board leaves open
    uint32_t refused_entries = 0;     // entries whose instruction cannot be translated
    uint32_t jams_reached = 0;        // jam opcodes met

    uint8_t rom(uint32_t bank, uint32_t offset) const {
        return prg[(bank * chunk_size + offset) & (bank_count * chunk_size - 1)];
    }
};

// Instruction bytes that run past $FFFF, or into a next bank the ROM does not
// have, cannot be translated.
CodeMap find_code(const uint8_t* prg, uint32_t bank_count, const PrgPlacements& placements,
                  const std::vector<EntryPoint>& extra_entries);

// The entry points of the vectors at $FFFA-$FFFF of every bank the board can
// show at $F000 (those of banks other than the power-on one only when the
// code they lead to looks like code).
std::vector<EntryPoint> vector_entries(const uint8_t* prg, uint32_t bank_count, const PrgPlacements& placements);

// True when the instruction at (bank, page, offset) runs on into the next
// CPU page (it starts at $xFFE or $xFFF with bytes beyond).
bool straddles(const CodeMap& code, uint32_t bank, uint32_t offset);
int instruction_length(uint8_t opcode);
