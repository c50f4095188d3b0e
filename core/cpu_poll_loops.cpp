#include "core/cpu_poll_loops.h"

#include "core/cpu.h"
#include "core/cpu_alu.h"
#include "core/cpu_decode.h"
#include "core/perf_counters.h"
#include "records/bus_signals.h"
#include "records/cart.h"
#include "records/frame_signals.h"
#include "records/trace.h"
#include "video_audio/apu.h"

uint64_t cpu_idle_jump_repeats;
uint64_t cpu_ram_poll_repeats;
uint64_t cpu_status_poll_repeats;
bool cpu_idle_jump_repeats_forbidden;
bool cpu_poll_loop_repeats_forbidden;

namespace {

// What no repeat may run under: a pending interrupt entry, the cycle trace,
// budget-only mode (no time passes), extra scanlines (CPU time the APU does
// not see), a DMC DMA under way, and boards clocked every cycle.
bool machine_refuses_repeats() {
    return cpu.nmi_pending | cpu.irq_pending | cpu.reset_pending | cpu.jammed | bus_budget_only | trace_enabled |
           clock_bus.extra.active | apu.dmc_dma | cart.clocked;
}

// A JMP to itself waits for an interrupt. Inside the lag's quiet stretch
// nothing it reads can change: the PPU stands still, so no NMI edge comes,
// and the IRQ line is settled. Each repeat then reads the same three bytes
// of the same ROM page and polls the same nothing, so it leaves the
// machine as the first jump did but for the time and the counters of its
// three quiet cycles, which are charged here in one step.
void repeat_idle_jump(uint16_t pc) {
    if (cpu_idle_jump_repeats_forbidden || (pc & 0xFFF) > 0xFFD) return;
    const uint8_t* rom = pc >= 0x8000 ? cpu_plain_rom_at(pc) : nullptr;
    if (!rom || rom[0] != 0x4C || (rom[1] | rom[2] << 8) != pc || machine_refuses_repeats()) return;
    // Every cycle's begin step must find the stretch going on, and so must
    // its end step after the begin step took its cycle; every end step owes
    // the APU's step.
    if (ppu_lag.quiet_cycles == 0 || !apu_step_can_be_owed()) return;
    constexpr uint32_t cycles_per_jump = 3;
    const uint32_t by_stretch = (ppu_lag.quiet_cycles - 1) / cycles_per_jump;
    const uint32_t by_apu = (apu_lag.limit - apu_lag.owed) / cycles_per_jump;
    const uint32_t repeats = by_stretch < by_apu ? by_stretch : by_apu;
    if (repeats == 0) return;

    const unsigned align = clock_bus.hw.align & 3;
    const uint32_t halves_per_cycle = ntsc_owed_to_access_point[align].halves + ntsc_owed_at_tick0[align].halves;
    const uint32_t cycles = repeats * cycles_per_jump;
    // Each begin step logs its tick-1 point where the PPU then stands; none
    // of the three accesses counts by the PPU's column.
    ppu_lag_log_quiet_cycles(cycles, halves_per_cycle);
    ppu_lag.pending += cycles * halves_per_cycle;
    ppu_lag.quiet_cycles -= cycles;

    hr.fetch_count += repeats;
    hr.site_totals[site_fetch_interp] += repeats;
    hr.io_reads[hr_io_read_group(uint16_t(pc + 1))] += repeats;
    hr.io_reads[hr_io_read_group(uint16_t(pc + 2))] += repeats;
    apu_hr.apu_cycle_calls += cycles;
    if (apu_output_enabled()) apu_hr.audio_on_cycles += cycles;
    apu_lag.owed += cycles;
    clock_bus.hw.cycles += cycles;
    cpu_idle_jump_repeats += repeats;
}

// A poll loop: a read of one address, then a branch back to it.
struct PollLoop {
    uint16_t start;        // the read
    uint16_t branch;       // the branch, right after it
    uint16_t address;      // what the read reads
    const uint8_t* read;   // the read's bytes in plain ROM
    const uint8_t* jump;   // the branch's bytes
    cpu_decode::Op read_op;
    cpu_decode::Op branch_op;
    uint32_t halves_per_cycle;  // the half-dots a quiet cycle owes at the clock's alignment
    int last_value;             // the byte the last turn read, -1 before the first
};

// The reads that only set registers and flags from the byte they read;
// 2 for zero page, 3 for absolute, 0 for any other opcode.
constexpr uint8_t poll_read_length(uint8_t opcode) {
    switch (opcode) {
    case 0xA5: case 0xA6: case 0xA4: case 0xC5: case 0xE4: case 0xC4: case 0x24: case 0x25: case 0x05: return 2;
    case 0xAD: case 0xAE: case 0xAC: case 0xCD: case 0xEC: case 0xCC: case 0x2C: case 0x2D: case 0x0D: return 3;
    default: return 0;
    }
}

// Whether the instruction at branch, just taken back to start, closes a
// poll loop whose bytes all lie in one plain ROM page. The branch must not
// cross a page (its fourth cycle polls differently). What is read is CPU
// RAM, which only the CPU itself writes, or the PPU's status, which the
// lagging PPU answers while no bit of it can change.
bool find_poll_loop(uint16_t start, uint16_t branch, PollLoop& loop) {
    if (branch < 0x8000 || (branch & 0xFFF) > 0xFFD || (start & 0xF000) != (branch & 0xF000)) return false;
    const uint8_t* jump = cpu_plain_rom_at(branch);
    if (!jump || (jump[0] & 0x1F) != 0x10) return false;
    const uint16_t next = uint16_t(branch + 2);
    if (uint16_t(next + int8_t(jump[1])) != start || ((next ^ start) & 0xFF00)) return false;
    const uint8_t* read = jump - (branch - start);
    const uint8_t length = poll_read_length(read[0]);
    if (length != branch - start) return false;
    const uint16_t address = length == 2 ? read[1] : uint16_t(read[1] | read[2] << 8);
    if (address >= 0x4000 || (address >= 0x2000 && (address & 7) != 2)) return false;
    const unsigned align = clock_bus.hw.align & 3;
    loop = {start, branch, address, read, jump, cpu_decode::decode_table[read[0]].op,
            cpu_decode::decode_table[jump[0]].op,
            uint32_t(ntsc_owed_to_access_point[align].halves + ntsc_owed_at_tick0[align].halves), -1};
    return true;
}

// Whether the next `cycles` cycles' begin and end steps are all quiet
// ones (as the interpreter's inline cycle decides) that owe the APU's step.
bool quiet_through(uint32_t cycles) {
    return ppu_lag.quiet_cycles > cycles && apu_lag.limit - apu_lag.owed >= cycles && !apu.dmc_dma;
}

// Whether a poll the loop skips would change nothing: no NMI edge waits
// and the IRQ line asks for nothing.
bool polls_find_nothing() { return !cpu.nmi_edge && !(cpu_irq_line() && !cpu.i); }

// Cycles that read instruction bytes from plain ROM inside the quiet
// stretch (quiet_through), as the interpreter's inline quiet steps would
// run them: their tick-1 points (no bus-site cells), half-dots, APU steps
// and time. The caller counts their accesses, and leaves the bus as the
// last of them left it when anything after them could see it.
[[gnu::always_inline]] inline void quiet_rom_cycles(uint32_t count, uint32_t halves_per_cycle) {
    ppu_lag_log_quiet_cycles(count, halves_per_cycle);
    ppu_lag.pending += count * halves_per_cycle;
    ppu_lag.quiet_cycles -= count;
    apu_hr.apu_cycle_calls += count;
    if (apu_output_enabled()) apu_hr.audio_on_cycles += count;
    apu_lag.owed += count;
    clock_bus.hw.cycles += count;
}

// One turn of the loop from its read, exactly as the interpreter runs it:
// the cycles that read instruction bytes inside the quiet stretch run as
// its inline quiet cycles would, the rest (the read itself, which may be
// answered by the lagging PPU or catch it up, and the branch's opcode
// fetch after it) through the bus's own steps. Returns whether the next
// turn may follow at once; when not, pc stands on an instruction of the
// loop for the interpreter to go on with.
bool run_turn(PollLoop& loop) {
    const uint32_t byte_cycles = loop.branch - loop.start;
    // The read's begin step must find the stretch going on too.
    if (!quiet_through(byte_cycles)) return false;
    // The opcode fetch and the operand reads; the read's begin step notes
    // its own cycle and the read leaves the bus.
    quiet_rom_cycles(byte_cycles, loop.halves_per_cycle);
    hr.fetch_count += 1;
    hr.site_totals[site_fetch_interp] += 1;
    hr.io_reads[hr_io_read_group(loop.start)] += byte_cycles - 1;
    const uint8_t kind = cpu_read_kind(loop.address);
    cpu_note_cycle_start(loop.address, kind);
    clock_run_quiet_to_access_point(hr_count_access_cells(kind, loop.address));
    cpu_poll_interrupts();
    // Every read the loop takes sets registers and flags from the byte alone
    // and what it set before, so the same byte read again changes nothing.
    const uint8_t value = cpu_read(loop.address);
    if (value != loop.last_value) {
        cpu_alu::read_op(loop.read_op, value);
        loop.last_value = value;
    }
    cpu_end_cycle_inline(true);
    cpu.pc = loop.branch;
    if (cpu.nmi_pending | cpu.irq_pending | leave_native || !cpu_alu::branch_taken(loop.branch_op)) return false;

    // The taken branch: no poll comes between the read's and the operand's.
    cpu_begin_cycle_inline(loop.branch, BusKind::fetch_interp);
    cpu_bus_takes(loop.jump[0]);
    cpu_end_cycle_inline(false);
    if (quiet_through(2) && polls_find_nothing()) {
        quiet_rom_cycles(2, loop.halves_per_cycle);
        hr.io_reads[hr_io_read_group(loop.branch)] += 2;
        cpu_note_cycle_start(uint16_t(loop.branch + 2), BusKind::io_r);
        cpu_bus_takes(loop.jump[2]);
    } else {
        cpu_rom_read_cycle(uint16_t(loop.branch + 1), loop.jump[1], cpu_poll_full);
        cpu_rom_read_cycle(uint16_t(loop.branch + 2), loop.jump[2], cpu_cycle_last);
    }
    cpu.pc = loop.start;
    (loop.address < 0x2000 ? cpu_ram_poll_repeats : cpu_status_poll_repeats) += 1;
    return !(cpu.nmi_pending | cpu.irq_pending | leave_native);
}

void repeat_poll_loop(uint16_t branch) {
    PollLoop loop;
    if (cpu_poll_loop_repeats_forbidden || bus_ram_read_hook || !find_poll_loop(cpu.pc, branch, loop) ||
        machine_refuses_repeats())
        return;
    while (run_turn(loop)) {
    }
}

}  // namespace

void cpu_repeat_wait_loop(uint16_t pc) {
    if (cpu.pc == pc) repeat_idle_jump(pc);
    else repeat_poll_loop(pc);
}
