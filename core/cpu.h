// The 6502's sequences that belong to no single opcode (its register record
// is records/cpu_registers.h): power-on, the reset start, the seven-cycle
// interrupt entry, the jam and the interrupt poll. Every access is one bus cycle
// (begin, read or write, end) through core/bus.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bus.h"
#include "core/cpu_cycle.h"
#include "core/cpu_read.h"
#include "records/board_table.h"
#include "records/cart.h"
#include "records/cpu_registers.h"

void cpu_power_on();
// The "CPU " save block: refuses flags that are not 0/1 and a non-zero pad
// byte; replaces the registers only when apply is set.
bool cpu_block_load(const uint8_t* data, size_t size, bool apply);
void cpu_interrupt_sequence(bool brk);
void cpu_reset_sequence();
void cpu_jam();
void cpu_jammed_cycle();
// The interpreter: one instruction at pc, or the pending interrupt entry.
void cpu_interpret_one();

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

uint8_t cpu_read_cycle_shared(uint16_t address);
uint8_t cpu_read_last_cycle_shared(uint16_t address);
void cpu_write_cycle_shared(uint16_t address, uint8_t value);
void cpu_write_last_cycle_shared(uint16_t address, uint8_t value);

template <CycleMode C = CycleMode::lagging>
inline uint8_t cpu_read_cycle(uint16_t address) {
    if constexpr (C == CycleMode::shared) return cpu_read_cycle_shared(address);
    cpu_begin_cycle_in<C>(address, cpu_read_kind(address));
    uint8_t value = cpu_read(address);
    cpu_end_cycle_in<C>(false);
    return value;
}

template <CycleMode C = CycleMode::lagging>
inline uint8_t cpu_read_last_cycle(uint16_t address) {
    if constexpr (C == CycleMode::shared) return cpu_read_last_cycle_shared(address);
    cpu_begin_cycle_in<C>(address, cpu_read_kind(address));
    cpu_poll_interrupts();
    uint8_t value = cpu_read(address);
    cpu_end_cycle_in<C>(true);
    return value;
}

// The data access of a write cycle whose steps run inline: a write of CPU
// RAM is done here as bus_write does it, unless the trace notes accesses
// or the board sees every write; every other write goes through cpu_write.
[[gnu::always_inline]] inline void cpu_write_inline(uint16_t address, uint8_t value) {
    if (address < 0x2000 && !trace_enabled && !board_traits(cart.board).sees_every_write) [[likely]] {
        HwState& hw = clock_bus.hw;
        const uint16_t index = address & 0x7FF;
        if (bus_watch_map[index] && hw.ram[index] != value) [[unlikely]]
            bus_code_watch(index, value);
        hw.ram[index] = value;
        hw.data_bus = value;
        hw.internal_bus = value;
        return;
    }
    cpu_write(address, value);
}

// Write cycles. The interpreter takes the out-of-line steps (plain), which
// keep its instruction code small; translated code, where each write is its
// own copy anyway, takes the inline quiet steps (lagging) or charges them
// (charged).
template <CycleMode C = CycleMode::plain>
[[gnu::always_inline]] inline void cpu_write_cycle(uint16_t address, uint8_t value) {
    if constexpr (C == CycleMode::shared) return cpu_write_cycle_shared(address, value);
    cpu_begin_cycle_in<C>(address, cpu_write_kind(address));
    if constexpr (C != CycleMode::plain) cpu_write_inline(address, value);
    else cpu_write(address, value);
    cpu_end_cycle_in<C>(false);
}

template <CycleMode C = CycleMode::plain>
[[gnu::always_inline]] inline void cpu_write_last_cycle(uint16_t address, uint8_t value) {
    if constexpr (C == CycleMode::shared) return cpu_write_last_cycle_shared(address, value);
    cpu_begin_cycle_in<C>(address, cpu_write_kind(address));
    cpu_poll_interrupts();
    if constexpr (C != CycleMode::plain) cpu_write_inline(address, value);
    else cpu_write(address, value);
    cpu_end_cycle_in<C>(true);
}

// Modes of cpu_read_cycle_polled, combined as bits.
constexpr unsigned cpu_poll_full = 1;       // the whole interrupt poll
constexpr unsigned cpu_poll_raise_irq = 2;  // NMI poll; the IRQ part may raise irq_pending, never lower it
constexpr unsigned cpu_cycle_last = 4;      // the cycle ends as the instruction's last
uint8_t cpu_read_cycle_polled(uint16_t address, unsigned mode);

// A read cycle of an instruction byte in plain PRG ROM, found at the opcode
// fetch (cpu_plain_rom_at): the same cycle as cpu_read_cycle_polled without
// the decode.
template <CycleMode C = CycleMode::lagging>
[[gnu::always_inline]] inline uint8_t cpu_rom_read_cycle(uint16_t address, uint8_t byte, unsigned mode) {
    // The instruction lies inside one ROM page, so its count goes to the
    // PRG ROM group without looking at the address.
    if (address < 0x8000) __builtin_unreachable();
    cpu_begin_cycle_in<C>(address, BusKind::io_r);
    if (mode & cpu_poll_full) cpu_poll_interrupts();
    else if (mode & cpu_poll_raise_irq) cpu_poll_interrupts_keeping_irq();
    cpu_bus_takes(byte);
    cpu_end_cycle_in<C>((mode & cpu_cycle_last) != 0);
    return byte;
}

// Stack cycles: reads are always ram_r, writes follow the watch map.
template <CycleMode C = CycleMode::lagging>
inline uint8_t cpu_stack_read_cycle() { return cpu_read_cycle<C>(uint16_t(0x100 | cpu.s)); }
template <CycleMode C = CycleMode::plain>
inline void cpu_push_cycle(uint8_t value) {
    cpu_write_cycle<C>(uint16_t(0x100 | cpu.s), value);
    cpu.s = uint8_t(cpu.s - 1);
}
template <CycleMode C = CycleMode::plain>
inline void cpu_push_last_cycle(uint8_t value) {
    cpu_write_last_cycle<C>(uint16_t(0x100 | cpu.s), value);
    cpu.s = uint8_t(cpu.s - 1);
}
// Pulls: s moves up first, then the byte at the new top is read.
template <CycleMode C = CycleMode::lagging>
inline uint8_t cpu_pull_cycle() {
    cpu.s = uint8_t(cpu.s + 1);
    return cpu_read_cycle<C>(uint16_t(0x100 | cpu.s));
}
template <CycleMode C = CycleMode::lagging>
inline uint8_t cpu_pull_last_cycle() {
    cpu.s = uint8_t(cpu.s + 1);
    return cpu_read_last_cycle<C>(uint16_t(0x100 | cpu.s));
}
