// What translated code is made of besides the shared executor
// (core/cpu_execute.h): the fetch cycles of its opcodes and operands,
// which pass the bytes known when the code was built to cpu_fetch_prg (ROM
// read patches and real-ROM fetches still reach the bus, and an immediate
// operand takes the byte the fetch returns), the fetch policy that feeds
// those bytes to the executor, and the start of every translated
// instruction. Included by the generated units only.
#pragma once

#include <cstdint>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/cpu_execute.h"
#include "core/frame_runner.h"
#include "core/native_dispatch.h"
#include "core/perf_counters.h"
#include "records/trace.h"

namespace native_code {

// Opcode fetch; answers whether the previous instruction's last cycle decided
// on an interrupt.
inline bool gen_fetch_opcode(uint16_t pc, uint8_t opcode) {
    cpu_begin_cycle(pc, BusKind::fetch_rom);
    if (trace_enabled) [[unlikely]]
        trace_instruction(pc, cpu.a, cpu.x, cpu.y, cpu.s, cpu_p_for_trace());
    cpu_fetch_prg(pc, opcode);
    cpu_end_cycle(false);
    return cpu.nmi_pending | cpu.irq_pending | cpu.reset_pending;
}

inline uint8_t gen_operand(uint16_t address, uint8_t byte) {
    cpu_begin_cycle(address, BusKind::rom_fold);
    const uint8_t value = cpu_fetch_prg(address, byte);
    cpu_end_cycle(false);
    return value;
}

inline void gen_operand_last(uint16_t address, uint8_t byte) {
    cpu_begin_cycle(address, BusKind::rom_fold);
    cpu_fetch_prg(address, byte);
    cpu_end_cycle(true);
}

inline void gen_operand_polled(uint16_t address, uint8_t byte) {
    cpu_begin_cycle(address, BusKind::rom_fold);
    cpu_poll_interrupts();
    cpu_fetch_prg(address, byte);
    cpu_end_cycle(false);
}

inline uint8_t gen_operand_polled_last(uint16_t address, uint8_t byte) {
    cpu_begin_cycle(address, BusKind::rom_fold);
    cpu_poll_interrupts();
    const uint8_t value = cpu_fetch_prg(address, byte);
    cpu_end_cycle(true);
    return value;
}

// The fourth cycle of a taken branch that crosses a page.
inline void gen_operand_branch_last(uint16_t address, uint8_t byte) {
    cpu_begin_cycle(address, BusKind::rom_fold);
    cpu_poll_interrupts_keeping_irq();
    cpu_fetch_prg(address, byte);
    cpu_end_cycle(true);
}

// The fetch policy of translated code. pc and the bytes are constants of the
// generated code. Instruction bytes are fetched with the build's bytes: they
// lie in the instruction's own 4 KB page, whose bank the dispatcher checked,
// or, for an instruction that runs on into the next page, in the bank the
// straddle row requires there. The dummy reads beyond the instruction use
// the build's byte only inside the instruction's page; past it they read the
// bus like the interpreter, since another bank (or RAM, after $FFFF) may be
// mapped there.
struct NativeInsn {
    uint16_t pc;
    uint8_t b1;     // the byte at pc+1
    uint8_t b2;     // the byte at pc+2
    uint8_t b3;     // the byte at a page-crossing branch's uncarried target
    uint8_t unused;

    constexpr bool in_page(uint16_t address) const { return ((address ^ pc) & 0xF000) == 0; }

    CPU_EXEC_INLINE uint8_t operand1() const {
        gen_operand(uint16_t(pc + 1), b1);
        return b1;
    }
    CPU_EXEC_INLINE uint8_t operand2() const {
        gen_operand(uint16_t(pc + 2), b2);
        return b2;
    }
    CPU_EXEC_INLINE uint8_t operand1_last() const {
        gen_operand_polled_last(uint16_t(pc + 1), b1);
        return b1;
    }
    CPU_EXEC_INLINE uint8_t operand2_last() const {
        gen_operand_polled_last(uint16_t(pc + 2), b2);
        return b2;
    }
    CPU_EXEC_INLINE uint8_t immediate_last() const { return gen_operand_polled_last(uint16_t(pc + 1), b1); }
    CPU_EXEC_INLINE uint8_t branch_offset_polled() const {
        gen_operand_polled(uint16_t(pc + 1), b1);
        return b1;
    }
    CPU_EXEC_INLINE void dummy_next() const {
        const uint16_t address = uint16_t(pc + 1);
        if (in_page(address)) gen_operand(address, b1);
        else cpu_read_cycle(address);
    }
    CPU_EXEC_INLINE void dummy_next_last() const {
        const uint16_t address = uint16_t(pc + 1);
        if (in_page(address)) gen_operand_polled_last(address, b1);
        else cpu_read_last_cycle(address);
    }
    CPU_EXEC_INLINE void branch_third(uint16_t address, bool last) const {
        if (!in_page(address)) InterpFetch{pc}.branch_third(address, last);
        else if (last) gen_operand_last(address, b2);
        else gen_operand(address, b2);
    }
    CPU_EXEC_INLINE void branch_fourth(uint16_t address) const {
        if (in_page(address)) gen_operand_branch_last(address, b3);
        else InterpFetch{pc}.branch_fourth(address);
    }
};

// The rest of the instruction whose opcode the build found at f.pc.
template <uint8_t Opcode>
CPU_EXEC_INLINE cpu_exec::Outcome execute(const NativeInsn& f) {
    constexpr cpu_decode::Decoded decoded = cpu_decode::decode_table[Opcode];
    return cpu_exec::run<decoded.pattern>(decoded.op, f);
}

// The same as one function per opcode, called with the instruction's
// constants as arguments: the profiling variant (PC histogram runs only)
// takes this form, which compiles several times faster than the folded one.
template <uint8_t Opcode>
[[gnu::noinline]] cpu_exec::Outcome execute_called(NativeInsn f) {
    return execute<Opcode>(f);
}

template <bool Profiling, uint8_t Opcode>
CPU_EXEC_INLINE cpu_exec::Outcome step(const NativeInsn& f) {
    if constexpr (Profiling) return execute_called<Opcode>(f);
    else return execute<Opcode>(f);
}

// The start of every translated instruction: the leave test, the profiling
// count, the opcode fetch and the interrupt test. Answers true when the piece
// must return (pc is then stored).
template <bool Profiling>
inline bool instruction_start(uint16_t pc, uint8_t opcode) {
    if (leave_native) [[unlikely]] {
        cpu.pc = pc;
        return true;
    }
    if constexpr (Profiling) hr_count_pc(pc);
    if (gen_fetch_opcode(pc, opcode)) [[unlikely]] {
        cpu.pc = pc;
        cpu_interrupt_sequence(false);
        return true;
    }
    return false;
}

}  // namespace native_code
