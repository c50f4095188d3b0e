// The frame runner: runs CPU steps until the PPU signals the end of the video
// frame, choosing for each step translated code, a RAM view or the
// interpreter. Also owns the native-exit flag and the CPU snapshot.
#pragma once

#include <cstdint>

// The native-exit flag: translated code stores pc and returns at its next
// instruction start; every run loop stops at its next test.
extern uint8_t leave_native;
extern uint8_t frame_done;         // the PPU started line 241
extern uint8_t mid_frame_mark;     // the PPU reached mark_line
extern int32_t mark_line;          // -1 = never
using MidFrameCallback = void (*)();
extern MidFrameCallback mid_frame_callback;

extern uint8_t native_enabled;     // translated code and RAM views may run
extern uint8_t code_patched;       // PRG code patched at run time: interpreter only
extern uint8_t fetch_real_rom;     // translated fetches re-read the real ROM bytes
extern uint8_t pc_histogram_on;
extern uint8_t dispatch_stop;
extern uint8_t hooks_present;
extern int32_t last_handled_site;
extern uint64_t native_cycles;

// Execution accounting of the runtime main's miss log (null when not asked for).
struct ExecAccounting {
    uint32_t* miss_slots;          // native_miss_slot_count() entries
    uint32_t* address_counts;      // 65536 entries
    uint8_t* opcode_seen;          // 65536 x 32 bytes: 256 bits per address
    uint64_t region_cycles[4];     // interpreted cycles: RAM, I/O, $6000+, PRG ROM
};
extern ExecAccounting exec_accounting;

struct CpuSnapshot {
    uint16_t pc;
    uint8_t a, x, y, s, p;         // p with bits 4 and 5 clear
    uint8_t nmi_pending, irq_pending;
};

void cpu_run_frame();
int cpu_run_until_return(uint16_t pc, uint8_t s);
void cpu_interp_step();
void cpu_exec_power_on();
void cpu_snapshot(CpuSnapshot& out);
// The interpreter: one instruction at pc, or the pending interrupt entry.
void cpu_interpret_one();

uint32_t native_miss_slot_count();
uint32_t native_miss_slot_of(uint16_t address);
void native_miss_slot_decode(uint32_t slot, uint32_t& bank, uint16_t& address);
