// The cycle-exact 6502 interpreter: one instruction (or the pending
// interrupt entry) per call, every cycle of the published cycle tables a
// bus cycle, dummy reads and writes included.
#include "core/cpu.h"
#include "core/cpu_interp_alu.h"
#include "core/cpu_interp_decode.h"
#include "core/cpu_interp_modes.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "core/trace.h"

namespace {

using cpu_decode::Op;
using cpu_decode::Pattern;
using namespace cpu_modes;

// The data read of a read instruction is its last cycle. Reads of CPU RAM
// pass through the mods' RAM-read hook (the NOPs' too; they drop the value).
inline void read_data(Op op, uint16_t pc, uint16_t address) {
    uint8_t value = cpu_read_last_cycle(address);
    if (address < 0x2000 && bus_ram_read_hook) [[unlikely]]
        value = bus_ram_read_hook(pc, uint16_t(address & 0x7FF), value);
    cpu_alu::read_op(op, value);
}

inline void store(Op op, uint16_t address) { cpu_write_last_cycle(address, cpu_alu::store_value(op)); }

// The 6502 writes the unmodified value back while it computes the new one,
// so a register sees two writes (INC $4014 starts two sprite DMAs).
inline void modify(Op op, uint16_t address) {
    const uint8_t old = cpu_read_cycle(address);
    cpu_write_cycle(address, old);
    cpu_write_last_cycle(address, cpu_alu::modify_op(op, old));
}

// SHA, SHX, SHY and TAS AND the value with the base's high byte + 1, as the
// address adder's carry-in leaks onto the data bus. A DMA that halts the CPU
// before the dummy read breaks that term off (AccuracyCoin's RDY cases). On a
// page cross the written address's high byte is ANDed as well.
inline void store_high(Op op, uint16_t base, uint8_t index) {
    const uint16_t target = uint16_t(base + index);
    cpu_read_cycle(uint16_t((base & 0xFF00) | (target & 0xFF)));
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
    cpu_write_last_cycle(address, value);
}

// Not taken: the operand read is the last cycle. Taken: the operand read
// polls, and the extra cycles poll only where the hardware does, so a taken
// branch without a page cross delays an IRQ by one instruction
// (branch_timing_tests, AccuracyCoin interrupt latency).
inline uint16_t branch(Op op, uint16_t pc) {
    const uint16_t next = uint16_t(pc + 2);
    if (!cpu_alu::branch_taken(op)) {
        cpu_read_last_cycle(uint16_t(pc + 1));
        return next;
    }
    const uint8_t offset = cpu_read_cycle_polled(uint16_t(pc + 1), cpu_poll_full);
    const uint16_t target = uint16_t(next + int8_t(offset));
    if (((next ^ target) & 0xFF00) == 0) {
        cpu_read_cycle_polled(next, cpu_cycle_last);
        return target;
    }
    cpu_read_cycle(next);
    cpu_read_cycle_polled(uint16_t((next & 0xFF00) | (target & 0xFF)), cpu_poll_raise_irq | cpu_cycle_last);
    return target;
}

inline void jsr(uint16_t pc) {
    const uint8_t low = cpu_read_cycle(uint16_t(pc + 1));
    cpu_stack_read_cycle();
    const uint16_t return_address = uint16_t(pc + 2);
    cpu_push_cycle(uint8_t(return_address >> 8));
    cpu_push_cycle(uint8_t(return_address));
    const uint8_t high = cpu_read_last_cycle(return_address);
    cpu.pc = uint16_t(high << 8 | low);
}

inline void rts(uint16_t pc) {
    cpu_read_cycle(uint16_t(pc + 1));
    cpu_stack_read_cycle();
    const uint8_t low = cpu_pull_cycle();
    const uint8_t high = cpu_pull_cycle();
    const uint16_t pulled = uint16_t(high << 8 | low);
    cpu_read_last_cycle(pulled);
    cpu.pc = uint16_t(pulled + 1);
    if (bus_return_hook) [[unlikely]]
        bus_return_hook();
}

// P comes back before the last cycle, so that cycle's poll sees the
// restored i.
inline void rti(uint16_t pc) {
    cpu_read_cycle(uint16_t(pc + 1));
    cpu_stack_read_cycle();
    cpu_unpack_p(cpu_pull_cycle());
    const uint8_t low = cpu_pull_cycle();
    const uint8_t high = cpu_pull_last_cycle();
    cpu.pc = uint16_t(high << 8 | low);
    hr_leave_context();
}

inline void push(uint16_t pc, uint8_t value) {
    cpu_read_cycle(uint16_t(pc + 1));
    cpu_push_last_cycle(value);
    cpu.pc = uint16_t(pc + 1);
}

inline uint8_t pull(uint16_t pc) {
    cpu_read_cycle(uint16_t(pc + 1));
    cpu_stack_read_cycle();
    const uint8_t value = cpu_pull_last_cycle();
    cpu.pc = uint16_t(pc + 1);
    return value;
}

// JMP ($xxFF) takes the target's high byte from $xx00: the pointer's
// increment does not carry into its high byte.
inline void jmp_indirect(uint16_t pc) {
    const uint16_t pointer = operand_word(pc);
    const uint8_t low = cpu_read_cycle(pointer);
    const uint8_t high = cpu_read_last_cycle(uint16_t((pointer & 0xFF00) | ((pointer + 1) & 0xFF)));
    cpu.pc = uint16_t(high << 8 | low);
}

}  // namespace

void cpu_interpret_one() {
    const uint16_t pc = cpu.pc;
    if (pc_histogram_on) [[unlikely]]
        hr_count_pc(pc);

    cpu_begin_cycle(pc, BusKind::fetch_interp);
    if (trace_enabled) [[unlikely]]
        trace_instruction(pc, cpu.a, cpu.x, cpu.y, cpu.s, cpu_p_for_trace());
    const uint8_t opcode = cpu_read(pc);
    cpu_end_cycle(false);

    // The previous instruction's last cycle decided on an interrupt: the
    // fetched opcode is dropped and pc stays on it.
    if (cpu.nmi_pending | cpu.irq_pending | cpu.reset_pending) [[unlikely]] {
        cpu_interrupt_sequence(false);
        return;
    }

    const cpu_decode::Decoded decoded = cpu_decode::decode_table[opcode];
    const Op op = decoded.op;
    const uint8_t x = cpu.x;
    const uint8_t y = cpu.y;
    switch (decoded.pattern) {
    case Pattern::read_imm:
        cpu_alu::read_op(op, cpu_read_last_cycle(uint16_t(pc + 1)));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::read_zpg:
        read_data(op, pc, operand_byte(pc));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::read_zpx:
        read_data(op, pc, zero_page_indexed(pc, x));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::read_zpy:
        read_data(op, pc, zero_page_indexed(pc, y));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::read_abs:
        read_data(op, pc, operand_word(pc));
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::read_abx:
        read_data(op, pc, indexed(operand_word(pc), x, false));
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::read_aby:
        read_data(op, pc, indexed(operand_word(pc), y, false));
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::read_izx:
        read_data(op, pc, indirect_x(pc));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::read_izy:
        read_data(op, pc, indexed(indirect_y_base(pc), y, false));
        cpu.pc = uint16_t(pc + 2);
        break;

    case Pattern::write_zpg:
        store(op, operand_byte(pc));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::write_zpx:
        store(op, zero_page_indexed(pc, x));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::write_zpy:
        store(op, zero_page_indexed(pc, y));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::write_abs:
        store(op, operand_word(pc));
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::write_abx:
        store(op, indexed(operand_word(pc), x, true));
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::write_aby:
        store(op, indexed(operand_word(pc), y, true));
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::write_izx:
        store(op, indirect_x(pc));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::write_izy:
        store(op, indexed(indirect_y_base(pc), y, true));
        cpu.pc = uint16_t(pc + 2);
        break;

    case Pattern::modify_zpg:
        modify(op, operand_byte(pc));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::modify_zpx:
        modify(op, zero_page_indexed(pc, x));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::modify_abs:
        modify(op, operand_word(pc));
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::modify_abx:
        modify(op, indexed(operand_word(pc), x, true));
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::modify_aby:
        modify(op, indexed(operand_word(pc), y, true));
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::modify_izx:
        modify(op, indirect_x(pc));
        cpu.pc = uint16_t(pc + 2);
        break;
    case Pattern::modify_izy:
        modify(op, indexed(indirect_y_base(pc), y, true));
        cpu.pc = uint16_t(pc + 2);
        break;

    case Pattern::store_high_abx:
        store_high(op, operand_word(pc), x);
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::store_high_aby:
        store_high(op, operand_word(pc), y);
        cpu.pc = uint16_t(pc + 3);
        break;
    case Pattern::store_high_izy:
        store_high(op, indirect_y_base(pc), y);
        cpu.pc = uint16_t(pc + 2);
        break;

    // CLI, SEI: the last cycle polls with the old i.
    case Pattern::implied:
        cpu_read_last_cycle(uint16_t(pc + 1));
        cpu_alu::implied_op(op);
        cpu.pc = uint16_t(pc + 1);
        break;
    case Pattern::branch: cpu.pc = branch(op, pc); break;

    case Pattern::brk: cpu_interrupt_sequence(true); break;
    case Pattern::jsr: jsr(pc); break;
    case Pattern::rti: rti(pc); break;
    case Pattern::rts: rts(pc); break;
    case Pattern::pha: push(pc, cpu.a); break;
    case Pattern::php: push(pc, cpu_pack_p(true)); break;  // bits 4 and 5 set
    case Pattern::pla:
        cpu.a = pull(pc);
        cpu_alu::set_zn(cpu.a);
        break;
    case Pattern::plp: cpu_unpack_p(pull(pc)); break;  // after the poll: i changes one instruction late
    case Pattern::jmp_abs: {
        const uint8_t low = cpu_read_cycle(uint16_t(pc + 1));
        const uint8_t high = cpu_read_last_cycle(uint16_t(pc + 2));
        cpu.pc = uint16_t(high << 8 | low);
        break;
    }
    case Pattern::jmp_ind: jmp_indirect(pc); break;
    case Pattern::kil:
    case Pattern::invalid: cpu_jam(); break;
    }
}
