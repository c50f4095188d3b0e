/*
 * Drives the bus through the cycle sequences outside ordinary opcode execution, with the global
 * cpu record as their shared state. Power-on runs no bus cycle and only arms the reset through
 * flags. Interrupt polls latch pending flags, and the entry sequence turns those into a vector, so
 * polling, choosing and clearing must keep that order.
 */
#include "core/cpu.h"

#include <cstring>
#include <initializer_list>

#include "core/perf_counters.h"

void cpu_power_on() {
    hr_start();
    cpu = {};
    cpu.reset_pending = 1;
    cpu.reset_sequence_due = 1;
}

uint8_t cpu_read_cycle_polled(uint16_t address, unsigned mode) {
    cpu_begin_cycle_inline(address, cpu_read_kind(address));
    // The full poll wins if both poll bits are set. Either runs before the read, so side effects
    // of the access cannot change its result.
    if (mode & cpu_poll_full) cpu_poll_interrupts();
    else if (mode & cpu_poll_raise_irq) cpu_poll_interrupts_keeping_irq();
    const uint8_t value = cpu_read(address);
    cpu_end_cycle_inline((mode & cpu_cycle_last) != 0);
    return value;
}

// Lagging must be named here: the shared mode calls back into this function and would recurse.
uint8_t cpu_read_cycle_shared(uint16_t address) { return cpu_read_cycle<CycleMode::lagging>(address); }
uint8_t cpu_read_last_cycle_shared(uint16_t address) { return cpu_read_last_cycle<CycleMode::lagging>(address); }
void cpu_write_cycle_shared(uint16_t address, uint8_t value) { cpu_write_cycle<CycleMode::lagging>(address, value); }
void cpu_write_last_cycle_shared(uint16_t address, uint8_t value) {
    cpu_write_last_cycle<CycleMode::lagging>(address, value);
}

// Seven cycles counting the caller's opcode fetch, shared by NMI, IRQ, reset
// and BRK. An NMI polled in cycle 5 takes over the vector of a BRK or IRQ.
void cpu_interrupt_sequence(bool brk) {
    uint16_t return_address;
    if (brk) {
        cpu_read_cycle(uint16_t(cpu.pc + 1));
        // pc is still at the opcode, so BRK at 0x8000 pushes 0x8002.
        return_address = uint16_t(cpu.pc + 2);
    } else {
        cpu_read_cycle(cpu.pc);  // dummy read; pc does not advance
        return_address = cpu.pc;
    }

    if (cpu.reset_pending) {
        // Reset turns the stack writes into reads.
        cpu_stack_read_cycle();
        cpu.s = uint8_t(cpu.s - 1);
        cpu_stack_read_cycle();
        cpu.s = uint8_t(cpu.s - 1);
        // Spelled out because this cycle polls without being the last one. Starting with s = 0x00,
        // the reads hit 0x100, 0x1FF and 0x1FE, leaving s at 0xFD.
        const uint16_t address = uint16_t(0x100 | cpu.s);
        cpu_begin_cycle(address, BusKind::ram_r);
        cpu_poll_interrupts();
        cpu_read(address);
        cpu_end_cycle(false);
        cpu.s = uint8_t(cpu.s - 1);
    } else {
        cpu_push_cycle(uint8_t(return_address >> 8));
        cpu_push_cycle(uint8_t(return_address));
        const uint16_t address = uint16_t(0x100 | cpu.s);
        const uint8_t p = cpu_pack_p(brk);
        cpu_begin_cycle(address, cpu_write_kind(address));
        cpu_poll_interrupts();  // sees the i of before the entry
        cpu_write(address, p);
        cpu_end_cycle(false);
        cpu.s = uint8_t(cpu.s - 1);
    }

    uint16_t vector = 0xFFFE;
    // Chosen after the poll, so a BRK can end up at 0xFFFA although its p was already pushed as a
    // BRK.
    if (cpu.nmi_pending) vector = 0xFFFA;
    else if (cpu.reset_pending) vector = 0xFFFC;
    if (!brk) hr_enter_context(vector);
    // An edge not serviced here stays set, and the next poll latches it again.
    if (vector == 0xFFFA) cpu.nmi_edge = 0;

    cpu_begin_cycle(vector, BusKind::io_r);
    const uint8_t low = cpu_read(vector);
    cpu_end_cycle(false);
    const uint16_t high_address = uint16_t(vector + 1);
    cpu_begin_cycle(high_address, BusKind::io_r);
    const uint8_t high = cpu_read(high_address);
    cpu_end_cycle(true);

    cpu.pc = uint16_t(high << 8 | low);
    cpu.nmi_pending = 0;
    cpu.irq_pending = 0;
    cpu.reset_pending = 0;
    // Set only now, because the poll and the pushed p need the old i.
    cpu.i = 1;
}

void cpu_reset_sequence() {
    cpu.reset_sequence_due = 0;
    // Takes the place of the opcode fetch, as the entry itself runs six cycles.
    cpu_begin_cycle(0x0000, BusKind::none);  // an access-free cycle
    cpu_end_cycle(false);
    cpu.reset_pending = 1;
    cpu_interrupt_sequence(false);
}

void cpu_jam() {
    const uint16_t first = uint16_t(cpu.pc + 1);
    cpu_begin_cycle(first, cpu_read_kind(first));
    cpu_read(first);
    cpu_end_cycle(false);
    for (uint16_t address : {uint16_t(0xFFFF), uint16_t(0xFFFE), uint16_t(0xFFFE)}) {
        cpu_begin_cycle(address, BusKind::io_r);
        cpu_read(address);
        cpu_end_cycle(false);
    }
    // pc still points at the jamming opcode.
    cpu.jammed = 1;
}

void cpu_jammed_cycle() {
    cpu_begin_cycle(0xFFFF, BusKind::io_r);
    cpu_read(0xFFFF);
    cpu_end_cycle(false);
}

bool cpu_block_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != sizeof(CpuRegisters)) return false;
    CpuRegisters staged;
    std::memcpy(&staged, data, sizeof staged);
    const CpuRegisters& c = staged;
    // The ALU uses flags as numbers: a c of 2 would make adc add 2.
    for (uint8_t flag : {c.c, c.z, c.i, c.d, c.v, c.n, c.nmi_line_prev, c.nmi_edge, c.nmi_pending, c.irq_pending,
                         c.reset_pending, c.jammed, c.reset_sequence_due})
        if (flag > 1) return false;
    if (c.zero != 0) return false;
    if (apply) cpu = staged;
    return true;
}
