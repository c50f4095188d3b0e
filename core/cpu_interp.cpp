// The cycle-exact 6502 interpreter: one instruction (or the pending
// interrupt entry) per call, every cycle of the published cycle tables a
// bus cycle, dummy reads and writes included. The cycles of each pattern are
// in core/cpu_execute.h, shared with the translated code.
#include "core/cpu.h"
#include "core/cpu_decode.h"
#include "core/cpu_execute.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "records/cart.h"
#include "records/trace.h"

namespace {

template <CycleMode C>
void interpret_one() {
    const uint16_t pc = cpu.pc;
    if (pc_histogram_on) [[unlikely]]
        hr_count_pc(pc);

    cpu_begin_cycle_in<C>(pc, BusKind::fetch_interp);
    if (trace_enabled) [[unlikely]]
        trace_instruction(pc, cpu.a, cpu.x, cpu.y, cpu.s, cpu_p_for_trace());
    // The operands come from the same ROM page when the whole instruction
    // lies in it. Boards clocked every cycle keep every read on the bus: their
    // cycle may move a bank between the instruction's cycles (the MMC5's
    // never does).
    const bool banks_hold = !cart.clocked || cart.board == board_mmc5;
    const uint8_t* rom = pc >= 0x8000 && (pc & 0xFFF) <= 0xFFD && banks_hold ? cpu_plain_rom_at(pc) : nullptr;
    const uint8_t opcode = rom ? cpu_bus_takes(rom[0]) : cpu_read(pc);
    cpu_end_cycle_in<C>(false);

    // The previous instruction's last cycle decided on an interrupt: the
    // fetched opcode is dropped and pc stays on it.
    if (cpu.nmi_pending | cpu.irq_pending | cpu.reset_pending) [[unlikely]] {
        cpu_interrupt_sequence(false);
        return;
    }

    using cpu_decode::Pattern;
    using cpu_exec::run;
    const cpu_decode::Decoded decoded = cpu_decode::decode_table[opcode];
    const cpu_decode::Op op = decoded.op;
    const InterpFetchIn<C> f{pc, rom};
    switch (decoded.pattern) {
    case Pattern::read_imm: cpu.pc = run<Pattern::read_imm>(op, f).next_pc; break;
    case Pattern::read_zpg: cpu.pc = run<Pattern::read_zpg>(op, f).next_pc; break;
    case Pattern::read_zpx: cpu.pc = run<Pattern::read_zpx>(op, f).next_pc; break;
    case Pattern::read_zpy: cpu.pc = run<Pattern::read_zpy>(op, f).next_pc; break;
    case Pattern::read_abs: cpu.pc = run<Pattern::read_abs>(op, f).next_pc; break;
    case Pattern::read_abx: cpu.pc = run<Pattern::read_abx>(op, f).next_pc; break;
    case Pattern::read_aby: cpu.pc = run<Pattern::read_aby>(op, f).next_pc; break;
    case Pattern::read_izx: cpu.pc = run<Pattern::read_izx>(op, f).next_pc; break;
    case Pattern::read_izy: cpu.pc = run<Pattern::read_izy>(op, f).next_pc; break;
    case Pattern::write_zpg: cpu.pc = run<Pattern::write_zpg>(op, f).next_pc; break;
    case Pattern::write_zpx: cpu.pc = run<Pattern::write_zpx>(op, f).next_pc; break;
    case Pattern::write_zpy: cpu.pc = run<Pattern::write_zpy>(op, f).next_pc; break;
    case Pattern::write_abs: cpu.pc = run<Pattern::write_abs>(op, f).next_pc; break;
    case Pattern::write_abx: cpu.pc = run<Pattern::write_abx>(op, f).next_pc; break;
    case Pattern::write_aby: cpu.pc = run<Pattern::write_aby>(op, f).next_pc; break;
    case Pattern::write_izx: cpu.pc = run<Pattern::write_izx>(op, f).next_pc; break;
    case Pattern::write_izy: cpu.pc = run<Pattern::write_izy>(op, f).next_pc; break;
    case Pattern::modify_zpg: cpu.pc = run<Pattern::modify_zpg>(op, f).next_pc; break;
    case Pattern::modify_zpx: cpu.pc = run<Pattern::modify_zpx>(op, f).next_pc; break;
    case Pattern::modify_abs: cpu.pc = run<Pattern::modify_abs>(op, f).next_pc; break;
    case Pattern::modify_abx: cpu.pc = run<Pattern::modify_abx>(op, f).next_pc; break;
    case Pattern::modify_aby: cpu.pc = run<Pattern::modify_aby>(op, f).next_pc; break;
    case Pattern::modify_izx: cpu.pc = run<Pattern::modify_izx>(op, f).next_pc; break;
    case Pattern::modify_izy: cpu.pc = run<Pattern::modify_izy>(op, f).next_pc; break;
    case Pattern::store_high_abx: cpu.pc = run<Pattern::store_high_abx>(op, f).next_pc; break;
    case Pattern::store_high_aby: cpu.pc = run<Pattern::store_high_aby>(op, f).next_pc; break;
    case Pattern::store_high_izy: cpu.pc = run<Pattern::store_high_izy>(op, f).next_pc; break;
    case Pattern::implied: cpu.pc = run<Pattern::implied>(op, f).next_pc; break;
    case Pattern::branch: cpu.pc = run<Pattern::branch>(op, f).next_pc; break;
    case Pattern::brk: cpu.pc = run<Pattern::brk>(op, f).next_pc; break;
    case Pattern::jsr: cpu.pc = run<Pattern::jsr>(op, f).next_pc; break;
    case Pattern::rti: cpu.pc = run<Pattern::rti>(op, f).next_pc; break;
    case Pattern::rts: cpu.pc = run<Pattern::rts>(op, f).next_pc; break;
    case Pattern::pha: cpu.pc = run<Pattern::pha>(op, f).next_pc; break;
    case Pattern::php: cpu.pc = run<Pattern::php>(op, f).next_pc; break;
    case Pattern::pla: cpu.pc = run<Pattern::pla>(op, f).next_pc; break;
    case Pattern::plp: cpu.pc = run<Pattern::plp>(op, f).next_pc; break;
    case Pattern::jmp_abs: cpu.pc = run<Pattern::jmp_abs>(op, f).next_pc; break;
    case Pattern::jmp_ind: cpu.pc = run<Pattern::jmp_ind>(op, f).next_pc; break;
    case Pattern::kil: cpu.pc = run<Pattern::kil>(op, f).next_pc; break;
    case Pattern::invalid: cpu.pc = run<Pattern::invalid>(op, f).next_pc; break;
    }
}

}  // namespace

// Whether the machine may lag is settled between instructions (the frame
// runner opens and closes the lag there), so the whole instruction takes
// one kind of cycle.
void cpu_interpret_one() {
    if (ppu_lag.suspended) [[unlikely]]  // never while allowed
        ppu_lag_resume_if_board_allows();
    if (ppu_lag.allowed) interpret_one<CycleMode::lagging>();
    else interpret_one<CycleMode::plain>();
}
