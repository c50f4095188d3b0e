// The picture processor, modelled at signal level: one record of every
// latch, two half-dot steps per dot run by the master clock, the CPU-visible
// registers $2000-$3FFF, and the picture and per-line records it leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "records/ppu_types.h"

extern PpuPixelBuffer ppu_picture;
extern PpuLineRecord ppu_lines[ppu_screen_height];
extern PpuLineChrMap ppu_line_chr_maps;
extern BgOpaqueMask ppu_bg_mask;

void ppu_power_on();
void ppu_first_half_dot();
void ppu_second_half_dot();
// Offered the rest of an NTSC CPU cycle at tick 1; returns 1 when it did the
// work of ticks 1-11 itself (NMI sample and IRQ update included).
int ppu_fast_cpu_cycle(unsigned alignment);
uint8_t ppu_read_register(uint16_t address);
// What a $2002 read that returned `value` leaves in the record besides its
// vertical-blank clear, for a read the PPU ran through while rendering
// plainly: the write toggle, the I/O latch and its recharge, dated
// `first_halves_since` first half-dots back. Only for reads during which
// no latch bit could decay and the latch kept being zero or not zero.
void ppu_settle_status_read(uint8_t value, uint64_t first_halves_since);
void ppu_write_register(uint16_t address, uint8_t value);
// Vertical-blank flag AND NMI enable: the level of the CPU's NMI input.
uint8_t ppu_nmi_output();
// Something outside the PPU changed its memories or record (a state load, a
// CHR or name-table write by the runtime): classify again before any shortcut.
void ppu_reset_fast_state();

const PpuLineRecord* ppu_line_records();
const BgOpaqueMask* ppu_bg_opaque_mask();
const char* ppu_implementation_name();

// Called on each second $2006 write (reg 6) and each $2007 write (reg 7) with
// the address, the value and the address increment (1 or 32).
using PpuWriteObserver = void (*)(int reg, uint16_t address, uint8_t value, int increment);
void ppu_set_write_observer(PpuWriteObserver observer);

// Register accesses run the master clock partway through (the PPU sees the
// access some ticks into the CPU cycle). The clock sits above the PPU and
// installs its tick runner here.
using PpuClockTicks = void (*)(int ticks);
extern PpuClockTicks ppu_clock_ticks;

// Diagnostics: the named fields of PpuState (OAM, palette RAM and CIRAM are
// left to the memory hash and dump).
uint64_t ppu_state_hash(uint64_t seed);
void ppu_state_text(FILE* out);

// Save blocks: the record ("PPU"), the picture ("PICI"), the line records
// ("PICL") and the background mask ("PICB"). Loads stage the bytes, refuse
// values that would later index out of range, and change nothing unless
// apply is set and every check passed.
constexpr size_t ppu_state_block_size = sizeof(PpuState);
constexpr size_t ppu_picture_block_size = sizeof(PpuPixelBuffer);
constexpr size_t ppu_lines_block_size = sizeof(PpuLineRecord) * ppu_screen_height;
constexpr size_t ppu_mask_block_size = sizeof(BgOpaqueMask);
void ppu_state_block_save(uint8_t* out);
bool ppu_state_block_load(const uint8_t* data, size_t size, bool apply);
void ppu_picture_block_save(uint8_t* out);
bool ppu_picture_block_load(const uint8_t* data, size_t size, bool apply);
void ppu_lines_block_save(uint8_t* out);
bool ppu_lines_block_load(const uint8_t* data, size_t size, bool apply);
void ppu_mask_block_save(uint8_t* out);
bool ppu_mask_block_load(const uint8_t* data, size_t size, bool apply);

// Fast paths: the PPU classifies its own state after each half-dot and runs
// cheaper, equivalent steps while plainly blanking or rendering.
enum PpuFastClass : uint8_t {
    ppu_class_unclassified = 0,
    ppu_class_blank = 1,
    ppu_class_general = 2,
    ppu_class_render = 3,
    ppu_class_idle = 4,
    // The settled end of a visible line; its dots count as general.
    ppu_class_line_end = 5,
};
extern uint8_t ppu_fast_class;
// The idle class holds from dot 8 through dot 336 (its first half-dot past
// 336 classifies again); the report counts its dots from 334 on in a column
// of their own (ppu_interval_class).
constexpr unsigned ppu_idle_first_dot = 8, ppu_idle_last_dot = 336, ppu_idle_end_column_dot = 334;
// The last dot through which the general class (or the line-end class,
// the same to the interval queries), where the PPU stands in it now, holds
// at every half-dot while only the PPU's own steps run (no register access
// comes between); past ppu_last_dot the count goes on into the next line.
// -1 where that is not certain.
int ppu_general_class_holds_through();
// Where the PPU stands unclassified with rendering off and nothing but a
// $2007 access in flight: the half-dots from here until the first that
// finds the pipeline at rest, which runs (and leaves the PPU) in the blank
// class; the ones before run general and leave it unclassified. The blank
// class then holds until a register access. ppu_no_blank_class elsewhere.
constexpr uint32_t ppu_no_blank_class = UINT32_MAX;
uint32_t ppu_halves_to_blank_class(bool first_half_next);
// Turns the general class into the line-end class where the PPU stands at
// the end of a visible line's dot 256 and the next run would turn it (the
// line end settled), so a catch-up counting from here may pass the line
// end's reads.
void ppu_enter_line_end_class();
// Whether the PPU stands in the render class where the interval class of
// every later dot of the class on this line follows from the dot alone
// (the MMC3's A12 test, which the fetches move, is the exception).
bool ppu_render_columns_by_dot();
// Whether the PPU, standing at the end of a visible line's dot 0, runs that
// line's dots 1-8 as one tile and stands in the render class by dot at the
// end of dot 8, as at the end of that dot's first half: rendering settled,
// nothing in flight that the render test refuses, and the columns by dot.
// If so it runs those sixteen half-dots; if not it leaves the PPU as it is.
bool ppu_first_tile_to_render_columns();
// When set, every half-dot runs the general path (tests and benchmarks
// compare the two).
extern bool ppu_force_general_path;

struct PpuCounters {
    uint64_t class_dots[5];   // first half-dots by the class they ran in
    uint64_t render_ge253;    // render-class first half-dots past dot 252 (general path)
    uint64_t tail_calls;      // per-CPU-cycle fast path
    uint64_t tail_dots;
    uint64_t interval_calls;  // catch-up
    uint64_t idle_bulk;
    uint64_t raster_span;
    uint64_t sprite_span;
    uint64_t short_runs;
    uint64_t span_count;
    uint64_t span_dots;
    uint64_t raster_tiles;
};
extern PpuCounters ppu_counters;
// Sprite slots and prefetch tiles of the line end run eight dots at a time
// (outside the record: tests tell from it that a run took them).
extern uint64_t ppu_line_end_units_run;
// Its three lines of the HR report, printed through the report printer.
void ppu_hr_report();

// Runs the next `halves` half-dot steps, starting with a first half when
// first_half_next is set: the same record, picture and board calls as
// calling ppu_first_half_dot and ppu_second_half_dot alternately. A clock
// that lets the picture unit lag behind catches it up through this.
void ppu_run_half_dots(uint32_t halves, bool first_half_next);

// Native-interval support (dormant: nothing opens an interval in this build).
void ppu_catch_up(uint32_t cpu_cycles, unsigned phase_kind);
uint32_t ppu_interval_limit();
int ppu_interval_class();

// The machine facade's view of the PPU record: its memories, its position,
// the picture and the colour table, and its diagnostics.
uint8_t* ppu_oam_ram();               // 256 bytes
uint8_t* ppu_palette_ram();           // 32 bytes
uint8_t* ppu_ciram();                 // 4096 bytes (the upper half serves four-screen boards)
uint16_t ppu_scanline();
uint16_t ppu_dot();
const uint16_t* ppu_pixel_buffer();   // PpuPixelBuffer: 256 x 240, emphasis << 6 | palette value
void ppu_build_palette();             // fills PaletteRgbTable
const uint32_t* ppu_rgb_table();      // PaletteRgbTable: 512 colours 0xFFRRGGBB
