// The 6502 register record, and the register helpers that need no bus: the
// P packing and the NMI edge detector the PPU's NMI output feeds.
#pragma once

#include <cstddef>
#include <cstdint>

// Saved raw as the "CPU " section of save states: fixed-width fields only.
struct CpuRegisters {
    uint16_t pc;
    uint8_t a, x, y;
    uint8_t s;                  // stack at $0100 + s
    uint8_t c, z, i, d, v, n;   // flags kept unpacked, each 0 or 1
    uint8_t nmi_line_prev;      // NMI input level at the last sample
    uint8_t nmi_edge;           // rising edge seen, its NMI not yet taken
    uint8_t nmi_pending;        // last poll: an NMI follows this instruction
    uint8_t irq_pending;        // last poll: an IRQ follows this instruction
    uint8_t reset_pending;      // next entry is a reset (reads, vector $FFFC)
    uint8_t jammed;             // a KIL opcode stopped the CPU
    uint8_t reset_sequence_due; // the frame runner must run the reset start
    uint8_t zero;
};
static_assert(sizeof(CpuRegisters) == 20);
static_assert(offsetof(CpuRegisters, a) == 2);
static_assert(offsetof(CpuRegisters, s) == 5);
static_assert(offsetof(CpuRegisters, c) == 6);
static_assert(offsetof(CpuRegisters, n) == 11);
static_assert(offsetof(CpuRegisters, nmi_line_prev) == 12);
static_assert(offsetof(CpuRegisters, jammed) == 17);
static_assert(offsetof(CpuRegisters, reset_sequence_due) == 18);

extern CpuRegisters cpu;

// P as the stack sees it: bit 5 always set, bit 4 = B.
inline uint8_t cpu_pack_p(bool b_flag) {
    return uint8_t(cpu.n << 7 | cpu.v << 6 | 0x20 | (b_flag ? 0x10 : 0) | cpu.d << 3 | cpu.i << 2 |
                   cpu.z << 1 | cpu.c);
}
// P as traces and snapshots show it: bits 4 and 5 clear.
inline uint8_t cpu_p_for_trace() { return uint8_t(cpu_pack_p(false) & 0xCF); }
inline void cpu_unpack_p(uint8_t p) {
    cpu.c = p & 1;
    cpu.z = (p >> 1) & 1;
    cpu.i = (p >> 2) & 1;
    cpu.d = (p >> 3) & 1;
    cpu.v = (p >> 6) & 1;
    cpu.n = (p >> 7) & 1;
}

// Level = PPU vblank flag AND NMI enable; sampled at the clock's NMI tick.
inline void cpu_sample_nmi_line(uint8_t level) {
    if (level && !cpu.nmi_line_prev) cpu.nmi_edge = 1;
    cpu.nmi_line_prev = level;
}
