// The register and flag work of the 6502 operations, apart from their bus
// cycles. The console's CPU has no decimal mode: ADC and SBC ignore d.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/cpu_decode.h"

namespace cpu_alu {

using cpu_decode::Op;

[[gnu::always_inline]] inline void set_zn(uint8_t value) {
    cpu.z = value == 0;
    cpu.n = value >> 7;
}

[[gnu::always_inline]] inline void adc(uint8_t operand) {
    const unsigned sum = unsigned(cpu.a) + operand + cpu.c;
    cpu.c = sum > 0xFF;
    cpu.v = ((~(cpu.a ^ operand) & (cpu.a ^ sum)) >> 7) & 1;
    cpu.a = uint8_t(sum);
    set_zn(cpu.a);
}

// a - operand - borrow is a + ~operand + carry; the carry out is "no borrow".
[[gnu::always_inline]] inline void sbc(uint8_t operand) { adc(uint8_t(~operand)); }

[[gnu::always_inline]] inline void compare(uint8_t reg, uint8_t operand) {
    cpu.c = reg >= operand;
    set_zn(uint8_t(reg - operand));
}

// The operations that only read their operand (immediate or memory).
inline void read_op(Op op, uint8_t m) {
    switch (op) {
    case Op::LDA: cpu.a = m; set_zn(m); break;
    case Op::LDX: cpu.x = m; set_zn(m); break;
    case Op::LDY: cpu.y = m; set_zn(m); break;
    case Op::LAX:
    case Op::LXA: cpu.a = cpu.x = m; set_zn(m); break;
    case Op::ORA: cpu.a |= m; set_zn(cpu.a); break;
    case Op::AND: cpu.a &= m; set_zn(cpu.a); break;
    case Op::EOR: cpu.a ^= m; set_zn(cpu.a); break;
    case Op::ADC: adc(m); break;
    case Op::SBC: sbc(m); break;
    case Op::CMP: compare(cpu.a, m); break;
    case Op::CPX: compare(cpu.x, m); break;
    case Op::CPY: compare(cpu.y, m); break;
    case Op::BIT:
        cpu.z = (cpu.a & m) == 0;
        cpu.v = (m >> 6) & 1;
        cpu.n = m >> 7;
        break;
    case Op::LAS:
        cpu.a = cpu.x = cpu.s = uint8_t(m & cpu.s);
        set_zn(cpu.a);
        break;
    case Op::ANC:
        cpu.a &= m;
        set_zn(cpu.a);
        cpu.c = cpu.n;
        break;
    case Op::ALR: {
        const uint8_t t = cpu.a & m;
        cpu.c = t & 1;
        cpu.a = t >> 1;
        set_zn(cpu.a);
        break;
    }
    case Op::ARR:
        cpu.a = uint8_t(cpu.c << 7 | (cpu.a & m) >> 1);
        set_zn(cpu.a);
        cpu.c = (cpu.a >> 6) & 1;
        cpu.v = ((cpu.a >> 6) ^ (cpu.a >> 5)) & 1;
        break;
    case Op::ANE:
        // No "magic constant" term: the old a does not enter.
        cpu.a = cpu.x & m;
        set_zn(cpu.a);
        break;
    case Op::SBX: {
        const uint8_t t = cpu.a & cpu.x;
        cpu.c = t >= m;
        cpu.x = uint8_t(t - m);
        set_zn(cpu.x);
        break;
    }
    default: break;  // NOP: the reads happen, the value is dropped
    }
}

// The register a store writes.
inline uint8_t store_value(Op op) {
    switch (op) {
    case Op::STX: return cpu.x;
    case Op::STY: return cpu.y;
    case Op::SAX: return cpu.a & cpu.x;
    default: return cpu.a;  // STA
    }
}

[[gnu::always_inline]] inline uint8_t shift_left(uint8_t m, uint8_t carry_in) {
    cpu.c = m >> 7;
    return uint8_t(m << 1 | carry_in);
}
[[gnu::always_inline]] inline uint8_t shift_right(uint8_t m, uint8_t carry_in) {
    cpu.c = m & 1;
    return uint8_t(m >> 1 | carry_in << 7);
}

// Read-modify-write: returns the new memory value; the undocumented forms
// then combine it with a as their documented second half does.
[[gnu::always_inline]] inline uint8_t modify_op(Op op, uint8_t m) {
    uint8_t r;
    switch (op) {
    case Op::ASL: r = shift_left(m, 0); set_zn(r); return r;
    case Op::ROL: r = shift_left(m, cpu.c); set_zn(r); return r;
    case Op::LSR: r = shift_right(m, 0); set_zn(r); return r;
    case Op::ROR: r = shift_right(m, cpu.c); set_zn(r); return r;
    case Op::INC: r = uint8_t(m + 1); set_zn(r); return r;
    case Op::DEC: r = uint8_t(m - 1); set_zn(r); return r;
    case Op::SLO: r = shift_left(m, 0); cpu.a |= r; set_zn(cpu.a); return r;
    case Op::RLA: r = shift_left(m, cpu.c); cpu.a &= r; set_zn(cpu.a); return r;
    case Op::SRE: r = shift_right(m, 0); cpu.a ^= r; set_zn(cpu.a); return r;
    case Op::RRA: r = shift_right(m, cpu.c); adc(r); return r;
    case Op::DCP: r = uint8_t(m - 1); compare(cpu.a, r); return r;
    case Op::ISC: r = uint8_t(m + 1); sbc(r); return r;
    default: return m;
    }
}

// The two-cycle register operations, accumulator shifts included.
[[gnu::always_inline]] inline void implied_op(Op op) {
    switch (op) {
    case Op::CLC: cpu.c = 0; break;
    case Op::SEC: cpu.c = 1; break;
    case Op::CLI: cpu.i = 0; break;
    case Op::SEI: cpu.i = 1; break;
    case Op::CLV: cpu.v = 0; break;
    case Op::CLD: cpu.d = 0; break;
    case Op::SED: cpu.d = 1; break;
    case Op::TAX: cpu.x = cpu.a; set_zn(cpu.x); break;
    case Op::TAY: cpu.y = cpu.a; set_zn(cpu.y); break;
    case Op::TXA: cpu.a = cpu.x; set_zn(cpu.a); break;
    case Op::TYA: cpu.a = cpu.y; set_zn(cpu.a); break;
    case Op::TSX: cpu.x = cpu.s; set_zn(cpu.x); break;
    case Op::TXS: cpu.s = cpu.x; break;
    case Op::INX: cpu.x = uint8_t(cpu.x + 1); set_zn(cpu.x); break;
    case Op::INY: cpu.y = uint8_t(cpu.y + 1); set_zn(cpu.y); break;
    case Op::DEX: cpu.x = uint8_t(cpu.x - 1); set_zn(cpu.x); break;
    case Op::DEY: cpu.y = uint8_t(cpu.y - 1); set_zn(cpu.y); break;
    case Op::ASL:
    case Op::ROL:
    case Op::LSR:
    case Op::ROR: cpu.a = modify_op(op, cpu.a); break;
    default: break;  // NOP
    }
}

inline bool branch_taken(Op op) {
    switch (op) {
    case Op::BPL: return !cpu.n;
    case Op::BMI: return cpu.n;
    case Op::BVC: return !cpu.v;
    case Op::BVS: return cpu.v;
    case Op::BCC: return !cpu.c;
    case Op::BCS: return cpu.c;
    case Op::BNE: return !cpu.z;
    default: return cpu.z;  // BEQ
    }
}

}  // namespace cpu_alu
