// What translated code is made of besides the shared executor
// (core/cpu_execute.h): the fetch cycles of its opcodes and operands, which
// put the bytes known when the code was built on the bus (ROM read patches,
// snooping boards and real-ROM fetches still reach the bus through
// cpu_fetch_prg, and an immediate operand takes the byte the fetch returns), the fetch policy that feeds
// those bytes to the executor, and the start of every translated
// instruction. Included by the generated units only.
#pragma once

#include <cstdint>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/cpu_execute.h"
#include "core/cpu_poll_loops.h"
#include "core/frame_runner.h"
#include "core/native_block.h"
#include "core/native_dispatch.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "video_audio/apu.h"
#include "records/trace.h"

namespace native_code {

// The data access of a fetch whose byte the build knows: while nothing but
// the CPU sees PRG reads and the ROM is the one built from, the bus just
// takes the byte.
[[gnu::always_inline]] inline uint8_t fetch_known(uint16_t address, uint8_t byte) {
    if (!fetch_real_rom && cpu_prg_read_unwatched(address)) [[likely]]
        return cpu_bus_takes(byte);
    return cpu_fetch_prg(address, byte);
}

// An operand fetch cycle of kind C; Mode combines the cpu_read_cycle_polled
// bits (core/cpu.h). Its begin and end steps take the quiet cycle inline,
// as the interpreter's do, or are charged with the instruction's others
// (whose caller saw nothing watching PRG reads).
template <CycleMode C, unsigned Mode>
[[gnu::always_inline]] inline uint8_t fetch_cycle_steps(uint16_t address, uint8_t byte) {
    cpu_begin_cycle_in<C>(address, BusKind::rom_fold);
    if constexpr ((Mode & cpu_poll_full) != 0) cpu_poll_interrupts();
    else if constexpr ((Mode & cpu_poll_raise_irq) != 0) cpu_poll_interrupts_keeping_irq();
    const uint8_t value = C == CycleMode::charged ? cpu_bus_takes(byte) : fetch_known(address, byte);
    cpu_end_cycle_in<C>((Mode & cpu_cycle_last) != 0);
    return value;
}

// The same with the lagging steps, as one function per poll mode shared by
// every fetch of the unit (CycleMode::shared).
template <unsigned Mode>
[[gnu::noinline]] uint8_t shared_fetch_cycle(uint16_t address, uint8_t byte) {
    return fetch_cycle_steps<CycleMode::lagging, Mode>(address, byte);
}
template <CycleMode C, unsigned Mode>
[[gnu::always_inline]] inline uint8_t fetch_cycle(uint16_t address, uint8_t byte) {
    if constexpr (C == CycleMode::shared) return shared_fetch_cycle<Mode>(address, byte);
    else return fetch_cycle_steps<C, Mode>(address, byte);
}

// Opcode fetch; answers whether the previous instruction's last cycle decided
// on an interrupt.
[[gnu::noinline]] inline bool gen_fetch_opcode(uint16_t pc, uint8_t opcode) {
    cpu_begin_cycle_inline(pc, BusKind::fetch_rom);
    if (trace_enabled) [[unlikely]]
        trace_instruction(pc, cpu.a, cpu.x, cpu.y, cpu.s, cpu_p_for_trace());
    fetch_known(pc, opcode);
    cpu_end_cycle_inline(false);
    return cpu.nmi_pending | cpu.irq_pending | cpu.reset_pending;
}

// The fetch policy of translated code. pc and the bytes are constants of the
// generated code. Instruction bytes are fetched with the build's bytes: they
// lie in the instruction's own 4 KB page, whose bank the dispatcher checked,
// or, for an instruction that runs on into the next page, in the bank the
// straddle row requires there. The dummy reads beyond the instruction use
// the build's byte only inside the instruction's page; past it they read the
// bus like the interpreter, since another bank (or RAM, after $FFFF) may be
// mapped there.
// C is the kind of cycle the instruction's cycles take (core/cpu_cycle.h).
template <CycleMode C>
struct NativeInsnIn {
    static constexpr CycleMode cycle_mode = C;
    static constexpr CycleMode write_mode = C;
    uint16_t pc;
    uint8_t b1;     // the byte at pc+1
    uint8_t b2;     // the byte at pc+2
    uint8_t b3;     // the byte at a page-crossing branch's uncarried target
    uint8_t unused;

    static constexpr unsigned last = cpu_poll_full | cpu_cycle_last;
    constexpr bool in_page(uint16_t address) const { return ((address ^ pc) & 0xF000) == 0; }

    CPU_EXEC_INLINE uint8_t operand1() const {
        fetch_cycle<C, 0>(uint16_t(pc + 1), b1);
        return b1;
    }
    CPU_EXEC_INLINE uint8_t operand2() const {
        fetch_cycle<C, 0>(uint16_t(pc + 2), b2);
        return b2;
    }
    CPU_EXEC_INLINE uint8_t operand1_last() const {
        fetch_cycle<C, last>(uint16_t(pc + 1), b1);
        return b1;
    }
    CPU_EXEC_INLINE uint8_t operand2_last() const {
        fetch_cycle<C, last>(uint16_t(pc + 2), b2);
        return b2;
    }
    CPU_EXEC_INLINE uint8_t immediate_last() const { return fetch_cycle<C, last>(uint16_t(pc + 1), b1); }
    CPU_EXEC_INLINE uint8_t branch_offset_polled() const {
        fetch_cycle<C, cpu_poll_full>(uint16_t(pc + 1), b1);
        return b1;
    }
    CPU_EXEC_INLINE void dummy_next() const {
        const uint16_t address = uint16_t(pc + 1);
        if (in_page(address)) fetch_cycle<C, 0>(address, b1);
        else cpu_read_cycle<C>(address);
    }
    CPU_EXEC_INLINE void dummy_next_last() const {
        const uint16_t address = uint16_t(pc + 1);
        if (in_page(address)) fetch_cycle<C, last>(address, b1);
        else cpu_read_last_cycle<C>(address);
    }
    CPU_EXEC_INLINE void branch_third(uint16_t address, bool last) const {
        if (!in_page(address)) InterpFetchIn<C>{pc}.branch_third(address, last);
        else if (last) fetch_cycle<C, cpu_cycle_last>(address, b2);
        else fetch_cycle<C, 0>(address, b2);
    }
    CPU_EXEC_INLINE void branch_fourth(uint16_t address) const {
        if (in_page(address)) fetch_cycle<C, cpu_poll_raise_irq | cpu_cycle_last>(address, b3);
        else InterpFetchIn<C>{pc}.branch_fourth(address);
    }
};

using NativeInsn = NativeInsnIn<CycleMode::shared>;

// Whether the instruction at f (opcode Opcode) touches only memory
// (core/native_block.h): while the lag's quiet stretch has room for all its
// cycles they may run charged. The test folds to a constant in the
// generated code.
// The opcode's rule is settled where the template is instantiated, so
// that the compiler never looks at the code a site cannot take.
template <uint8_t Opcode>
CPU_EXEC_INLINE bool touches_only_memory(const NativeInsn& f) {
    constexpr NativeMemoryRule rule = native_memory_rules[Opcode];
    if constexpr (rule == NativeMemoryRule::never) return false;
    else if constexpr (rule == NativeMemoryRule::always) return true;
    else return native_touches_only_memory(Opcode, f.pc, f.b1, f.b2);
}

// Whether the stretch has room for `cycles` cycles, each quiet at its
// begin and end steps, and nothing watches the cycles one by one (the
// trace, ROM read patches or snoops, real-ROM fetches, the mods' RAM-read
// hook, budget-only mode, extra scanlines).
CPU_EXEC_INLINE bool stretch_takes_charged_cycles(uint32_t cycles) {
    return ppu_lag.quiet_cycles > cycles && apu_lag.limit - apu_lag.owed >= cycles &&
           !native_charged_instructions_forbidden && !apu.dmc_dma &&
           !(bus_budget_only | fetch_real_rom | clock_bus.extra.active) && cpu_prg_reads_unwatched() &&
           !bus_ram_read_hook;
}
constexpr uint32_t longest_instruction_cycles = 7;
CPU_EXEC_INLINE bool stretch_takes_charged_instruction() {
    return stretch_takes_charged_cycles(longest_instruction_cycles);
}

// The rest of the instruction whose opcode the build found at f.pc.
template <uint8_t Opcode, CycleMode C>
CPU_EXEC_INLINE cpu_exec::Outcome execute(const NativeInsnIn<C>& f) {
    constexpr cpu_decode::Decoded decoded = cpu_decode::decode_table[Opcode];
    return cpu_exec::run<decoded.pattern>(decoded.op, f);
}

// An instruction that touches only memory, as one function per opcode
// shared by every such site of the unit: its cycles charged in one step
// while the stretch has room for them, else one by one. The charged form is
// a function of its own, which blocks share. Folded into each
// site, the two forms doubled the generated code and more than doubled its
// compile time.
template <uint8_t Opcode>
[[gnu::noinline]] cpu_exec::Outcome execute_charged(NativeInsn f) {
    return execute<Opcode>(NativeInsnIn<CycleMode::charged>{f.pc, f.b1, f.b2, f.b3, 0});
}
template <uint8_t Opcode>
[[gnu::noinline]] cpu_exec::Outcome execute_memory_only(NativeInsn f) {
    if (stretch_takes_charged_instruction()) {
        const cpu_exec::Outcome outcome = execute_charged<Opcode>(f);
        cpu_charge_quiet_cycles();
        return outcome;
    }
    return execute<Opcode>(f);
}

template <uint8_t Opcode>
CPU_EXEC_INLINE cpu_exec::Outcome execute_charged_if_quiet(const NativeInsn& f) {
    if (touches_only_memory<Opcode>(f)) return execute_memory_only<Opcode>(f);
    return execute<Opcode>(f);
}

// A block: straight-line instructions that all touch only memory, which
// the translator found together (tools/translator/emitter.cpp). While the
// stretch has room for the most cycles they can take, they run back to
// back with every cycle charged, opcode fetches included, and the cycles
// are owed in one step at the block's end; else they run one by one.
// Nothing in a block can see the time pass, and its interrupt polls are
// the instructions' own, so the only test between them is the interrupt
// that the previous instruction's last cycle may have decided on.
[[gnu::noinline]] inline bool stretch_takes_block(uint32_t most_cycles) {
    return !(leave_native | trace_enabled) && stretch_takes_charged_cycles(most_cycles);
}
template <bool Profiling, uint32_t MostCycles>
inline bool block_fits() {
    if constexpr (Profiling) return false;
    else return stretch_takes_block(MostCycles);
}

struct BlockStep {
    uint16_t next_pc;
    bool left;  // an interrupt was decided on before the instruction: its entry ran, the block is over
};

// One instruction of a block, as one function per opcode shared by every
// block of the unit.
template <uint8_t Opcode>
[[gnu::noinline]] BlockStep block_step(NativeInsn f) {
    cpu_begin_charged_cycle(f.pc, BusKind::fetch_rom);
    cpu_bus_takes(Opcode);
    if (cpu.nmi_pending | cpu.irq_pending | cpu.reset_pending) [[unlikely]] {
        cpu_charge_quiet_cycles();
        cpu.pc = f.pc;
        cpu_interrupt_sequence(false);
        return {f.pc, true};
    }
    return {execute_charged<Opcode>(f).next_pc, false};
}

// A block is a table of its instructions, which one loop runs: code of
// its own at each block made the generated units much slower to compile.
struct BlockInstruction {
    BlockStep (*step)(NativeInsn);
    NativeInsn f;
};

// Runs the block's instructions, then owes their cycles; answers the last
// instruction's step, or the one an interrupt left the block at.
[[gnu::noinline]] inline BlockStep run_block(const BlockInstruction* instructions, uint32_t count) {
    BlockStep step{};
    for (uint32_t i = 0; i < count; ++i) {
        step = instructions[i].step(instructions[i].f);
        if (step.left) return step;
    }
    cpu_charge_quiet_cycles();
    native_charged_blocks += 1;
    return step;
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
    else return execute_charged_if_quiet<Opcode>(f);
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

// Where the build found a loop that waits (core/cpu_poll_loops.h): while
// the lag is quiet, the turns after the one just run go to the runtime,
// which counts them as this code's. Not in the profiling variant, which
// counts every instruction start.
template <bool Profiling>
inline void idle_jump_went_back(uint16_t pc) {
    if constexpr (!Profiling)
        if (ppu_lag.quiet_cycles) [[unlikely]]
            cpu_repeat_translated_idle_jump(pc);
}
// After the branch at `branch` went back to the read at `start`: the
// instruction of the loop the code goes on at.
template <bool Profiling>
inline uint16_t poll_loop_went_back(uint16_t start, uint16_t branch) {
    if constexpr (!Profiling)
        if (ppu_lag.quiet_cycles) [[unlikely]]
            return cpu_repeat_translated_poll_loop(start, branch);
    return start;
}

}  // namespace native_code
