// The 6502 register record and the sequences that belong to no single opcode:
// power-on, the reset start, the seven-cycle interrupt entry, the jam, the NMI
// edge detector and the interrupt poll. Every access is one bus cycle
// (begin, read or write, end) through core/bus.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bus.h"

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

void cpu_power_on();
void cpu_interrupt_sequence(bool brk);
void cpu_reset_sequence();
void cpu_jam();
void cpu_jammed_cycle();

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

// The poll of an instruction's last cycle, between its begin step and its access.
inline void cpu_poll_interrupts() {
    if (cpu.nmi_edge) cpu.nmi_pending = 1;
    cpu.irq_pending = (cpu_irq_line() && !cpu.i) ? 1 : 0;
}
// The poll of a page-crossing taken branch's last cycle: an IRQ decision made
// earlier in the instruction stays in force; this poll may raise it, never
// lower it.
inline void cpu_poll_interrupts_keeping_irq() {
    if (cpu.nmi_edge) cpu.nmi_pending = 1;
    if (!cpu.irq_pending) cpu.irq_pending = (cpu_irq_line() && !cpu.i) ? 1 : 0;
}

// Access kinds by address, as the interpreter and the interrupt entry use them.
inline uint8_t cpu_read_kind(uint16_t address) {
    return address < 0x2000 ? BusKind::ram_r : BusKind::io_r;
}
inline uint8_t cpu_write_kind(uint16_t address) {
    if (address >= 0x2000) return BusKind::io_w;
    return bus_watch_map[address & 0x7FF] ? BusKind::watch_w : BusKind::ram_w;
}

inline uint8_t cpu_read_cycle(uint16_t address) {
    cpu_begin_cycle(address, cpu_read_kind(address));
    uint8_t value = cpu_read(address);
    cpu_end_cycle(false);
    return value;
}

inline uint8_t cpu_read_last_cycle(uint16_t address) {
    cpu_begin_cycle(address, cpu_read_kind(address));
    cpu_poll_interrupts();
    uint8_t value = cpu_read(address);
    cpu_end_cycle(true);
    return value;
}

inline void cpu_write_cycle(uint16_t address, uint8_t value) {
    cpu_begin_cycle(address, cpu_write_kind(address));
    cpu_write(address, value);
    cpu_end_cycle(false);
}

inline void cpu_write_last_cycle(uint16_t address, uint8_t value) {
    cpu_begin_cycle(address, cpu_write_kind(address));
    cpu_poll_interrupts();
    cpu_write(address, value);
    cpu_end_cycle(true);
}

// Modes of cpu_read_cycle_polled, combined as bits.
constexpr unsigned cpu_poll_full = 1;       // the whole interrupt poll
constexpr unsigned cpu_poll_raise_irq = 2;  // NMI poll; the IRQ part may raise irq_pending, never lower it
constexpr unsigned cpu_cycle_last = 4;      // the cycle ends as the instruction's last
uint8_t cpu_read_cycle_polled(uint16_t address, unsigned mode);

// Stack cycles: reads are always ram_r, writes follow the watch map.
inline uint8_t cpu_stack_read_cycle() { return cpu_read_cycle(uint16_t(0x100 | cpu.s)); }
inline void cpu_push_cycle(uint8_t value) {
    cpu_write_cycle(uint16_t(0x100 | cpu.s), value);
    cpu.s = uint8_t(cpu.s - 1);
}
inline void cpu_push_last_cycle(uint8_t value) {
    cpu_write_last_cycle(uint16_t(0x100 | cpu.s), value);
    cpu.s = uint8_t(cpu.s - 1);
}
// Pulls: s moves up first, then the byte at the new top is read.
inline uint8_t cpu_pull_cycle() {
    cpu.s = uint8_t(cpu.s + 1);
    return cpu_read_cycle(uint16_t(0x100 | cpu.s));
}
inline uint8_t cpu_pull_last_cycle() {
    cpu.s = uint8_t(cpu.s + 1);
    return cpu_read_last_cycle(uint16_t(0x100 | cpu.s));
}
