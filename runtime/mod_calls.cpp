/*
 * Runs a game routine inside a scope that is undone afterwards. cyc_mod_isolate_begin snapshots
 * the machine and silences interrupts, hooks, tracing and events; cyc_mod_call then runs routines
 * against a cycle budget, and cyc_mod_isolate_end restores the snapshot. The committing calls wrap
 * one such scope and copy the changed RAM and registers back after the restore. One static
 * snapshot serves every scope, so scopes cannot nest. Calls are tallied per address and become
 * events when the tally is flushed.
 */
#include "runtime/mod_calls.h"

#include <cstdio>
#include <cstring>

#include "cartridge/board.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "records/cart.h"
#include "records/evring.h"
#include "records/rom_patches.h"
#include "records/trace.h"
#include "runtime/hook_sites.h"
#include "runtime/snapshot.h"

namespace {

constexpr int tally_capacity = 64;
constexpr int warned_capacity = 64;

struct CallTally {
    uint16_t address;
    uint32_t calls;
    uint32_t cycles;
};

// Kept after a scope ends and reused by the next one; commit_call also reads it after the restore.
MachineSnapshot* snapshot;
uint32_t snapshot_chr_ram_size;
uint8_t saved_tracing;
uint64_t call_budget = mod_call_default_budget;
ModIsolateStats stats;
CallTally tally[tally_capacity];
int tally_count;
uint16_t warned[warned_capacity];
int warned_count;

// Post-call copies of the work RAM for a commit (up to the whole PRG-RAM).
uint8_t committed_work_ram[prg_ram_capacity];
uint8_t committed_cpu_ram[2048];

// b is 64 bits wide, so a cycle count beyond 32 bits also ends at the maximum instead of being cut
// off.
uint32_t saturating_add(uint32_t a, uint64_t b) { return b >= 0xFFFFFFFFu - a ? 0xFFFFFFFFu : uint32_t(a + b); }

void tally_call(uint16_t address, uint64_t cycles) {
    frame_runner_hooks.flush_mod_events = cyc_mod_flush_events;  // the frame runner flushes the tally
    for (int i = 0; i < tally_count; ++i) {
        if (tally[i].address != address) continue;
        tally[i].calls = saturating_add(tally[i].calls, 1);
        tally[i].cycles = saturating_add(tally[i].cycles, cycles);
        return;
    }
    // When all 64 places are taken, a new address gets no event for this period, though the totals
    // in stats still count it.
    if (tally_count < tally_capacity) tally[tally_count++] = {address, 1, saturating_add(0, cycles)};
}

// Asking also records the address, so the second question about it answers true. Once the list is
// full, further addresses are not remembered and are reported on each failure.
bool warned_already(uint16_t address) {
    for (int i = 0; i < warned_count; ++i)
        if (warned[i] == address) return true;
    if (warned_count < warned_capacity) warned[warned_count++] = address;
    return false;
}

void report_failure(uint16_t address, int result, uint64_t cycles) {
    stats.failed += 1;
    // The event is recorded for each failure; only the text on stderr is limited to the first one
    // per address.
    evring_record_full(ring_mod_fail, address, uint32_t(result), cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(cycles));
    if (warned_already(address)) return;
    const char* reason = result == 1 ? "budget" : result == 3 ? "jam" : "stack";
    std::fprintf(stderr, "[cyc mod] isolated call to $%04X did not return (%s after %llu cycles, pc $%04X)\n", address,
                 reason, static_cast<unsigned long long>(cycles), cpu.pc);
}

void registers_into(ModCpuRegs& regs) {
    regs.a = cpu.a;
    regs.x = cpu.x;
    regs.y = cpu.y;
    regs.s = cpu.s;
    regs.p = cpu_pack_p(false);
    regs.zero = 0;
    regs.pc = cpu.pc;
}

// Writes a committed byte, telling the code watch first when it is watched
// and differs from the byte the scope's end put back.
void commit_byte(uint8_t& live, uint8_t value, uint32_t watch_offset, bool watch) {
    if (watch && watch_offset < uint32_t(bus_watch_map_size) && bus_watch_map[watch_offset] && live != value)
        bus_code_watch(watch_offset, value);
    live = value;
}

bool commit_call(uint16_t address, ModCpuRegs* regs, bool with_hooks) {
    if (in_isolation) {
        std::fprintf(stderr, "[cyc mod] cyc_mod_call_commit($%04X) inside an isolated scope\n", address);
        return false;
    }
    if (!cyc_mod_isolate_begin()) return false;
    // Must follow the begin, which clears the permission.
    cyc_mod_allow_hooks(with_hooks);
    // Starts from zero so that the count tested below belongs to this call alone.
    bus_budget_device_writes = 0;
    // The call works on a copy, so the caller's record is untouched when the commit is refused.
    ModCpuRegs result = *regs;
    if (!cyc_mod_call(address, &result)) {
        cyc_mod_isolate_end();
        return false;
    }
    if (bus_budget_device_writes) {
        std::fprintf(stderr, "[cyc mod] committed call to $%04X stored to %llu device register(s); not committed\n",
                     address, static_cast<unsigned long long>(bus_budget_device_writes));
        cyc_mod_isolate_end();
        return false;
    }
    uint32_t work_length = 0;
    const uint8_t* before_work = machine_snapshot_work_ram(snapshot, work_length);
    // The results are copied out now because ending the scope overwrites live RAM with the old
    // contents.
    std::memcpy(committed_cpu_ram, clock_bus.hw.ram, sizeof committed_cpu_ram);
    std::memcpy(committed_work_ram, cart.prg_ram, work_length);
    const uint8_t* before_ram = machine_snapshot_cpu_ram(snapshot);
    // The snapshot's copies stay as they are while the scope ends.
    cyc_mod_isolate_end();
    for (uint32_t i = 0; i < sizeof committed_cpu_ram; ++i)
        if (committed_cpu_ram[i] != before_ram[i]) commit_byte(clock_bus.hw.ram[i], committed_cpu_ram[i], i, true);
    const bool disk_system = cart.board == board_fds;
    for (uint32_t i = 0; i < work_length; ++i)
        if (committed_work_ram[i] != before_work[i])
            commit_byte(cart.prg_ram[i], committed_work_ram[i], 2048 + i, disk_system || i <= 0x7FFF);
    // S and PC are left at their restored values so that the interrupted program goes on where it
    // was; the caller's record still receives the call's own S and PC.
    cpu.a = result.a;
    cpu.x = result.x;
    cpu.y = result.y;
    cpu_unpack_p(result.p);
    *regs = result;
    return true;
}

}  // namespace

bool cyc_mod_isolate_begin() {
    if (in_isolation) {
        std::fputs("[cyc mod] isolated scopes do not nest\n", stderr);
        return false;
    }
    const uint32_t chr_ram_size = cart.chr ? cart.chr_ram_size : 0;
    // The snapshot is rebuilt when the CHR-RAM size differs from the one it was made for. After a
    // failed allocation the pointer is null, so the next begin tries again.
    if (!snapshot || snapshot_chr_ram_size != chr_ram_size) {
        machine_snapshot_free(snapshot);
        snapshot = machine_snapshot_new();
        snapshot_chr_ram_size = chr_ram_size;
        if (!snapshot) {
            std::fputs("[cyc mod] out of memory for the machine snapshot\n", stderr);
            return false;
        }
    }
    // The capture must precede the assignments below, or the snapshot would record the cleared
    // flags instead of the machine's real state.
    machine_snapshot_capture_compact(snapshot);
    stats.scopes += 1;

    in_isolation = 1;
    isolation_allows_hooks = 0;
    bus_budget_only = 1;
    // Requests pending outside the scope must not divert the routine into an interrupt handler.
    cpu.nmi_edge = 0;
    cpu.nmi_pending = 0;
    cpu.irq_pending = 0;
    cpu.reset_pending = 0;
    clock_bus.hw.irq_line = 0;
    frame_done = 0;
    mid_frame_mark = 0;
    leave_native = 0;
    hook_suspend(true);
    evring_suppress = 1;
    // Tracing may have been on or off, so its value is kept for the scope's end.
    saved_tracing = trace_enabled;
    trace_enabled = 0;
    return true;
}

void cyc_mod_isolate_end() {
    // An end without an open scope does nothing, which keeps a stale snapshot from being restored.
    if (!in_isolation) return;
    bus_budget_only = 0;
    machine_snapshot_restore(snapshot);
    evring_suppress = 0;
    trace_enabled = saved_tracing;
    hook_suspend(false);
    in_isolation = 0;
    isolation_allows_hooks = 0;
}

bool cyc_mod_in_isolation() { return in_isolation != 0; }

bool cyc_mod_call(uint16_t address, ModCpuRegs* regs) {
    if (!in_isolation) {
        std::fprintf(stderr, "[cyc mod] cyc_mod_call($%04X) outside cyc_mod_isolate_begin/end\n", address);
        return false;
    }
    if (!regs) return false;
    leave_native = 0;
    cpu.a = regs->a;
    cpu.x = regs->x;
    cpu.y = regs->y;
    cpu_unpack_p(regs->p);
    cpu.pc = address;
    cpu.jammed = 0;
    // The budget applies to each call separately, not to the scope as a whole.
    bus_budget_count = 0;

    // Push the return address $5FFE so that the routine's RTS lands on the sentinel.
    uint8_t* const ram = clock_bus.hw.ram;
    // With S at $FD, $5F goes to $01FD and $FE to $01FC, leaving S at $FB. RTS adds one to the
    // pulled address and arrives at $5FFF. The casts keep the stack pointer wrapping within page
    // one.
    ram[0x100 + cpu.s] = uint8_t((mod_call_return_sentinel - 1) >> 8);
    ram[0x100 + uint8_t(cpu.s - 1)] = uint8_t(mod_call_return_sentinel - 1);
    cpu.s = uint8_t(cpu.s - 2);

    bus_budget_limit = call_budget;
    const int result = cpu_run_until_return(mod_call_return_sentinel, regs->s);
    registers_into(*regs);
    leave_native = 0;
    const uint64_t cycles = bus_budget_count;
    stats.calls += 1;
    stats.cycles += cycles;
    // Events are let through just long enough to record a failure, then suppressed again for the
    // rest of the scope.
    evring_suppress = 0;
    tally_call(address, cycles);
    if (result != 0) report_failure(address, result, cycles);
    evring_suppress = 1;
    return result == 0;
}

bool cyc_mod_call_commit(uint16_t address, ModCpuRegs* regs) { return regs && commit_call(address, regs, false); }
bool cyc_mod_call_commit_with_hooks(uint16_t address, ModCpuRegs* regs) {
    return regs && commit_call(address, regs, true);
}

void cyc_mod_allow_hooks(bool on) {
    if (!in_isolation) return;
    isolation_allows_hooks = on;
    // Site hooks are suspended or resumed here, while return observers test isolation_allows_hooks
    // themselves.
    hook_suspend(!on);
}

bool cyc_mod_set_budget(uint64_t cycles) {
    // A budget of zero is raised to one cycle.
    call_budget = cycles ? cycles : 1;
    return true;
}

bool cyc_mod_native_guard(const ModNativeExpectation* expectations, uint64_t count, uint64_t cycles) {
    if (!in_isolation || !bus_budget_only || !isolation_allows_hooks) return false;
    if (!expectations || count == 0 || cycles == 0) return false;
    // A shortcut would skip the accesses and fetches that tracing, hooks and ROM patches act on,
    // so any of them rules it out.
    if (trace_enabled || bus_ram_read_hook || bus_return_hook || cyc_rom_patch_count()) return false;
    if (cpu.nmi_pending || cpu.irq_pending || cpu.reset_pending || cpu.jammed || cpu.nmi_edge ||
        clock_bus.hw.irq_line)
        return false;
    clock_end_native_interval();
    // The first comparison keeps the subtraction from wrapping. With a limit of 2000000 and
    // 1999900 used, 100 cycles pass and 101 do not.
    if (bus_budget_count > bus_budget_limit || bus_budget_limit - bus_budget_count < cycles) return false;
    const bool work_ram_open = board_mmc1_wram_open();
    for (uint64_t r = 0; r < count; ++r) {
        const ModNativeExpectation& e = expectations[r];
        if (!e.bytes || e.length == 0 || e.start + e.length > 0x10000) return false;
        for (uint64_t i = 0; i < e.length; ++i) {
            const uint16_t address = uint16_t(e.start + i);
            uint8_t byte;
            if (address < 0x0800) byte = clock_bus.hw.ram[address];
            else if (work_ram_open && address >= 0x6000 && address < 0x8000) byte = cart.prg_ram[address - 0x6000];
            else return false;
            if (byte != e.bytes[i]) return false;
            // A hook at the current PC is tolerated, but one further along would be skipped by the
            // shortcut.
            if (address != cpu.pc && hook_armed_at(address)) return false;
        }
    }
    return true;
}

void cyc_mod_native_finish(uint64_t cycles, uint16_t address, uint16_t new_pc) {
    // All cycles but the last are added in one sum, and the last runs as a real read cycle with
    // its interrupt poll. For 40 cycles, 39 are added here.
    bus_budget_count += cycles ? cycles - 1 : 0;
    cpu_begin_cycle(address, address < 0x2000 ? BusKind::ram_r : BusKind::io_r);
    cpu_poll_interrupts();
    cpu_read(address);
    cpu_end_cycle(true);
    cpu.pc = new_pc;
}

void cyc_mod_isolate_stats(ModIsolateStats& out) { out = stats; }

void cyc_mod_flush_events() {
    for (int i = 0; i < tally_count; ++i)
        evring_record_full(ring_mod_call, tally[i].address, tally[i].calls, tally[i].cycles);
    tally_count = 0;
}
