// The MMC5's registers and counters: the MMC5 block of the board registers,
// so its bytes are part of the cartridge save-state section (a stored format).
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/cart.h"

#pragma pack(push, 1)
// One pulse channel: the same layout for both.
struct Mmc5Pulse {
    uint8_t reg[4];         // $5000-$5003 / $5004-$5007 ($5001/$5005 are kept but unused)
    uint8_t length;
    uint8_t duty_step;      // 0-7
    uint8_t envelope_decay;
    uint8_t envelope_divider;
    uint8_t envelope_start;
    uint8_t spare;
    uint16_t timer;         // CPU cycles to the next duty step
};

struct Mmc5State {
    uint8_t prg[6];             // $5113 (PRG-RAM at $6000), $5114-$5117, one spare
    uint16_t chr[12];           // $5120-$512B, in 1 KB units
    uint8_t prg_mode;           // $5100 & 3
    uint8_t chr_mode;           // $5101 & 3
    uint8_t ram_protect[2];     // $5102 & 3, $5103 & 3
    uint8_t exram_mode;         // $5104 & 3
    uint8_t nametable_mapping;  // $5105: two bits per name table
    uint8_t fill_tile;          // $5106
    uint8_t fill_attribute;     // $5107 & 3
    uint8_t chr_upper;          // $5130 & 3
    uint8_t last_set_background;  // the last CHR register written was one of $5128-$512B
    uint8_t ppu_ctrl;           // copy of the last $2000 write
    uint8_t ppu_mask;           // copy of the last $2001 write
    uint8_t split_mode;         // $5200
    uint8_t split_scroll;       // $5201
    uint8_t split_bank;         // $5202
    uint8_t split_y;            // the split region's current row
    uint8_t split_tile;         // the split region's name-table byte for this fetch
    uint8_t in_split;
    uint8_t multiplicand;       // $5205
    uint8_t multiplier;         // $5206
    uint8_t irq_scanline;       // $5203
    uint8_t irq_enable;         // $5204 bit 7
    uint8_t irq_pending;
    uint8_t in_frame;
    uint8_t scanline;
    uint8_t fetch_seen;         // the current read-strobe pulse has been watched
    uint8_t idle_cycles;        // CPU cycles without the PPU read strobe, up to 3
    uint8_t repeats;            // reads of the same name-table address in a row
    uint8_t fetch_count;        // PPU fetches since the line started
    uint8_t extended_attribute; // ExRAM byte of the tile being fetched
    uint8_t tile_extra;         // split or extended attributes apply to this fetch
    uint8_t read_strobe;        // the PPU's read-strobe level last reported
    uint16_t last_nametable_address;  // 0xFFFF: none
    uint16_t split_index;       // ExRAM index of the split region's tile
    uint8_t ram_direction;      // $5207
    uint8_t ram_data;           // $5208
    uint8_t timer_running;
    uint8_t timer_flag;
    uint16_t timer_count;       // $5209 / $520A
    uint64_t timer_write_cycle; // the cycle on which the timer does not count
    Mmc5Pulse pulse[2];
    uint16_t frame_step;        // 0-7456: a quarter-frame clock every 7457 cycles
    uint8_t sound_enables;      // $5015 & 3
    uint8_t pcm_control;        // $5010
    uint8_t pcm_pending;
    uint8_t pcm_output;
};
#pragma pack(pop)

static_assert(sizeof(Mmc5Pulse) == 12);
static_assert(offsetof(Mmc5Pulse, timer) == 10);
static_assert(sizeof(Mmc5State) == sizeof(BoardRegs::mmc5));
// Offsets inside the block (the block starts at board-register offset 90).
static_assert(offsetof(Mmc5State, chr) == 6);
static_assert(offsetof(Mmc5State, prg_mode) == 30);
static_assert(offsetof(Mmc5State, exram_mode) == 34);
static_assert(offsetof(Mmc5State, ppu_ctrl) == 40);
static_assert(offsetof(Mmc5State, split_mode) == 42);
static_assert(offsetof(Mmc5State, multiplicand) == 48);
static_assert(offsetof(Mmc5State, fetch_seen) == 55);
static_assert(offsetof(Mmc5State, read_strobe) == 61);
static_assert(offsetof(Mmc5State, last_nametable_address) == 62);
static_assert(offsetof(Mmc5State, ram_direction) == 66);
static_assert(offsetof(Mmc5State, timer_count) == 70);
static_assert(offsetof(Mmc5State, timer_write_cycle) == 72);
static_assert(offsetof(Mmc5State, pulse) == 80);
static_assert(offsetof(Mmc5State, frame_step) == 104);
static_assert(offsetof(Mmc5State, pcm_output) == 109);

inline Mmc5State& mmc5_state() { return *reinterpret_cast<Mmc5State*>(cart.regs.mmc5); }
