// Board dispatch: every cartridge board is one case of these operations,
// switched on the family (and within a family the number) of the board of the
// one cartridge record. The bus, the master clock and machine power-on call
// the operations here; those the PPU, the APU and the audio mixer call are
// declared below both chips (records/board_ports.h), and the per-board traits
// come from the board table (records/board_table.h).
#pragma once

#include <cstdint>
#include <cstdio>

#include "records/board_ports.h"
#include "records/board_table.h"

void board_power_on();

// CPU side. Writes of $4020-$FFFF (every address on board 5); reads of
// $4020-$7FFF come in preset to the open-bus byte and answer driven.
void board_cpu_write(uint16_t address, uint8_t value);
bool board_cpu_read(uint16_t address, uint8_t& value);
void board_cpu_read_snoop(uint16_t address, uint8_t value);  // after every read of $8000-$FFFF
// The board's CPU-cycle step (board_cpu_cycle, records/board_ports.h)
// while the PPU lags, with the level its read strobe has there.
void board_cpu_cycle_ahead_of_ppu(bool read_strobe);
void board_drive_tick();                                    // the disk drive step (board 20)
// Steps of a board that counts CPU cycles (the disk drive, every board
// clocked by the CPU) owed through the lag's quiet stretch, run at once:
// `cycles` of them, one a cycle. The MMC5 hears the PPU's read strobe at
// each: when it follows the dots, the levels at the first and the last
// board_strobe_ends steps (head bit i: step i; tail bit i: step cycles -
// board_strobe_ends + i), else it holds at the level heard last.
constexpr uint32_t board_strobe_ends = 3;
struct BoardQuietCycles {
    uint32_t cycles;
    bool strobe_follows_dots = false;
    uint8_t strobe_head = 0;
    uint8_t strobe_tail = 0;
};
// Cycles ahead whose steps only count, changing no IRQ line and nothing a
// read sees (0 while each must run at its cycle), and running those owed at
// once.
uint32_t board_quiet_cycles();
void board_run_quiet_cycles(const BoardQuietCycles& run);

// The PPU lags behind the CPU (core/ppu_lag.h) only on boards whose every
// effect on the PPU comes through CPU writes to them, whose effects the
// catch-up replays at their dots, that count A12 edges, which the lag
// leaves to stepping (board_a12_level_seen), or whose A12 watch only notes
// A12 for now (board_a12_switches_banks).
bool board_lets_ppu_lag();
// Whether the board must see the PPU's A12 change at its dot, so that the
// PPU may not lag now: an MMC1 whose A12 switches PRG or PRG-RAM banks. CPU
// writes change that, and the lag is paid before them.
inline bool board_a12_switches_banks() { return board_is_mmc1() && board_mmc1_a12_switches_banks(); }
// Whether a CPU write of `address` ($4020-$FFFF) may change what the PPU
// reads, so that a lagging PPU must be paid first.
bool board_write_may_reach_ppu(uint16_t address);
// Whether a CPU read of `address` sees or changes what the PPU's fetches
// drive on the board, so that a lagging PPU must be paid first.
bool board_read_may_see_ppu(uint16_t address);
// Whether a CPU read of `address` ($4020-$7FFF) neither sees nor changes
// what the board owes through the lag's quiet stretch nor its IRQ sources,
// so that the stretch may go on through it: the disk system's RAM and the
// drive's registers (which show nothing its owed steps change), the MMC5's
// multiplier, ExRAM and PRG-RAM.
bool board_read_keeps_quiet_stretch(uint16_t address);
// Whether a CPU write of `address` ($2000 and above) changes nothing the
// board owes through the lag's quiet stretch, nor its IRQ sources, nor what
// the PPU's fetches see, so that the stretch may go on through it: the
// MMC5's multiplier, PRG banking, PRG-RAM protection, PRG-RAM and, while
// its IRQ is off, the PCM's level (the CPU fetches every instruction
// through the PRG map as it stands, and nothing keeps a mapping for the
// length of a stretch).
bool board_write_keeps_quiet_stretch(uint16_t address);
// For a board whose IRQ comes from the lines it counts: line starts up to
// the one that may change its IRQ line (1: the next), UINT32_MAX for none.
uint32_t board_line_starts_before_irq_change();

// Diagnostics.
uint64_t board_state_hash(uint64_t seed);
void board_state_text(FILE* out);

// Diagnostic traces on standard error, switched on by the runtime before
// power-on. They are no part of the machine: states and hashes ignore them.
struct BoardOptions {
    bool trace_mmc3_counter;  // a line per counted A12 edge (MMC3 family)
    bool trace_mmc5_fetches;  // a line per PPU fetch the MMC5 sees
};
extern BoardOptions board_options;

// Queries of the translated-code side and the RAM views.
bool board_addr_is_prg_rom(uint16_t address);
bool board_prg_outer_bank_settled();
bool board_mmc1_plain_wram();
bool board_mmc1_wram_open();
// The PRG-RAM index of a $6000-$7FFF access through the work RAM window.
uint32_t board_wram_index(uint16_t address);
