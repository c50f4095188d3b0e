// The address cycles of the 6502 addressing modes: each helper performs the
// bus cycles that come before the data access and returns the effective
// address. Dummy reads are real bus cycles: a read of a PPU or APU register
// here has its side effects (cpu_dummy_reads).
#pragma once

#include <cstdint>

#include "core/cpu.h"

namespace cpu_modes {

// Cycle 2 (and 3): the operand bytes after the opcode.
inline uint8_t operand_byte(uint16_t pc) { return cpu_read_cycle(uint16_t(pc + 1)); }
inline uint16_t operand_word(uint16_t pc) {
    const uint8_t low = cpu_read_cycle(uint16_t(pc + 1));
    const uint8_t high = cpu_read_cycle(uint16_t(pc + 2));
    return uint16_t(high << 8 | low);
}

// zp,X and zp,Y: the CPU reads the unindexed zero-page address while it adds
// the index, and the sum wraps inside page zero.
inline uint16_t zero_page_indexed(uint16_t pc, uint8_t index) {
    const uint8_t base = operand_byte(pc);
    cpu_read_cycle(base);
    return uint8_t(base + index);
}

// abs,X, abs,Y and (zp),Y: the first try reads with the low byte carried and
// the high byte not yet fixed. Reads use that cycle when no page was crossed;
// stores and read-modify-writes always spend it as a dummy read.
inline uint16_t indexed(uint16_t base, uint8_t index, bool always_dummy) {
    const uint16_t target = uint16_t(base + index);
    if (always_dummy || ((base ^ target) & 0xFF00)) cpu_read_cycle(uint16_t((base & 0xFF00) | (target & 0xFF)));
    return target;
}

// (zp,X): dummy read of the pointer while X is added; both pointer bytes
// come from page zero ((pointer + 1) AND $FF).
inline uint16_t indirect_x(uint16_t pc) {
    const uint8_t pointer = operand_byte(pc);
    cpu_read_cycle(pointer);
    const uint8_t at = uint8_t(pointer + cpu.x);
    const uint8_t low = cpu_read_cycle(at);
    const uint8_t high = cpu_read_cycle(uint8_t(at + 1));
    return uint16_t(high << 8 | low);
}

// (zp),Y before indexing: the pointer read from page zero, wrapping.
inline uint16_t indirect_y_base(uint16_t pc) {
    const uint8_t pointer = operand_byte(pc);
    const uint8_t low = cpu_read_cycle(pointer);
    const uint8_t high = cpu_read_cycle(uint8_t(pointer + 1));
    return uint16_t(high << 8 | low);
}

}  // namespace cpu_modes
