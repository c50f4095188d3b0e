// The bus state that the chips below the bus read: the code-watch map with
// its hook (boards watch code copied into work RAM) and the budget-only mode
// flag (the PPU tells its observer nothing while it is set).
#pragma once

#include <cstdint>

// One entry per CPU RAM byte, then one per byte of the first 32 KB of work
// RAM (index 2048 + offset); non-zero marks a byte watched as code.
constexpr int bus_watch_map_size = 2048 + 32768;
extern uint8_t bus_watch_map[bus_watch_map_size];
using CodeWatchHook = void (*)(uint32_t ram_offset, uint8_t value);
extern CodeWatchHook bus_code_watch;
void code_watch_noop(uint32_t ram_offset, uint8_t value);

// The bus's read without side effects, for a chip that looks into CPU memory
// (the disk system's fast load watches the BIOS's variables). The bus
// installs it; false where nothing answers.
using BusPeek = bool (*)(uint16_t address, uint8_t& value);
extern BusPeek bus_peek_for_chips;

// Budget-only mode: isolated mod calls count cycles without letting time pass.
extern uint8_t bus_budget_only;
