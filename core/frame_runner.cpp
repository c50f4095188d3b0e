#include "core/frame_runner.h"

#include "cartridge/board.h"
#include "cartridge/fds.h"
#include "core/bus.h"
#include "core/capture_log.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/cpu_poll_loops.h"
#include "core/cpu_read.h"
#include "core/native_dispatch.h"
#include "core/ppu_lag.h"
#include "core/perf_counters.h"
#include "core/ramview.h"
#include "records/cart.h"
#include "records/evring.h"

MidFrameCallback mid_frame_callback;
FrameRunnerHooks frame_runner_hooks;

uint8_t native_enabled = 1;
uint8_t fetch_real_rom;
uint8_t pc_histogram_on;
uint8_t dispatch_stop;
uint8_t hooks_present;
int32_t last_handled_site = -1;
uint64_t native_cycles;

ExecAccounting exec_accounting;

namespace {

enum CycleRegion { region_ram = 0, region_io = 1, region_other = 2, region_prg_rom = 3 };

// Gives an armed hook site its turn. Returns true when the site ran, which
// takes the place of a step in this pass.
bool run_hook_site() {
    dispatch_stop = 0;
    const uint16_t pc = cpu.pc;
    if (!frame_runner_hooks.site_armed_at(pc)) return false;
    ppu_lag_sync(ppu_lag_paid_observer);  // the site's code may read the machine
    frame_runner_hooks.run_site(pc);
    ppu_lag_open();  // or change what it allows
    if (cpu.pc == pc) last_handled_site = pc;
    return true;
}

bool native_allowed_at(uint16_t pc) { return native_enabled && !code_patched && native_can_enter(pc); }

void run_native() {
    const uint64_t before = clock_bus.hw.cycles;
    const uint64_t budget_before = bus_budget_count;
    native_run();
    const uint64_t after = clock_bus.hw.cycles;
    native_cycles += after - before;
    // Translated code that makes no progress must not be chosen again at
    // once: interpret one instruction instead of looping. Time stands still
    // in budget-only mode, where the budget count shows the progress.
    if (after == before && bus_budget_count == budget_before && !leave_native) cpu_interp_step();
}

// Interpreted code outside PRG ROM: the capture log and the per-address counts.
[[gnu::noinline]] void note_interpreted_off_rom(uint16_t pc) {
    if (exec_accounting.address_counts) {
        exec_accounting.address_counts[pc] += 1;
        uint8_t opcode;
        if (exec_accounting.opcode_seen && bus_peek(pc, opcode))
            exec_accounting.opcode_seen[uint32_t(pc) * 32 + (opcode >> 3)] |= uint8_t(1u << (opcode & 7));
    }
    capture_note(pc);
}

// Notes where the interpreter is about to run (the miss counts, or for code
// outside PRG ROM the capture log and the per-address counts) and returns
// the region its cycles count in.
CycleRegion note_interpreted_pc(uint16_t pc) {
    if (pc >= 0x2000 && pc < 0x6000) return region_io;
    if (board_addr_is_prg_rom(pc)) {
        if (exec_accounting.miss_slots) [[unlikely]] {
            const uint32_t slot = native_miss_slot_of(pc);
            if (slot < native_miss_slot_count()) exec_accounting.miss_slots[slot] += 1;
        }
        return region_prg_rom;
    }
    note_interpreted_off_rom(pc);
    return pc < 0x2000 ? region_ram : region_other;
}

// Runs the RAM view that starts at pc, when one may run now; false when
// none did. Kept out of line: most pages have no view entry at all.
[[gnu::noinline]] bool ran_ramview_at(uint16_t pc) {
    const bool views_allowed =
        native_enabled && (!code_patched || (pc >= 0x6000 && pc < 0x8000 && board_mmc1_plain_wram()));
    const int view = views_allowed ? ramview_lookup_listed(pc) : -1;
    if (view < 0) return false;
    const uint64_t before = clock_bus.hw.cycles;
    ramview_run(view);
    const uint64_t spent = clock_bus.hw.cycles - before;
    native_cycles += spent;
    ramview_cycles += spent;
    return true;
}

// A JMP to itself outside PRG ROM (the disk system's programs wait in its
// RAM): each of its repeats would add its note (note_interpreted_off_rom),
// which the repeats add at once. That needs the notes to fold into the
// event ring's newest record, the jump's own, and nothing else to note
// them one by one. A poll loop there runs on through the interpreter: its
// read may let the drive record events between its instructions' notes.
void repeat_idle_jump_off_rom(uint16_t pc) {
    if (cpu.pc != pc || exec_accounting.address_counts || ramview_capture_is_on()) return;
    const uint16_t chunk = pc & 0xFC00u;
    if (evring_fold_room(ring_ram_interp, pc, chunk) < ppu_lag.quiet_cycles) return;
    const uint64_t before = cpu_idle_jump_repeats;
    cpu_repeat_wait_loop(pc);
    const uint64_t repeats = cpu_idle_jump_repeats - before;
    ramview_stats.ram_instructions += repeats;
    evring_fold_repeats(ring_ram_interp, repeats);
}

// Whether the instruction at pc, just run in `cycles` cycles and gone back
// to cpu.pc, to itself or a few bytes before it, may close a wait loop: a
// JMP or a branch taken within its page (three cycles either way, which
// tells them from a nearby JSR or RTS), back to itself or to a read in PRG
// ROM. Most short loops that go back wait for nothing (a delay, a fill).
inline bool may_close_wait_loop(uint16_t pc, uint64_t cycles) {
    if (cycles != 3) return false;
    if (cpu.pc == pc) return true;
    const uint8_t* read = cpu_plain_rom_at(cpu.pc);
    return read && cpu_poll_read_length(read[0]) != 0;
}

// A loop that waits (a JMP to itself, a poll loop) in the frame runner may
// repeat at once when nothing between its instructions looks at the
// machine: no hook site, no PC or miss counts, no RAM view or translated
// code that could take over at either end. Run-until-return steps them one
// by one: it stops at its own pc.
[[gnu::noinline]] void repeat_wait_loop_if_unwatched(uint16_t pc) {
    const uint16_t start = cpu.pc;
    if (hooks_present | pc_histogram_on | leave_native | ramview_entry_pages[pc >> 8]) return;
    if (exec_accounting.miss_slots || native_allowed_at(pc)) return;
    // Any instruction of a poll loop (the read, the immediate after it)
    // could be taken over.
    for (uint16_t at = start; at != pc; at = uint16_t(at + 1))
        if (ramview_entry_pages[at >> 8] || native_allowed_at(at)) return;
    if (!board_addr_is_prg_rom(pc) || !board_addr_is_prg_rom(start)) {
        repeat_idle_jump_off_rom(pc);
        return;
    }
    cpu_repeat_wait_loop(pc);
}

template <bool InFrame>
void interp_step() {
    const uint16_t pc = cpu.pc;
    if (ramview_entry_pages[pc >> 8] && ran_ramview_at(pc)) [[unlikely]]
        return;
    const uint64_t before = clock_bus.hw.cycles;
    const CycleRegion region = note_interpreted_pc(pc);
    cpu_interpret_one();
    if (InFrame && ppu_lag.quiet_cycles && uint16_t(pc - cpu.pc) <= cpu_poll_loop_bytes_max) [[unlikely]]
        if (may_close_wait_loop(pc, clock_bus.hw.cycles - before)) repeat_wait_loop_if_unwatched(pc);
    exec_accounting.region_cycles[region] += clock_bus.hw.cycles - before;
}

// One step of the frame runner or of run-until-return.
template <bool InFrame>
void run_step() {
    if (cpu.jammed) cpu_jammed_cycle();
    else if (native_allowed_at(cpu.pc)) run_native();
    else interp_step<InFrame>();
    last_handled_site = -1;
}

int run_until_return(uint16_t pc, uint8_t s) {
    for (;;) {
        if (cpu.pc == pc && cpu.s == s) return 0;
        if (leave_native) return 1;
        if (cpu.jammed) return 3;
        if (int8_t(uint8_t(cpu.s - s)) > 0) return 2;
        if (hooks_present && run_hook_site()) continue;
        run_step<false>();
    }
}

}  // namespace

void cpu_interp_step() { interp_step<false>(); }

void cpu_run_frame() {
    frame_done = 0;
    leave_native = 0;
    const bool lag_before = ppu_lag_open();
    if (cpu.reset_sequence_due) cpu_reset_sequence();
    for (;;) {
        while (!leave_native) {
            if (hooks_present && run_hook_site()) continue;
            run_step<true>();
        }
        // Whatever stopped the run (the frame's end, the mark line) hands
        // the machine to readers outside.
        ppu_lag_sync(ppu_lag_paid_observer);
        if (!mid_frame_mark) break;
        mid_frame_mark = 0;
        if (mid_frame_callback) mid_frame_callback();
        if (frame_done) break;
        leave_native = 0;
        ppu_lag_open();  // the callback may have changed what the machine allows
    }
    ppu_lag_close(lag_before);
    ramview_end_frame();
    if (frame_runner_hooks.flush_site_events) frame_runner_hooks.flush_site_events();
    if (frame_runner_hooks.flush_mod_events) frame_runner_hooks.flush_mod_events();
    if (fds_is_loaded()) {
        fds_audio_end_frame();
        fds_hle_end_frame();
    }
    machine_frame_number += 1;
    hr.frames += 1;
}

int cpu_run_until_return(uint16_t pc, uint8_t s) {
    const bool lag_before = ppu_lag_open();
    const int result = run_until_return(pc, s);
    ppu_lag_close(lag_before);
    return result;
}

void cpu_exec_power_on() {
    cpu_power_on();
    ramview_reset();
}

void cpu_snapshot(CpuSnapshot& out) {
    out.pc = cpu.pc;
    out.a = cpu.a;
    out.x = cpu.x;
    out.y = cpu.y;
    out.s = cpu.s;
    out.p = cpu_p_for_trace();
    out.nmi_pending = cpu.nmi_pending;
    out.irq_pending = cpu.irq_pending;
}

uint32_t native_miss_slot_count() { return cart.prg_pages_4k * 32768u; }

uint32_t native_miss_slot_of(uint16_t address) {
    return (cart.prg_map[(address >> 12) & 7] >> 12) << 15 | (address & 0x7FFFu);
}

void native_miss_slot_decode(uint32_t slot, uint32_t& bank, uint16_t& address) {
    bank = slot >> 15;
    address = uint16_t((slot & 0x7FFF) | 0x8000);
}
