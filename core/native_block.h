// Which translated instructions touch only memory that nothing but the CPU
// sees, and how many cycles they take at most: the translator groups runs of
// them into blocks whose cycles are charged in one step (core/cpu_translated.h),
// and the generated code asks the same of each instruction.
#pragma once

#include <array>
#include <cstdint>

#include "core/cpu_decode.h"

// What an opcode's operands must be for its cycles to touch only memory
// that nothing but the CPU sees.
enum class NativeMemoryRule : uint8_t {
    never,
    always,            // zero page, or a jump the build knows
    ram_absolute,      // an absolute address in CPU RAM
    ram_indexed,       // an absolute base that any index keeps in CPU RAM
    next_in_page,      // the byte after the operand (a dummy read) in the instruction's page
    branch_in_page,    // that, and the branch target too
};

constexpr NativeMemoryRule native_memory_rule_of(uint8_t opcode) {
    using cpu_decode::Mode;
    using enum cpu_decode::Pattern;
    using enum NativeMemoryRule;
    const cpu_decode::Pattern pattern = cpu_decode::decode_table[opcode].pattern;
    const cpu_decode::MemoryShape shape = cpu_decode::memory_shape_of(pattern);
    if (shape.access == cpu_decode::Access::read || shape.access == cpu_decode::Access::write ||
        shape.access == cpu_decode::Access::modify) {
        if (shape.mode == Mode::zpg || shape.mode == Mode::zpx || shape.mode == Mode::zpy) return always;
        if (shape.mode == Mode::abs) return ram_absolute;
        if (shape.mode == Mode::abx || shape.mode == Mode::aby) return ram_indexed;
        return never;
    }
    if (pattern == read_imm || pattern == implied || pattern == pha || pattern == php || pattern == pla ||
        pattern == plp)
        return next_in_page;
    if (pattern == branch) return branch_in_page;
    return pattern == jsr || pattern == jmp_abs ? always : never;
}

constexpr std::array<NativeMemoryRule, 256> native_memory_rules = [] {
    std::array<NativeMemoryRule, 256> rules{};
    for (int opcode = 0; opcode < 256; ++opcode) rules[opcode] = native_memory_rule_of(uint8_t(opcode));
    return rules;
}();

// Whether every cycle of the rest of the instruction at pc (opcode, then b1
// and b2) reads or writes only CPU RAM, the stack or the build's bytes of
// the instruction's own ROM page, at addresses the build knows or bounds:
// nothing there can see when the cycles run. The generated code's
// arguments are constants, so the test folds away.
[[gnu::always_inline]] constexpr inline bool native_touches_only_memory(uint8_t opcode, uint16_t pc, uint8_t b1, uint8_t b2) {
    const auto in_page = [pc](uint16_t address) { return ((address ^ pc) & 0xF000) == 0; };
    const uint16_t absolute = uint16_t(b2 << 8 | b1);
    const bool next_in_page = in_page(uint16_t(pc + 2));
    switch (native_memory_rules[opcode]) {
    case NativeMemoryRule::always: return true;
    case NativeMemoryRule::ram_absolute: return absolute < 0x2000;
    case NativeMemoryRule::ram_indexed: return absolute + 0xFFu < 0x2000u;
    case NativeMemoryRule::next_in_page: return next_in_page;
    case NativeMemoryRule::branch_in_page: return next_in_page && in_page(uint16_t(pc + 2 + int8_t(b1)));
    default: return false;
    }
}

// The most cycles an instruction of this pattern takes (a taken branch
// that crosses a page, an indexed access that carries), opcode fetch
// included.
constexpr uint32_t native_most_cycles(cpu_decode::Pattern pattern) {
    using enum cpu_decode::Pattern;
    switch (pattern) {
    case read_imm: case implied: return 2;
    case read_zpg: case write_zpg: case pha: case php: case jmp_abs: return 3;
    case read_zpx: case read_zpy: case read_abs: case write_zpx: case write_zpy: case write_abs: case branch:
    case pla: case plp: return 4;
    case read_abx: case read_aby: case write_abx: case write_aby: case modify_zpg: case store_high_abx:
    case store_high_aby: return 5;
    case modify_zpx: case modify_abs: case jsr: case rts: case rti: return 6;
    default: return 7;
    }
}
