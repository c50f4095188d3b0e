// MMC5 (board 5): four PRG modes over ROM and up to 128 KB of PRG-RAM, four
// CHR modes with a separate background set for 8x16 sprites, 1 KB of
// expansion RAM (name table, extended attributes or plain RAM), fill mode,
// a vertical split, a scanline IRQ that watches the PPU's name-table
// fetches, a multiplier, a CPU-cycle timer and its sound unit.
#pragma once

#include <cstdint>

#include "cartridge/mmc5_state.h"
#include "records/board_ports.h"

// CPU side (board_mmc5.cpp). Writes come for every CPU address.
void mmc5_power_on();
void mmc5_cpu_write(uint16_t address, uint8_t value);
bool mmc5_cpu_read(uint16_t address, uint8_t& value);  // $4020-$7FFF
void mmc5_read_snoop(uint16_t address, uint8_t value);  // reads of $8000-$FFFF
// Whether the snoop acts on a PRG read there: the NMI vector's (widened to
// the last 16 bytes, so that no instruction taken from ROM in one piece
// from below them reaches it) and, in PCM read mode, those of $8000-$BFFF.
// Elsewhere the read may bypass the bus.
inline bool mmc5_snoops_prg_read(uint16_t address) {
    return address >= 0xFFF0 || (address < 0xC000 && (mmc5_state().pcm_control & 1));
}
void mmc5_cpu_cycle();
// The same while the PPU lags: the strobe it heard last is stale, so the
// CPU's cycle is told the level the PPU's strobe has there.
void mmc5_cpu_cycle_ahead_of_ppu(bool read_strobe);
// CPU cycles ahead whose steps only count (the lag's quiet stretch owes
// them): the timer stops short of zero, whose flag raises the IRQ, and the
// PCM's read mode takes PRG reads, which may raise its IRQ. Running those
// owed at once leaves what stepping each leaves.
uint32_t mmc5_quiet_cycles();
struct BoardQuietCycles;
void mmc5_run_quiet_cycles(const BoardQuietCycles& run);
extern uint64_t mmc5_cycles_run_at_once;  // since the process started
// Line starts (1: the next) up to the one that changes the scanline IRQ's
// line, or UINT32_MAX when none will while the registers hold.
uint32_t mmc5_line_starts_before_irq_change();
// CPU accesses whose effect depends on the PPU's side or changes it: the
// status read ($5204) and the NMI vector's reads; the registers the PPU's
// fetches use and ExRAM.
bool mmc5_read_sees_ppu(uint16_t address);
// Reads without side effects on anything the CPU's cycles step: the
// multiplier's product, ExRAM and PRG-RAM.
bool mmc5_read_keeps_quiet_stretch(uint16_t address);
// Writes that change nothing the CPU's cycles step, nor the IRQ sources,
// nor the PPU's side: the multiplier's factors, the PRG mode and banks, the
// PRG-RAM protection and PRG-RAM itself (and ROM, which takes nothing), and
// the PCM's level while its IRQ is off.
bool mmc5_write_keeps_quiet_stretch(uint16_t address);
bool mmc5_write_reaches_ppu(uint16_t address);
bool mmc5_irq_line();
double mmc5_mix();

// PPU side (mmc5_ppu.cpp).
void mmc5_restart_frame();  // $2001 turning rendering on, or an NMI vector read
void mmc5_leave_frame();    // the PPU has stopped reading
void mmc5_read_strobe(uint8_t level);
bool mmc5_heard_read_strobe_fall();  // the level heard last is low, with no read since
uint8_t mmc5_chr_read(uint16_t ppu_address);
uint32_t mmc5_chr_offset(uint16_t ppu_address);
uint16_t mmc5_nametable_page(uint16_t ppu_address);
bool mmc5_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value);
bool mmc5_nametable_write(uint16_t ppu_address, uint8_t value);
// A read strobe's fall and rise, then a read with it up; false where CIRAM
// answers, at ciram_page.
bool mmc5_fetch(uint16_t ppu_address, uint8_t& value, uint16_t& ciram_page);
void mmc5_fetch_tiles(uint16_t v, unsigned pattern_base, uint32_t tiles, const uint8_t* ciram,
                      FetchedTileBytes* fetched);
