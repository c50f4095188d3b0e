#include "core/cpu_poll_loops.h"

#include <algorithm>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/cpu_alu.h"
#include "core/cpu_decode.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "records/bus_signals.h"
#include "records/frame_signals.h"
#include "records/trace.h"
#include "video_audio/apu.h"

uint64_t cpu_idle_jump_repeats;
uint64_t cpu_ram_poll_repeats;
uint64_t cpu_status_poll_repeats;
uint64_t cpu_status_poll_logged_turns;
uint64_t cpu_ram_poll_logged_turns;
bool cpu_idle_jump_repeats_forbidden;
bool cpu_poll_loop_repeats_forbidden;

namespace {

// What no repeat may run under: a pending interrupt entry, the cycle trace,
// budget-only mode (no time passes), extra scanlines (CPU time the APU does
// not see) and a DMC DMA under way. A board clocked every cycle owes its
// steps to the quiet stretch the repeats run inside, as their cycles would.
bool machine_refuses_repeats() {
    return cpu.nmi_pending | cpu.irq_pending | cpu.reset_pending | cpu.jammed | bus_budget_only | trace_enabled |
           clock_bus.extra.active | apu.dmc_dma;
}

// The access kinds of instruction bytes: the interpreter's reads of the bus,
// or translated code's fetches of the bytes it was built with.
struct FetchKinds {
    uint8_t opcode;
    uint8_t operand;
};
constexpr FetchKinds interpreted_fetches{BusKind::fetch_interp, BusKind::io_r};
constexpr FetchKinds translated_fetches{BusKind::fetch_rom, BusKind::rom_fold};

// The instruction-byte cycles of a loop's instruction, counted `turns`
// times over: its opcode fetch at `at` and the `operands` operand fetches
// after it. Stores the bus-site cells of one turn's cycles in cells. The
// kinds are constants, so that the interpreter's turns, which count no
// cells, fold the cells away.
// Whether accesses of this kind count bus-site cells by the PPU's column.
constexpr bool kind_has_cells(uint8_t kind) { return (kind >> 2) - 1u < 5u; }

// The `operands` operand fetches after the opcode at `at`, counted `turns`
// times over, their cells stored from cells[0]. Operands without cells
// (the interpreter's) lie in the opcode's ROM page, one count group: they
// are counted in one step, as the per-turn counting is much of a repeat's
// cost.
template <FetchKinds Kinds>
[[gnu::always_inline]] inline void count_operands(uint16_t at, uint32_t operands, uint64_t turns, uint64_t** cells) {
    if constexpr (kind_has_cells(Kinds.operand)) {
        for (uint32_t i = 0; i < operands; ++i) cells[i] = hr_count_accesses(Kinds.operand, uint16_t(at + 1 + i), turns);
    } else {
        hr_count_accesses(Kinds.operand, uint16_t(at + 1), operands * turns);
    }
}
template <FetchKinds Kinds>
[[gnu::always_inline]] inline void count_fetches(uint16_t at, uint32_t operands, uint64_t turns, uint64_t** cells) {
    cells[0] = hr_count_accesses(Kinds.opcode, at, turns);
    count_operands<Kinds>(at, operands, turns, cells + 1);
}

// Cycles inside the quiet stretch (quiet_through), as the inline quiet
// steps would run them: `turns` times the cycles whose bus-site cells
// `cells` gives, with their tick-1 points, half-dots, APU steps and time.
// The caller counts their accesses, and leaves the bus as the last of them
// left it when anything after them could see it.
template <FetchKinds Kinds>
[[gnu::always_inline]] inline void quiet_cycles(uint64_t* const* cells, uint32_t cycles, uint32_t turns) {
    const uint32_t count = cycles * turns;
    // The interpreter's instruction bytes count no bus-site cells.
    if constexpr (kind_has_cells(Kinds.opcode) || kind_has_cells(Kinds.operand))
        ppu_lag_log_quiet_turns(cells, cycles, turns);
    else ppu_lag_log_quiet_cycles(count, ntsc_half_dots_per_cycle);
    ppu_lag.pending += count * ntsc_half_dots_per_cycle;
    ppu_lag.quiet_cycles -= count;
    apu_owe_steps(count);
    clock_bus.hw.cycles += count;
}

// A JMP to itself waits for an interrupt. Inside the lag's quiet stretch
// nothing it reads can change: the PPU stands still, so no NMI edge comes,
// and the IRQ line is settled. Each repeat then reads the same three bytes
// of the same ROM page (or of the disk system's RAM, which only the CPU
// writes) and polls the same nothing, so it leaves the
// machine as the first jump did but for the time and the counters of its
// three quiet cycles, which are charged here in one step.
template <FetchKinds Kinds>
void repeat_idle_jump(uint16_t pc) {
    if (cpu_idle_jump_repeats_forbidden || (pc & 0xFFF) > 0xFFD) return;
    const uint8_t* rom = cpu_plain_code_at(pc);
    if (!rom || rom[0] != 0x4C || (rom[1] | rom[2] << 8) != pc || machine_refuses_repeats()) return;
    // Every cycle's begin step must find the stretch going on, and so must
    // its end step after the begin step took its cycle; every end step owes
    // the APU's step.
    if (ppu_lag.quiet_cycles == 0 || !apu_step_can_be_owed()) return;
    constexpr uint32_t cycles_per_jump = 3;
    // Its turns are logged as one entry, which holds at most this many cycles' cells.
    static_assert(cycles_per_jump <= ppu_lag_turn_cycles_max);
    const uint32_t by_stretch = (ppu_lag.quiet_cycles - 1) / cycles_per_jump;
    const uint32_t by_apu = (apu_lag.limit - apu_lag.owed) / cycles_per_jump;
    const uint32_t repeats = by_stretch < by_apu ? by_stretch : by_apu;
    if (repeats == 0) return;
    uint64_t* cells[cycles_per_jump];
    count_fetches<Kinds>(pc, 2, repeats, cells);
    quiet_cycles<Kinds>(cells, cycles_per_jump, repeats);
    cpu_idle_jump_repeats += repeats;
}

// A poll loop: a read of one address, maybe an immediate compare or mask,
// then a branch back to the read.
struct PollLoop {
    uint16_t start;        // the read
    uint16_t after_read;   // the immediate, or the branch when there is none
    uint16_t branch;       // the branch
    uint16_t address;      // what the read reads
    const uint8_t* read;   // the loop's bytes in plain ROM, from the read on
    const uint8_t* jump;   // the branch's bytes
    cpu_decode::Op read_op;
    cpu_decode::Op middle_op;  // NOP when the read is right before the branch
    cpu_decode::Op branch_op;
    int last_value;  // the byte the last turn read, -1 before the first

    bool has_middle() const { return after_read != branch; }
    uint32_t read_length() const { return after_read - start; }
};

// Whether the instruction at branch, just taken back to start, closes a
// poll loop whose bytes all lie in one plain ROM page. The branch must not
// cross a page (its fourth cycle polls differently).
bool find_poll_loop(uint16_t start, uint16_t branch, PollLoop& loop) {
    if (branch < 0x8000 || (branch & 0xFFF) > 0xFFD || (start & 0xF000) != (branch & 0xF000)) return false;
    const uint8_t* jump = cpu_plain_rom_at(branch);
    if (!jump || (jump[0] & 0x1F) != 0x10) return false;
    const uint16_t next = uint16_t(branch + 2);
    if (uint16_t(next + int8_t(jump[1])) != start || ((next ^ start) & 0xFF00)) return false;
    const uint8_t* read = jump - (branch - start);
    const uint8_t length = cpu_poll_loop_read_length([read](uint32_t i) { return read[i]; }, branch - start);
    if (length == 0) return false;
    const uint16_t address = length == 2 ? read[1] : uint16_t(read[1] | read[2] << 8);
    if (!cpu_poll_read_address(address)) return false;
    const uint16_t after_read = uint16_t(start + length);
    const cpu_decode::Op middle_op =
        after_read != branch ? cpu_decode::decode_table[read[length]].op : cpu_decode::Op::NOP;
    loop = {start,
            after_read,
            branch,
            address,
            read,
            jump,
            cpu_decode::decode_table[read[0]].op,
            middle_op,
            cpu_decode::decode_table[jump[0]].op,
            -1};
    return true;
}

// Whether the next `cycles` cycles' begin and end steps are all quiet
// ones (as the inline cycle decides) that owe the APU's step.
bool quiet_through(uint32_t cycles) {
    return ppu_lag.quiet_cycles > cycles && apu_lag.limit - apu_lag.owed >= cycles && !apu.dmc_dma;
}

// Whether a poll the loop skips would change nothing: no NMI edge waits
// and the IRQ line asks for nothing.
bool polls_find_nothing() { return !cpu.nmi_edge && !(cpu_irq_line() && !cpu.i); }

// An instruction byte's read cycle of the loop's kind, its steps taken as
// the inline cycle takes them; mode as cpu_read_cycle_polled's.
[[gnu::always_inline]] inline void byte_cycle(uint8_t kind, uint16_t address, uint8_t byte, unsigned mode) {
    cpu_begin_cycle_inline(address, kind);
    if (mode & cpu_poll_full) cpu_poll_interrupts();
    cpu_bus_takes(byte);
    cpu_end_cycle_inline((mode & cpu_cycle_last) != 0);
}

// The report's counts that a turn's instruction bytes and read add to as
// the turn runs (the bus-site cells wait in the lag's log).
struct TurnCounts {
    uint64_t fetches;
    uint64_t io_reads[hr_io_read_groups];
    uint64_t site_totals[bus_site_class_count];
};
TurnCounts turn_counts() {
    TurnCounts counts;
    counts.fetches = hr.fetch_count;
    std::copy(std::begin(hr.io_reads), std::end(hr.io_reads), counts.io_reads);
    std::copy(std::begin(hr.site_totals), std::end(hr.site_totals), counts.site_totals);
    return counts;
}
// Adds `turns` times what the counts gained from `from` to `to`.
void add_turn_counts(const TurnCounts& from, const TurnCounts& to, uint64_t turns) {
    hr.fetch_count += (to.fetches - from.fetches) * turns;
    for (int group = 0; group < hr_io_read_groups; ++group)
        hr.io_reads[group] += (to.io_reads[group] - from.io_reads[group]) * turns;
    for (int site = 0; site < bus_site_class_count; ++site)
        hr.site_totals[site] += (to.site_totals[site] - from.site_totals[site]) * turns;
}

// The cycles of a turn that nothing cuts into (a DMC fetch's stall would):
// the read's instruction bytes and its access, the immediate's two and the
// taken branch's three.
uint32_t turn_cycles(const PollLoop& loop) { return uint32_t(loop.branch - loop.start) + 1 + 3; }

// What a turn of a poll loop found as it began, and, in a $2002 loop, as
// the first cycle after the answered read (the opcode fetch after it)
// began the next quiet stretch.
struct TurnMarks {
    PpuLagMark lag;
    uint64_t cycles;
    TurnCounts counts;
    uint32_t quiet;            // the quiet cycles left as it began
    uint32_t stretch;          // the quiet cycles the stretch began with
    uint32_t stretch_pending;  // the owed half-dots it began at
    uint32_t stretch_cells;    // the cells logged when it began
};

// The `count` operand cycles (one or two) after the opcode at `at`, the
// last reading `last_byte`, in one step where the stretch holds them and
// the polls among them would find nothing: they leave the bus as the last
// of them does. Whether they ran.
template <FetchKinds Kinds>
bool quiet_operand_cycles(uint16_t at, uint32_t count, uint8_t last_byte) {
    if (!quiet_through(count) || !polls_find_nothing()) return false;
    uint64_t* cells[2];
    count_operands<Kinds>(at, count, 1, cells);
    quiet_cycles<Kinds>(cells, count, 1);
    cpu_note_cycle_start(uint16_t(at + count), Kinds.operand);
    cpu_bus_takes(last_byte);
    return true;
}

// Whether the turn stops before the instruction at cpu.pc: an interrupt
// won a poll, or translated code must be left.
bool turn_cut() { return cpu.nmi_pending | cpu.irq_pending | leave_native; }

// One turn of the loop from its read, exactly as the interpreter or the
// translated code runs it: the cycles that read instruction bytes inside
// the quiet stretch run as the inline quiet cycles would, the rest (the
// read itself, which may be answered by the lagging PPU or catch it up,
// and the opcode fetch after it) through the bus's own steps.
// Returns whether the next turn may follow at once; when not, pc stands on
// an instruction of the loop to go on with. Fills marks, when given.
template <FetchKinds Kinds>
bool run_turn(PollLoop& loop, TurnMarks* marks) {
    const uint32_t byte_cycles = loop.read_length();
    // The read's begin step must find the stretch going on too.
    if (!quiet_through(byte_cycles)) return false;
    if (marks) {
        marks->lag = ppu_lag_mark();
        marks->cycles = clock_bus.hw.cycles;
        marks->counts = turn_counts();
        marks->quiet = ppu_lag.quiet_cycles;
    }
    // The opcode fetch and the operand reads; the read's begin step notes
    // its own cycle and the read leaves the bus.
    uint64_t* cells[3];
    count_fetches<Kinds>(loop.start, byte_cycles - 1, 1, cells);
    quiet_cycles<Kinds>(cells, byte_cycles, 1);
    const uint8_t kind = cpu_read_kind(loop.address);
    cpu_note_cycle_start(loop.address, kind);
    clock_run_quiet_to_access_point(hr_count_access_cells(kind, loop.address));
    cpu_poll_interrupts();
    // Every read the loop takes, and the immediate after it, sets registers
    // and flags from the byte alone and what they set before, so the same
    // byte read again changes nothing.
    const uint8_t value = cpu_read(loop.address);
    const bool read_anew = value != loop.last_value;
    if (read_anew) {
        cpu_alu::read_op(loop.read_op, value);
        loop.last_value = value;
    }
    cpu_end_cycle_inline(true);
    cpu.pc = loop.after_read;
    if (turn_cut() || (!loop.has_middle() && !cpu_alu::branch_taken(loop.branch_op))) return false;

    // The opcode fetch after the read: no poll comes between the read's and
    // the next operand's.
    cpu_begin_cycle_inline(loop.after_read, Kinds.opcode);
    if (marks) {
        marks->stretch = ppu_lag.quiet_cycles;
        marks->stretch_pending = ppu_lag.pending;
        marks->stretch_cells = ppu_lag.cells;
    }
    cpu_bus_takes(loop.read[byte_cycles]);
    cpu_end_cycle_inline(false);
    if (loop.has_middle()) {
        // The immediate, polled on its operand's cycle, its last.
        const uint16_t operand = uint16_t(loop.after_read + 1);
        const uint8_t immediate = loop.read[byte_cycles + 1];
        if (!quiet_operand_cycles<Kinds>(loop.after_read, 1, immediate))
            byte_cycle(Kinds.operand, operand, immediate, cpu_poll_full | cpu_cycle_last);
        if (read_anew) cpu_alu::read_op(loop.middle_op, immediate);
        cpu.pc = loop.branch;
        if (turn_cut() || !cpu_alu::branch_taken(loop.branch_op)) return false;
        byte_cycle(Kinds.opcode, loop.branch, loop.jump[0], 0);
    }

    // The taken branch after its opcode fetch.
    if (!quiet_operand_cycles<Kinds>(loop.branch, 2, loop.jump[2])) {
        byte_cycle(Kinds.operand, uint16_t(loop.branch + 1), loop.jump[1], cpu_poll_full);
        byte_cycle(Kinds.operand, uint16_t(loop.branch + 2), loop.jump[2], cpu_cycle_last);
    }
    cpu.pc = loop.start;
    (loop.address < 0x2000 ? cpu_ram_poll_repeats : cpu_status_poll_repeats) += 1;
    return !turn_cut();
}

// What turns logged in one step add beside their log: the counts they
// count, their APU steps owed and their time.
void charge_turns(const TurnMarks& marks, uint32_t turns, uint32_t cycles) {
    add_turn_counts(marks.counts, turn_counts(), turns);
    apu_owe_steps(turns * cycles);
    clock_bus.hw.cycles += uint64_t(turns) * cycles;
}

// After a turn of a $2002 poll loop whose read was answered: the turns
// after it whose reads the status still answers alike run exactly as it
// ran, but for the time. Each logs what it logged, shifted (its tick-1
// points, cells and answered read, which the catch-up replays as it would
// have), counts what it counted and owes its cycles' half-dots and APU
// steps, as long as each would find the stretch, the lag's room, the log's
// room and the APU's owed steps as the reference turn found them. Those
// turns are logged here in one step. The stretch they leave is the one the
// last of them would have begun, less the cycles it has run since.
void log_status_turns(const PollLoop& loop, const TurnMarks& marks) {
    // A board's owed steps count the stretch's cycles one by one.
    if (clock_board_quiet.mark) return;
    if (!ppu_lag_turn_repeats(marks.lag)) return;
    const PpuLagMark now = ppu_lag_mark();
    const uint32_t cycles = uint32_t(clock_bus.hw.cycles - marks.cycles);
    const uint32_t halves = now.pending - marks.lag.pending;
    if (cycles != turn_cycles(loop) || now.reads != marks.lag.reads + 1 || halves != cycles * ntsc_half_dots_per_cycle)
        return;
    const uint32_t by_horizon = (ppu_lag.horizon - marks.stretch_pending) / ntsc_half_dots_per_cycle;
    const uint32_t by_cells = ppu_lag_cell_capacity - marks.stretch_cells;
    // A stretch bounded by anything else (a disk drive, an IRQ line that may
    // move) is not one the later turns would find alike.
    if (marks.stretch != std::min(by_horizon, by_cells) || marks.stretch < ppu_lag.quiet_cycles) return;
    const uint32_t spent = marks.stretch - ppu_lag.quiet_cycles;
    // The last turn's stretch must still hold the next turn's instruction bytes.
    const uint32_t needed = spent + loop.read_length() + 1;
    const uint32_t read_end = ppu_lag_read_log[now.reads - 1].end;
    const uint32_t runs = now.runs - marks.lag.runs;
    const uint32_t cells = now.cells - marks.lag.cells;
    if (by_horizon < needed || by_cells < needed || read_end > ppu_lag.status_steady) return;
    uint32_t turns = std::min({(ppu_lag.status_steady - read_end) / halves, ppu_lag_read_capacity - now.reads,
                               (apu_lag.limit - apu_lag.owed) / cycles, (by_horizon - needed) / cycles});
    if (runs) turns = std::min(turns, (ppu_lag_run_capacity - ppu_lag_runs_per_point - now.runs) / runs);
    if (cells) turns = std::min(turns, (by_cells - needed) / cells);
    if (turns == 0) return;
    ppu_lag_repeat_turn(marks.lag, turns);
    ppu_lag.quiet_cycles = std::min(by_horizon - turns * cycles, by_cells - turns * cells) - spent;
    charge_turns(marks, turns, cycles);
    cpu_status_poll_repeats += turns;
    cpu_status_poll_logged_turns += turns;
}

// After a turn of a RAM poll loop: only the CPU writes RAM, and no
// interrupt can come inside the quiet stretch, so the turns after it read
// what it read and run as it ran, but for the time. When each of its
// cycles was a quiet one, and so its tick-1 points all joined the open
// run, the turns that would still find the stretch going on after their
// last cycle, and the APU's step owed at each end step, are logged in one
// step: its points and cells copied, its counts multiplied.
void log_ram_turns(const PollLoop& loop, const TurnMarks& marks) {
    if (!ppu_lag.quiet_cycles || !ppu_lag_turn_repeats(marks.lag) || !polls_find_nothing()) return;
    const PpuLagMark now = ppu_lag_mark();
    const uint32_t cycles = uint32_t(clock_bus.hw.cycles - marks.cycles);
    if (cycles != turn_cycles(loop) || now.reads != marks.lag.reads ||
        now.pending - marks.lag.pending != cycles * ntsc_half_dots_per_cycle || marks.quiet - ppu_lag.quiet_cycles != cycles)
        return;
    const uint32_t turns = std::min((ppu_lag.quiet_cycles - 1) / cycles, (apu_lag.limit - apu_lag.owed) / cycles);
    if (turns == 0) return;
    ppu_lag_repeat_turn(marks.lag, turns);
    ppu_lag.quiet_cycles -= turns * cycles;
    charge_turns(marks, turns, cycles);
    cpu_ram_poll_repeats += turns;
    cpu_ram_poll_logged_turns += turns;
}

// Runs the turns of the poll loop whose read is at cpu.pc; cpu.pc is then
// where its code goes on.
template <FetchKinds Kinds>
void repeat_poll_loop(uint16_t branch) {
    PollLoop loop;
    if (cpu_poll_loop_repeats_forbidden || bus_ram_read_hook || !find_poll_loop(cpu.pc, branch, loop) ||
        machine_refuses_repeats())
        return;
    TurnMarks marks;
    if (loop.address < 0x2000) {
        while (run_turn<Kinds>(loop, &marks)) log_ram_turns(loop, marks);
        return;
    }
    while (run_turn<Kinds>(loop, &marks)) log_status_turns(loop, marks);
}

}  // namespace

void cpu_repeat_wait_loop(uint16_t pc) {
    if (cpu.pc == pc) repeat_idle_jump<interpreted_fetches>(pc);
    else repeat_poll_loop<interpreted_fetches>(pc);
}

// Translated code keeps pc where its piece was entered; these set it as
// the interpreter's loops find it. Code that fetches the real ROM's bytes
// runs its turns itself.
void cpu_repeat_translated_idle_jump(uint16_t pc) {
    if (fetch_real_rom) return;
    const uint16_t entry = cpu.pc;
    cpu.pc = pc;
    repeat_idle_jump<translated_fetches>(pc);
    cpu.pc = entry;
}

uint16_t cpu_repeat_translated_poll_loop(uint16_t start, uint16_t branch) {
    if (fetch_real_rom) return start;
    const uint16_t entry = cpu.pc;
    cpu.pc = start;
    repeat_poll_loop<translated_fetches>(branch);
    const uint16_t next = cpu.pc;
    cpu.pc = entry;
    return next;
}
