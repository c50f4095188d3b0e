// The address cycles of the 6502 addressing modes: each helper performs the
// bus cycles that come before the data access and returns the effective
// address. Dummy reads are real bus cycles: a read of a PPU or APU register
// here has its side effects (cpu_dummy_reads).
//
// The bytes of the instruction itself come through a fetch policy, so the
// interpreter and the translated code share every sequence: the interpreter
// reads them from the bus (InterpFetch below); translated code fetches them
// with the bytes known when it was built (NativeInsn, core/cpu_translated.h).
// A policy offers:
//   pc                      the instruction's address
//   operand1(), operand2()  the bytes at pc+1 and pc+2, plain cycles
//   operand1_last()         pc+1, polled, the last cycle (a branch not taken)
//   operand2_last()         pc+2, polled, the last cycle (JMP, JSR high byte)
//   immediate_last()        pc+1, polled, last; answers the byte the bus gave
//   branch_offset_polled()  pc+1, polled, not last (a taken branch)
//   dummy_next()            the read of pc+1 by one-byte stack instructions
//   dummy_next_last()       the same, polled and last (two-cycle instructions)
//   branch_third(a, last)   a taken branch's read of pc+2; last without a poll
//   branch_fourth(a)        a page-crossing branch's read at the uncarried target
#pragma once

#include <cstdint>

#include "core/cpu.h"

#define CPU_EXEC_INLINE [[gnu::always_inline]] inline

// The interpreter's policy: every instruction byte is a read of the bus.
// When the opcode came from plain PRG ROM with the whole instruction inside
// its 4 KB page, rom points at it there: nothing can remap PRG or watch its
// reads before the instruction's own writes, so the operand cycles take the
// bytes from there without decoding the address again.
// C is the kind of cycle the instruction runs (core/cpu_cycle.h).
template <CycleMode C>
struct InterpFetchIn {
    static constexpr CycleMode cycle_mode = C;
    uint16_t pc;
    const uint8_t* rom = nullptr;

    template <unsigned Mode>
    CPU_EXEC_INLINE uint8_t byte_cycle(int offset) const {
        const uint16_t address = uint16_t(pc + offset);
        if (rom) return cpu_rom_read_cycle<C>(address, rom[offset], Mode);
        if constexpr (Mode == 0) return cpu_read_cycle<C>(address);
        else if constexpr (Mode == (cpu_poll_full | cpu_cycle_last)) return cpu_read_last_cycle<C>(address);
        else return cpu_read_cycle_polled(address, Mode);
    }
    static constexpr unsigned last = cpu_poll_full | cpu_cycle_last;
    CPU_EXEC_INLINE uint8_t operand1() const { return byte_cycle<0>(1); }
    CPU_EXEC_INLINE uint8_t operand2() const { return byte_cycle<0>(2); }
    CPU_EXEC_INLINE uint8_t operand1_last() const { return byte_cycle<last>(1); }
    CPU_EXEC_INLINE uint8_t operand2_last() const { return byte_cycle<last>(2); }
    CPU_EXEC_INLINE uint8_t immediate_last() const { return byte_cycle<last>(1); }
    CPU_EXEC_INLINE uint8_t branch_offset_polled() const { return byte_cycle<cpu_poll_full>(1); }
    CPU_EXEC_INLINE void dummy_next() const { byte_cycle<0>(1); }
    CPU_EXEC_INLINE void dummy_next_last() const { byte_cycle<last>(1); }
    // A taken branch's third cycle: address is pc+2.
    CPU_EXEC_INLINE void branch_third(uint16_t address, bool last_cycle) const {
        if (rom) cpu_rom_read_cycle<C>(address, rom[2], last_cycle ? cpu_cycle_last : 0);
        else if (last_cycle) cpu_read_cycle_polled(address, cpu_cycle_last);
        else cpu_read_cycle<C>(address);
    }
    CPU_EXEC_INLINE void branch_fourth(uint16_t address) const {
        cpu_read_cycle_polled(address, cpu_poll_raise_irq | cpu_cycle_last);
    }
};
using InterpFetch = InterpFetchIn<CycleMode::lagging>;

namespace cpu_modes {

template <class F>
CPU_EXEC_INLINE uint16_t operand_word(const F& f) {
    const uint8_t low = f.operand1();
    const uint8_t high = f.operand2();
    return uint16_t(high << 8 | low);
}

// zp,X and zp,Y: the CPU reads the unindexed zero-page address while it adds
// the index, and the sum wraps inside page zero.
template <class F>
CPU_EXEC_INLINE uint16_t zero_page_indexed(const F& f, uint8_t index) {
    const uint8_t base = f.operand1();
    cpu_read_cycle<cycle_mode_of<F>()>(base);
    return uint8_t(base + index);
}

// abs,X, abs,Y and (zp),Y: the first try reads with the low byte carried and
// the high byte not yet fixed. Reads use that cycle when no page was crossed;
// stores and read-modify-writes always spend it as a dummy read.
template <CycleMode C>
CPU_EXEC_INLINE uint16_t indexed(uint16_t base, uint8_t index, bool always_dummy) {
    const uint16_t target = uint16_t(base + index);
    if (always_dummy || ((base ^ target) & 0xFF00)) cpu_read_cycle<C>(uint16_t((base & 0xFF00) | (target & 0xFF)));
    return target;
}

// (zp,X): dummy read of the pointer while X is added; both pointer bytes
// come from page zero ((pointer + 1) AND $FF).
template <class F>
CPU_EXEC_INLINE uint16_t indirect_x(const F& f) {
    constexpr CycleMode C = cycle_mode_of<F>();
    const uint8_t pointer = f.operand1();
    cpu_read_cycle<C>(pointer);
    const uint8_t at = uint8_t(pointer + cpu.x);
    const uint8_t low = cpu_read_cycle<C>(at);
    const uint8_t high = cpu_read_cycle<C>(uint8_t(at + 1));
    return uint16_t(high << 8 | low);
}

// (zp),Y before indexing: the pointer read from page zero, wrapping.
template <class F>
CPU_EXEC_INLINE uint16_t indirect_y_base(const F& f) {
    constexpr CycleMode C = cycle_mode_of<F>();
    const uint8_t pointer = f.operand1();
    const uint8_t low = cpu_read_cycle<C>(pointer);
    const uint8_t high = cpu_read_cycle<C>(uint8_t(pointer + 1));
    return uint16_t(high << 8 | low);
}

}  // namespace cpu_modes
