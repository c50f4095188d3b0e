// The CPU bus: every access to the console's address space is one bus cycle
// made of a begin step (address and access kind; the master clock runs up to
// the access point and DMA cycles are inserted in front of reads), at most one
// read or write decoded to RAM, the PPU, the APU/I-O block or the board, and
// an end step that counts the cycle and starts the next one.
#pragma once

#include <cstdint>

#include "records/bus_signals.h"

// Access kind handed to every begin step: bit 0 = read, low two bits 3 =
// opcode fetch, kind >> 2 = the BusSiteClass of the code site.
namespace BusKind {
constexpr uint8_t none = 0;
constexpr uint8_t ram_r = 5;
constexpr uint8_t ram_w = 10;
constexpr uint8_t rom_fold = 13;
constexpr uint8_t fetch_rom = 19;
constexpr uint8_t io_r = 25;
constexpr uint8_t io_w = 30;
constexpr uint8_t watch_w = 34;
constexpr uint8_t fetch_interp = 39;
}  // namespace BusKind

enum BusSiteClass : uint8_t {
    site_none = 0,
    site_ram_r = 1,
    site_ram_w = 2,
    site_rom_fold = 3,
    site_fetch_rom = 4,
    site_code_ram = 5,
    site_io_r = 6,
    site_io_w = 7,
    site_watch_w = 8,
    site_fetch_interp = 9,
};
constexpr int bus_site_class_count = 10;
extern const char* const bus_site_class_names[bus_site_class_count];

// Hooks that mods and RAM views attach; null (or the no-op) by default.
using RamReadHook = uint8_t (*)(uint16_t pc, uint16_t ram_offset, uint8_t value);
using ReturnHook = void (*)();
extern RamReadHook bus_ram_read_hook;
extern ReturnHook bus_return_hook;

// Per-cycle bus state that is not saved.
extern uint8_t bus_cycle_is_opcode_fetch;
extern uint32_t bus_dma_halt_count;  // DMA cycles inserted before the current access

// Budget-only mode (its flag is in records/bus_signals.h): isolated mod calls
// count cycles without letting time pass.
extern uint64_t bus_budget_limit;
extern uint64_t bus_budget_count;
extern uint64_t bus_budget_device_writes;

void cpu_begin_cycle(uint16_t address, uint8_t kind);
void cpu_end_cycle(bool last);
uint8_t cpu_fetch_prg(uint16_t address, uint8_t byte);
void cpu_write(uint16_t address, uint8_t value);

// Decode without begin/end and without budget counting (the DMA engine's
// accesses, and the CPU's reads that core/cpu_read.h does not do itself).
uint8_t bus_read(uint16_t address);
void bus_write(uint16_t address, uint8_t value);

bool cpu_irq_line();
uint32_t bus_prg_bank_of(uint16_t address);
uint32_t bus_prg_bank8_of(uint16_t address);
uint8_t bus_drive_data(uint16_t address, uint8_t value);
// Reads without side effects; false where a read would touch a device or
// find nothing (open bus).
bool bus_peek(uint16_t address, uint8_t& value);

// Clears the hooks, the watch map and the budget mode (machine power-on).
void bus_power_on();
