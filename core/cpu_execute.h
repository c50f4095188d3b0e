// Everything an instruction does after its opcode fetch: the bus cycles of
// each pattern, in the order of the published 6502 cycle tables, and the
// register work. The interpreter runs it with the opcode decoded at run time;
// translated code calls the same functions with the opcode, the operands and
// the address known when it was built, so the compiler folds them to the one
// case. A change here changes both, and their bus cycles stay identical.
#pragma once

#include <cstdint>

#include "core/cpu.h"
#include "core/cpu_alu.h"
#include "core/cpu_decode.h"
#include "core/cpu_addressing.h"
#include "core/perf_counters.h"

namespace cpu_exec {

using cpu_decode::Mode;
using cpu_decode::Op;
using cpu_decode::Pattern;

// What the rest of an instruction leaves for its caller.
struct Outcome {
    uint16_t next_pc;  // the address of the next instruction
    bool may_remap;    // it wrote at $4020 or above, where boards keep their bank registers
};

constexpr uint16_t board_space_start = 0x4020;

// Instruction length by addressing mode.
constexpr int length_of(Mode mode) {
    switch (mode) {
    case Mode::imp:
    case Mode::acc: return 1;
    case Mode::abs:
    case Mode::abx:
    case Mode::aby:
    case Mode::ind: return 3;
    default: return 2;
    }
}

// The address cycles of a memory mode. always_dummy: stores and
// read-modify-writes spend the indexed modes' extra cycle even without a
// page cross.
template <Mode M, class F>
CPU_EXEC_INLINE uint16_t effective_address(const F& f, bool always_dummy) {
    using namespace cpu_modes;
    constexpr CycleMode C = cycle_mode_of<F>();
    if constexpr (M == Mode::zpg) return f.operand1();
    else if constexpr (M == Mode::zpx) return zero_page_indexed(f, cpu.x);
    else if constexpr (M == Mode::zpy) return zero_page_indexed(f, cpu.y);
    else if constexpr (M == Mode::abs) return operand_word(f);
    else if constexpr (M == Mode::abx) return indexed<C>(operand_word(f), cpu.x, always_dummy);
    else if constexpr (M == Mode::aby) return indexed<C>(operand_word(f), cpu.y, always_dummy);
    else if constexpr (M == Mode::izx) return indirect_x(f);
    else {
        static_assert(M == Mode::izy, "not a memory mode");
        return indexed<C>(indirect_y_base(f), cpu.y, always_dummy);
    }
}

// The data read of a read instruction is its last cycle. Reads of CPU RAM
// pass through the mods' RAM-read hook (the NOPs' too; they drop the value).
template <class F>
CPU_EXEC_INLINE void read_data(Op op, const F& f, uint16_t address) {
    uint8_t value = cpu_read_last_cycle<cycle_mode_of<F>()>(address);
    if (address < 0x2000 && bus_ram_read_hook) [[unlikely]]
        value = bus_ram_read_hook(f.pc, uint16_t(address & 0x7FF), value);
    cpu_alu::read_op(op, value);
}

// The 6502 writes the unmodified value back while it computes the new one,
// so a register sees two writes (INC $4014 starts two sprite DMAs).
template <CycleMode C, CycleMode W>
CPU_EXEC_INLINE void modify(Op op, uint16_t address) {
    const uint8_t old = cpu_read_cycle<C>(address);
    cpu_write_cycle<W>(address, old);
    cpu_write_last_cycle<W>(address, cpu_alu::modify_op(op, old));
}

// SHA, SHX, SHY and TAS AND the value with the base's high byte + 1, as the
// address adder's carry-in leaks onto the data bus. A DMA that halts the CPU
// before the dummy read breaks that term off (AccuracyCoin's RDY cases). On a
// page cross the written address's high byte is ANDed as well.
template <CycleMode C, CycleMode W>
CPU_EXEC_INLINE uint16_t store_high(Op op, uint16_t base, uint8_t index) {
    const uint16_t target = uint16_t(base + index);
    cpu_read_cycle<C>(uint16_t((base & 0xFF00) | (target & 0xFF)));
    const uint8_t h1 = bus_dma_halt_count ? 0xFF : uint8_t((base >> 8) + 1);
    uint8_t value;
    uint8_t address_mask = cpu.x;
    switch (op) {
    case Op::SHX: value = cpu.x & h1; break;
    case Op::SHY:
        value = cpu.y & h1;
        address_mask = cpu.y;
        break;
    case Op::TAS:
        cpu.s = cpu.a & cpu.x;
        [[fallthrough]];
    default: value = uint8_t(cpu.a & (cpu.x | 0xF5) & h1); break;  // SHA
    }
    uint16_t address = target;
    if ((base ^ target) & 0xFF00) address = uint16_t(((target >> 8) & address_mask) << 8 | (target & 0xFF));
    cpu_write_last_cycle<W>(address, value);
    return address;
}

// Not taken: the operand read is the last cycle. Taken: the operand read
// polls, and the extra cycles poll only where the hardware does, so a taken
// branch without a page cross delays an IRQ by one instruction
// (branch_timing_tests, AccuracyCoin interrupt latency).
template <class F>
CPU_EXEC_INLINE uint16_t branch(Op op, const F& f) {
    const uint16_t next = uint16_t(f.pc + 2);
    if (!cpu_alu::branch_taken(op)) {
        f.operand1_last();
        return next;
    }
    const uint8_t offset = f.branch_offset_polled();
    const uint16_t target = uint16_t(next + int8_t(offset));
    if (((next ^ target) & 0xFF00) == 0) {
        f.branch_third(next, true);
        return target;
    }
    f.branch_third(next, false);
    f.branch_fourth(uint16_t((next & 0xFF00) | (target & 0xFF)));
    return target;
}

template <class F>
CPU_EXEC_INLINE uint16_t jsr(const F& f) {
    const uint8_t low = f.operand1();
    cpu_stack_read_cycle<cycle_mode_of<F>()>();
    const uint16_t return_address = uint16_t(f.pc + 2);
    cpu_push_cycle<write_mode_of<F>()>(uint8_t(return_address >> 8));
    cpu_push_cycle<write_mode_of<F>()>(uint8_t(return_address));
    const uint8_t high = f.operand2_last();
    return uint16_t(high << 8 | low);
}

// pc is stored before the return hook runs: the hook may read or change it.
template <class F>
CPU_EXEC_INLINE uint16_t rts(const F& f) {
    constexpr CycleMode C = cycle_mode_of<F>();
    f.dummy_next();
    cpu_stack_read_cycle<C>();
    const uint8_t low = cpu_pull_cycle<C>();
    const uint8_t high = cpu_pull_cycle<C>();
    const uint16_t pulled = uint16_t(high << 8 | low);
    cpu_read_last_cycle<C>(pulled);
    cpu.pc = uint16_t(pulled + 1);
    if (bus_return_hook) [[unlikely]]
        bus_return_hook();
    return cpu.pc;
}

// P comes back before the last cycle, so that cycle's poll sees the
// restored i.
template <class F>
CPU_EXEC_INLINE uint16_t rti(const F& f) {
    constexpr CycleMode C = cycle_mode_of<F>();
    f.dummy_next();
    cpu_stack_read_cycle<C>();
    cpu_unpack_p(cpu_pull_cycle<C>());
    const uint8_t low = cpu_pull_cycle<C>();
    const uint8_t high = cpu_pull_last_cycle<C>();
    cpu.pc = uint16_t(high << 8 | low);
    hr_leave_context();
    return cpu.pc;
}

template <class F>
CPU_EXEC_INLINE void push(const F& f, uint8_t value) {
    f.dummy_next();
    cpu_push_last_cycle<write_mode_of<F>()>(value);
}

template <class F>
CPU_EXEC_INLINE uint8_t pull(const F& f) {
    constexpr CycleMode C = cycle_mode_of<F>();
    f.dummy_next();
    cpu_stack_read_cycle<C>();
    return cpu_pull_last_cycle<C>();
}

template <class F>
CPU_EXEC_INLINE uint16_t jmp_absolute(const F& f) {
    const uint8_t low = f.operand1();
    const uint8_t high = f.operand2_last();
    return uint16_t(high << 8 | low);
}

// JMP ($xxFF) takes the target's high byte from $xx00: the pointer's
// increment does not carry into its high byte.
template <class F>
CPU_EXEC_INLINE uint16_t jmp_indirect(const F& f) {
    constexpr CycleMode C = cycle_mode_of<F>();
    const uint16_t pointer = cpu_modes::operand_word(f);
    const uint8_t low = cpu_read_cycle<C>(pointer);
    const uint8_t high = cpu_read_last_cycle<C>(uint16_t((pointer & 0xFF00) | ((pointer + 1) & 0xFF)));
    return uint16_t(high << 8 | low);
}

// BRK and the jam read pc themselves; translated code keeps pc at the
// piece's entry while it runs, so it is stored first.
template <class F>
CPU_EXEC_INLINE uint16_t call_with_pc(const F& f, bool jam) {
    cpu.pc = f.pc;
    if (jam) cpu_jam();
    else cpu_interrupt_sequence(true);
    return cpu.pc;
}

template <Mode M>
constexpr uint16_t next_pc(uint16_t pc) {
    return uint16_t(pc + length_of(M));
}

// The whole instruction after its opcode fetch, for one bus-cycle pattern.
template <Pattern P, class F>
CPU_EXEC_INLINE Outcome run(Op op, const F& f) {
    using enum Pattern;
    using cpu_decode::Access;
    constexpr cpu_decode::MemoryShape shape = cpu_decode::memory_shape_of(P);
    constexpr Mode mode = shape.mode;
    const uint16_t pc = f.pc;
    if constexpr (shape.access == Access::read) {
        read_data(op, f, effective_address<mode>(f, false));
        return {next_pc<mode>(pc), false};
    } else if constexpr (shape.access == Access::write) {
        const uint16_t address = effective_address<mode>(f, true);
        cpu_write_last_cycle<write_mode_of<F>()>(address, cpu_alu::store_value(op));
        return {next_pc<mode>(pc), address >= board_space_start};
    } else if constexpr (shape.access == Access::modify) {
        const uint16_t address = effective_address<mode>(f, true);
        modify<cycle_mode_of<F>(), write_mode_of<F>()>(op, address);
        return {next_pc<mode>(pc), address >= board_space_start};
    } else if constexpr (shape.access == Access::store_high) {
        const uint16_t base = mode == Mode::izy ? cpu_modes::indirect_y_base(f) : cpu_modes::operand_word(f);
        const uint16_t address = store_high<cycle_mode_of<F>(), write_mode_of<F>()>(op, base, mode == Mode::abx ? cpu.x : cpu.y);
        return {next_pc<mode>(pc), address >= board_space_start};
    } else if constexpr (P == read_imm) {
        cpu_alu::read_op(op, f.immediate_last());
        return {uint16_t(pc + 2), false};
    } else if constexpr (P == implied) {
        // CLI and SEI: the last cycle polls with the old i.
        f.dummy_next_last();
        cpu_alu::implied_op(op);
        return {uint16_t(pc + 1), false};
    } else if constexpr (P == branch) {
        return {cpu_exec::branch(op, f), false};
    } else if constexpr (P == brk) {
        return {call_with_pc(f, false), false};
    } else if constexpr (P == kil || P == invalid) {
        return {call_with_pc(f, true), false};
    } else if constexpr (P == jsr) {
        return {cpu_exec::jsr(f), false};
    } else if constexpr (P == rti) {
        return {cpu_exec::rti(f), false};
    } else if constexpr (P == rts) {
        return {cpu_exec::rts(f), false};
    } else if constexpr (P == pha) {
        push(f, cpu.a);
        return {uint16_t(pc + 1), false};
    } else if constexpr (P == php) {
        push(f, cpu_pack_p(true));  // bits 4 and 5 set
        return {uint16_t(pc + 1), false};
    } else if constexpr (P == pla) {
        cpu.a = pull(f);
        cpu_alu::set_zn(cpu.a);
        return {uint16_t(pc + 1), false};
    } else if constexpr (P == plp) {
        cpu_unpack_p(pull(f));  // after the poll: i changes one instruction late
        return {uint16_t(pc + 1), false};
    } else if constexpr (P == jmp_abs) {
        return {jmp_absolute(f), false};
    } else {
        static_assert(P == jmp_ind, "every pattern has a case");
        return {jmp_indirect(f), false};
    }
}

}  // namespace cpu_exec
