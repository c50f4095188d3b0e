// The frame runner: runs CPU steps until the PPU signals the end of the video
// frame, choosing for each step translated code, a RAM view or the
// interpreter. Also owns the CPU snapshot and the frame number; the native-exit
// flag and the PPU's frame signals are in records/frame_signals.h.
#pragma once

#include <cstdint>

#include "records/frame_signals.h"

// The runtime's hook sites and mod calls, reached at the frame runner's
// points through this record: the runtime installs its functions before it
// arms a site or counts a call, and a null entry is skipped.
struct FrameRunnerHooks {
    bool (*site_armed_at)(uint16_t pc);
    void (*run_site)(uint16_t pc);
    void (*flush_site_events)();  // end of frame
    void (*flush_mod_events)();   // end of frame, after the sites'
};
extern FrameRunnerHooks frame_runner_hooks;

using MidFrameCallback = void (*)();
extern MidFrameCallback mid_frame_callback;

extern uint8_t native_enabled;     // translated code and RAM views may run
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

uint32_t native_miss_slot_count();
uint32_t native_miss_slot_of(uint16_t address);
void native_miss_slot_decode(uint32_t slot, uint32_t& bank, uint16_t& address);
