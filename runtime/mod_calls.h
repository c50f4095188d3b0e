// Isolated calls of game routines on behalf of mods: a scope in which the
// CPU runs in budget-only mode (cycles counted against a limit, no device
// time passing) and which puts the whole machine back when it ends, the
// call itself, a committing variant that keeps only the call's RAM changes
// and registers, statistics and the per-frame mod.call / mod.fail events.
#pragma once

#include <cstdint>

#include "runtime/mod_api.h"

constexpr uint64_t mod_call_default_budget = 2000000;  // cycles
constexpr uint16_t mod_call_return_sentinel = 0x5FFF;  // the routine's RTS lands here

struct ModIsolateStats {
    uint64_t scopes;
    uint64_t calls;
    uint64_t failed;
    uint64_t cycles;
};

// Bytes a native fast path expects at an address before it may run.
struct ModNativeExpectation {
    uint16_t start;
    const uint8_t* bytes;
    uint64_t length;
};

bool cyc_mod_isolate_begin();
void cyc_mod_isolate_end();
bool cyc_mod_in_isolation();
// Calls the routine at address with the record's registers and writes the
// registers back; true when it returned (inside a scope only).
bool cyc_mod_call(uint16_t address, ModCpuRegs* regs);
// A whole scope around one call that keeps its RAM changes and registers,
// refused when the routine wrote a device register.
bool cyc_mod_call_commit(uint16_t address, ModCpuRegs* regs);
bool cyc_mod_call_commit_with_hooks(uint16_t address, ModCpuRegs* regs);
void cyc_mod_allow_hooks(bool on);
bool cyc_mod_set_budget(uint64_t cycles);
bool cyc_mod_native_guard(const ModNativeExpectation* expectations, uint64_t count, uint64_t cycles);
void cyc_mod_native_finish(uint64_t cycles, uint16_t address, uint16_t new_pc);
void cyc_mod_isolate_stats(ModIsolateStats& out);
// Records one mod.call event per routine called this frame (frame end).
void cyc_mod_flush_events();
