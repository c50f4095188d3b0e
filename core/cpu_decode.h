// Opcode decode of the NMOS 6502 as the console runs it: what each of the
// 256 opcodes does (its operation) and how it reaches memory (its
// addressing mode), as two 16x16 grids laid out like the published opcode
// matrix, and the bus-cycle pattern the interpreter dispatches on, derived
// from both at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace cpu_decode {

// Operations, by their usual mnemonics. Undocumented ones use the names
// SLO RLA SRE RRA SAX LAX DCP ISC ANC ALR ARR ANE LXA SBX LAS TAS SHA SHX
// SHY; KIL stops the CPU.
enum class Op : uint8_t {
    ADC, AND, ASL, BCC, BCS, BEQ, BIT, BMI, BNE, BPL, BRK, BVC, BVS, CLC,
    CLD, CLI, CLV, CMP, CPX, CPY, DEC, DEX, DEY, EOR, INC, INX, INY, JMP,
    JSR, LDA, LDX, LDY, LSR, NOP, ORA, PHA, PHP, PLA, PLP, ROL, ROR, RTI,
    RTS, SBC, SEC, SED, SEI, STA, STX, STY, TAX, TAY, TSX, TXA, TXS, TYA,
    SLO, RLA, SRE, RRA, SAX, LAX, DCP, ISC, ANC, ALR, ARR, ANE, LXA, SBX,
    LAS, TAS, SHA, SHX, SHY, KIL,
};

// Addressing modes as the published tables name them: implied (stack and
// control opcodes included), accumulator, immediate, zero page (zpg, zpx,
// zpy), absolute (abs, abx, aby), (zp,X) = izx, (zp),Y = izy, relative,
// and JMP's (indirect).
enum class Mode : uint8_t { imp, acc, imm, zpg, zpx, zpy, abs, abx, aby, izx, izy, rel, ind };

namespace grid {
using enum Op;
// clang-format off
constexpr Op ops[256] = {
//      x0   x1   x2   x3   x4   x5   x6   x7   x8   x9   xA   xB   xC   xD   xE   xF
/*0x*/ BRK, ORA, KIL, SLO, NOP, ORA, ASL, SLO, PHP, ORA, ASL, ANC, NOP, ORA, ASL, SLO,
/*1x*/ BPL, ORA, KIL, SLO, NOP, ORA, ASL, SLO, CLC, ORA, NOP, SLO, NOP, ORA, ASL, SLO,
/*2x*/ JSR, AND, KIL, RLA, BIT, AND, ROL, RLA, PLP, AND, ROL, ANC, BIT, AND, ROL, RLA,
/*3x*/ BMI, AND, KIL, RLA, NOP, AND, ROL, RLA, SEC, AND, NOP, RLA, NOP, AND, ROL, RLA,
/*4x*/ RTI, EOR, KIL, SRE, NOP, EOR, LSR, SRE, PHA, EOR, LSR, ALR, JMP, EOR, LSR, SRE,
/*5x*/ BVC, EOR, KIL, SRE, NOP, EOR, LSR, SRE, CLI, EOR, NOP, SRE, NOP, EOR, LSR, SRE,
/*6x*/ RTS, ADC, KIL, RRA, NOP, ADC, ROR, RRA, PLA, ADC, ROR, ARR, JMP, ADC, ROR, RRA,
/*7x*/ BVS, ADC, KIL, RRA, NOP, ADC, ROR, RRA, SEI, ADC, NOP, RRA, NOP, ADC, ROR, RRA,
/*8x*/ NOP, STA, NOP, SAX, STY, STA, STX, SAX, DEY, NOP, TXA, ANE, STY, STA, STX, SAX,
/*9x*/ BCC, STA, KIL, SHA, STY, STA, STX, SAX, TYA, STA, TXS, TAS, SHY, STA, SHX, SHA,
/*Ax*/ LDY, LDA, LDX, LAX, LDY, LDA, LDX, LAX, TAY, LDA, TAX, LXA, LDY, LDA, LDX, LAX,
/*Bx*/ BCS, LDA, KIL, LAX, LDY, LDA, LDX, LAX, CLV, LDA, TSX, LAS, LDY, LDA, LDX, LAX,
/*Cx*/ CPY, CMP, NOP, DCP, CPY, CMP, DEC, DCP, INY, CMP, DEX, SBX, CPY, CMP, DEC, DCP,
/*Dx*/ BNE, CMP, KIL, DCP, NOP, CMP, DEC, DCP, CLD, CMP, NOP, DCP, NOP, CMP, DEC, DCP,
/*Ex*/ CPX, SBC, NOP, ISC, CPX, SBC, INC, ISC, INX, SBC, NOP, SBC, CPX, SBC, INC, ISC,
/*Fx*/ BEQ, SBC, KIL, ISC, NOP, SBC, INC, ISC, SED, SBC, NOP, ISC, NOP, SBC, INC, ISC,
};
// clang-format on

using enum Mode;
// clang-format off
constexpr Mode modes[256] = {
//      x0   x1   x2   x3   x4   x5   x6   x7   x8   x9   xA   xB   xC   xD   xE   xF
/*0x*/ imp, izx, imp, izx, zpg, zpg, zpg, zpg, imp, imm, acc, imm, abs, abs, abs, abs,
/*1x*/ rel, izy, imp, izy, zpx, zpx, zpx, zpx, imp, aby, imp, aby, abx, abx, abx, abx,
/*2x*/ abs, izx, imp, izx, zpg, zpg, zpg, zpg, imp, imm, acc, imm, abs, abs, abs, abs,
/*3x*/ rel, izy, imp, izy, zpx, zpx, zpx, zpx, imp, aby, imp, aby, abx, abx, abx, abx,
/*4x*/ imp, izx, imp, izx, zpg, zpg, zpg, zpg, imp, imm, acc, imm, abs, abs, abs, abs,
/*5x*/ rel, izy, imp, izy, zpx, zpx, zpx, zpx, imp, aby, imp, aby, abx, abx, abx, abx,
/*6x*/ imp, izx, imp, izx, zpg, zpg, zpg, zpg, imp, imm, acc, imm, ind, abs, abs, abs,
/*7x*/ rel, izy, imp, izy, zpx, zpx, zpx, zpx, imp, aby, imp, aby, abx, abx, abx, abx,
/*8x*/ imm, izx, imm, izx, zpg, zpg, zpg, zpg, imp, imm, imp, imm, abs, abs, abs, abs,
/*9x*/ rel, izy, imp, izy, zpx, zpx, zpy, zpy, imp, aby, imp, aby, abx, abx, aby, aby,
/*Ax*/ imm, izx, imm, izx, zpg, zpg, zpg, zpg, imp, imm, imp, imm, abs, abs, abs, abs,
/*Bx*/ rel, izy, imp, izy, zpx, zpx, zpy, zpy, imp, aby, imp, aby, abx, abx, aby, aby,
/*Cx*/ imm, izx, imm, izx, zpg, zpg, zpg, zpg, imp, imm, imp, imm, abs, abs, abs, abs,
/*Dx*/ rel, izy, imp, izy, zpx, zpx, zpx, zpx, imp, aby, imp, aby, abx, abx, abx, abx,
/*Ex*/ imm, izx, imm, izx, zpg, zpg, zpg, zpg, imp, imm, imp, imm, abs, abs, abs, abs,
/*Fx*/ rel, izy, imp, izy, zpx, zpx, zpx, zpx, imp, aby, imp, aby, abx, abx, abx, abx,
};
// clang-format on
}  // namespace grid

// How an operation uses its operand.
enum class Access : uint8_t {
    read,        // the operand value feeds registers and flags
    write,       // stores a register value
    modify,      // read-modify-write: read, dummy write of the old value, write
    store_high,  // SHA, SHX, SHY, TAS: the value and the address depend on the base's high byte
    implied,     // two cycles, registers only (accumulator shifts included)
    branch,
    control,     // stack, jumps, BRK and KIL, each with its own sequence
};

constexpr Access access_of(Op op) {
    using enum Op;
    switch (op) {
    case STA: case STX: case STY: case SAX:
        return Access::write;
    case ASL: case LSR: case ROL: case ROR: case INC: case DEC:
    case SLO: case RLA: case SRE: case RRA: case DCP: case ISC:
        return Access::modify;
    case SHA: case SHX: case SHY: case TAS:
        return Access::store_high;
    case CLC: case SEC: case CLI: case SEI: case CLV: case CLD: case SED:
    case TAX: case TAY: case TXA: case TYA: case TSX: case TXS:
    case INX: case INY: case DEX: case DEY:
        return Access::implied;
    case BPL: case BMI: case BVC: case BVS: case BCC: case BCS: case BNE: case BEQ:
        return Access::branch;
    case BRK: case JSR: case RTI: case RTS: case PHA: case PHP: case PLA: case PLP:
    case JMP: case KIL:
        return Access::control;
    default:
        return Access::read;
    }
}

// The bus-cycle sequence of one opcode: the case label of the interpreter.
enum class Pattern : uint8_t {
    read_imm, read_zpg, read_zpx, read_zpy, read_abs, read_abx, read_aby, read_izx, read_izy,
    write_zpg, write_zpx, write_zpy, write_abs, write_abx, write_aby, write_izx, write_izy,
    modify_zpg, modify_zpx, modify_abs, modify_abx, modify_aby, modify_izx, modify_izy,
    store_high_abx, store_high_aby, store_high_izy,
    implied, branch,
    brk, jsr, rti, rts, pha, php, pla, plp, jmp_abs, jmp_ind, kil,
    invalid,  // no opcode decodes to it (checked below)
};

// The memory patterns of one access, in Mode order from zpg to izy
// (invalid where the combination does not exist).
constexpr Pattern memory_pattern(Access access, Mode mode) {
    using enum Pattern;
    constexpr Pattern reads[] = {read_zpg, read_zpx, read_zpy, read_abs, read_abx, read_aby, read_izx, read_izy};
    constexpr Pattern writes[] = {write_zpg, write_zpx, write_zpy, write_abs,
                                  write_abx, write_aby, write_izx, write_izy};
    constexpr Pattern modifies[] = {modify_zpg, modify_zpx, invalid,    modify_abs,
                                    modify_abx, modify_aby, modify_izx, modify_izy};
    constexpr Pattern store_highs[] = {invalid, invalid, invalid, invalid,
                                       store_high_abx, store_high_aby, invalid, store_high_izy};
    if (mode < Mode::zpg || mode > Mode::izy) return invalid;
    const int column = int(mode) - int(Mode::zpg);
    switch (access) {
    case Access::read: return reads[column];
    case Access::write: return writes[column];
    case Access::modify: return modifies[column];
    case Access::store_high: return store_highs[column];
    default: return invalid;
    }
}

constexpr Pattern control_pattern(Op op, Mode mode) {
    using enum Pattern;
    switch (op) {
    case Op::BRK: return brk;
    case Op::JSR: return jsr;
    case Op::RTI: return rti;
    case Op::RTS: return rts;
    case Op::PHA: return pha;
    case Op::PHP: return php;
    case Op::PLA: return pla;
    case Op::PLP: return plp;
    case Op::JMP: return mode == Mode::ind ? jmp_ind : jmp_abs;
    case Op::KIL: return kil;
    default: return invalid;
    }
}

constexpr Pattern pattern_of(Op op, Mode mode) {
    const Access access = access_of(op);
    if (access == Access::control) return control_pattern(op, mode);
    if (access == Access::branch) return mode == Mode::rel ? Pattern::branch : Pattern::invalid;
    if (mode == Mode::imp || mode == Mode::acc) {
        // Implied NOPs and the accumulator shifts take the two-cycle form.
        const bool two_cycle = access == Access::implied || op == Op::NOP ||
                               (mode == Mode::acc && access == Access::modify);
        return two_cycle ? Pattern::implied : Pattern::invalid;
    }
    if (mode == Mode::imm) return access == Access::read ? Pattern::read_imm : Pattern::invalid;
    return memory_pattern(access, mode);
}

// The access and the memory mode of a memory pattern, the inverse of
// memory_pattern (read_imm and the non-memory patterns give Access::control).
struct MemoryShape {
    Access access;
    Mode mode;
};

constexpr MemoryShape memory_shape_of(Pattern pattern) {
    constexpr Mode columns[] = {Mode::zpg, Mode::zpx, Mode::zpy, Mode::abs, Mode::abx, Mode::aby, Mode::izx, Mode::izy};
    for (Access access : {Access::read, Access::write, Access::modify, Access::store_high})
        for (Mode mode : columns)
            if (memory_pattern(access, mode) == pattern && pattern != Pattern::invalid) return {access, mode};
    return {Access::control, Mode::imp};
}

struct Decoded {
    Op op;
    Pattern pattern;
};

constexpr std::array<Decoded, 256> make_decode_table() {
    std::array<Decoded, 256> table{};
    for (int opcode = 0; opcode < 256; ++opcode)
        table[opcode] = {grid::ops[opcode], pattern_of(grid::ops[opcode], grid::modes[opcode])};
    return table;
}

constexpr std::array<Decoded, 256> decode_table = make_decode_table();

constexpr bool every_opcode_decodes() {
    for (const Decoded& d : decode_table)
        if (d.pattern == Pattern::invalid) return false;
    return true;
}
static_assert(every_opcode_decodes(), "an operation sits in a mode it has no bus pattern for");

}  // namespace cpu_decode
