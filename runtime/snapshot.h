// In-memory machine snapshots for isolated mod calls: a copy of everything a
// routine run without time passing can change, taken and put back cheaply.
// The buffers are sized once at creation (the CHR-RAM size included), so a
// snapshot is reused across any number of scopes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/clock.h"
#include "core/cpu.h"
#include "records/cart.h"

// The cartridge buffer's work-RAM length for a full copy of the record.
constexpr uint32_t snapshot_full_cartridge = prg_ram_capacity;

struct MachineSnapshot {
    CpuRegisters cpu;
    HwState hw;
    ExtraScanlineState extra;
    ZapperState zapper;
    RegionState region;
    uint8_t* cartridge;         // sizeof(CartDescriptor)
    uint32_t work_ram_length;   // snapshot_full_cartridge, else the compact form's PRG-RAM bytes
    uint8_t* chr_ram;
    uint32_t chr_ram_size;      // the cartridge's CHR-RAM size at creation
    uint8_t* ppu;
    uint8_t* apu;
    uint8_t* audio_output;
    size_t audio_output_size;  // the output stage's block size at creation
    uint8_t* fm_core;          // the VRC7 FM core's state block
    size_t fm_core_size;       // its size at creation, 0 without a core
    // Bookkeeping of the frame runner and the bus.
    uint8_t leave_native;
    uint8_t mid_frame_mark;
    uint8_t frame_done;
    uint32_t dma_halt_count;
};

// Null when any buffer cannot be allocated (nothing is kept).
MachineSnapshot* machine_snapshot_new();
void machine_snapshot_free(MachineSnapshot* snapshot);
void machine_snapshot_capture_full(MachineSnapshot* snapshot);
// Copies only the used PRG-RAM of the common boards (0, 1, 4, 66).
void machine_snapshot_capture_compact(MachineSnapshot* snapshot);
void machine_snapshot_restore(const MachineSnapshot* snapshot);
const uint8_t* machine_snapshot_cpu_ram(const MachineSnapshot* snapshot);
// The stored PRG-RAM and how many of its bytes are valid.
const uint8_t* machine_snapshot_work_ram(const MachineSnapshot* snapshot, uint32_t& length);
