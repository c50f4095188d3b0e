// The cartridge board as the picture and sound units reach it: the PPU's
// fetches, bus changes and read strobes, the APU's IRQ line, the expansion
// sound and the console kind. Declared below both chips so that neither
// includes the other; the board dispatch (cartridge/board.cpp) defines them.
#pragma once

#include <cstdint>

#include "records/board_table.h"
#include "records/cart.h"

// The APU's IRQ input.
bool board_irq_line();

// PPU side.
void board_ppu_addr_watch(uint16_t ppu_address);  // every bus change, boards with watches_ppu_bus
// The A12 level the board last saw, for boards whose bus watch takes A12
// edges alone and nothing else of the bus; -1 for every other board.
int board_a12_level_seen();
// The MMC1's A12 switches PRG or PRG-RAM banks (its CHR registers differ
// in the bits A12 selects); asked of MMC1 boards only.
bool board_mmc1_a12_switches_banks();
inline bool board_is_mmc1() { return cart.board == board_mmc1 || cart.board == board_mmc1a; }
// Whether the board's bus watch only notes where A12 stands, which shows
// nowhere until a CPU write makes A12 switch banks (an MMC1 whose two CHR
// registers agree on the bits A12 would select): runs may leave the bus
// untold and tell it their last address at their end. Inline: runs ask it
// of every board that watches the bus.
inline bool board_watch_only_notes_a12() { return board_is_mmc1() && !board_mmc1_a12_switches_banks(); }
uint8_t board_chr_read(uint16_t ppu_address);     // pattern reads $0000-$1FFF
// The 1 KB of CHR behind pattern slot 0-7 when board_chr_read would read
// it plainly through the CHR map with no wrap inside the page and no side
// effect, else null. Valid until the board's registers change.
const uint8_t* board_plain_chr_page(unsigned slot);
// Boards whose latches switch CHR on the patterns fetched (MMC2, MMC4), for
// runs that fetch in bus order without the strobe steps: the 1 KB behind
// slot 0-7 (null when not plainly there), and a pattern read made, which
// releases the read before it (true when that mapped the CHR again).
const uint8_t* board_latch_chr_page(unsigned slot);
bool board_pattern_fetched(uint16_t ppu_address);
// Name-table reads and writes go to CIRAM through the mirroring alone.
bool board_plain_nametables();
void board_ppu_read_strobe(uint8_t level);        // board 5, or while regs.pattern_pending
// Boards that hear every read strobe (the MMC5), and whether such a board
// last heard it fall with no read since: while the PPU reads nothing, it
// hears nothing new.
bool board_hears_read_strobes();
bool board_heard_read_strobe_fall();
void board_note_ppudata_read();                   // each $2007 read
// CIRAM page bits (0 or 0x400, higher bits for boards with more) of a
// name-table address, for boards that choose pages themselves.
uint16_t board_nametable_page(uint16_t ppu_address);
bool board_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value);
bool board_nametable_write(uint16_t ppu_address, uint8_t value);
uint32_t board_mmc5_chr_offset(uint16_t ppu_address);
// A fetch of the PPU's runs on the MMC5 (read strobe up, write strobe
// down): the strobe falls and rises around it, and the board answers it
// as the bus read would; false where CIRAM answers, at ciram_page (the
// page board_nametable_page gives).
bool board_mmc5_fetch(uint16_t ppu_address, uint8_t& value, uint16_t& ciram_page);
// The four fetches of each of `tiles` background tiles of a run on the
// MMC5, from v (coarse X moving on, into the next name table past 31),
// their patterns at pattern_base (table and fine Y) | tile * 16: the reads
// board_mmc5_fetch takes one by one, CIRAM's bytes from `ciram`.
struct FetchedTileBytes {
    uint8_t nametable, attribute, lo_plane, hi_plane;
};
void board_mmc5_fetch_tiles(uint16_t v, unsigned pattern_base, uint32_t tiles, const uint8_t* ciram,
                            FetchedTileBytes* fetched);

// Sound and console kind.
// The board's step of every CPU cycle while cart.clocked; the APU runs it
// before each step it owes with the board's (apu_owe_with_board), and
// where the board's sound holds its level, that many steps at once.
void board_cpu_cycle();
void board_run_cpu_cycles(uint32_t cycles);
// How many of the next steps leave board_mix_expansion_audio as it is,
// for a board whose sound works it out.
bool board_sound_knows_steady_cycles();
uint32_t board_sound_steady_cycles();
double board_mix_expansion_audio();
// Whether the board adds a sound of its own, which moves on the board's clock.
bool board_has_expansion_audio();
bool board_default_famicom();
