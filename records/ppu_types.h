// The picture processor's records: the chip state (saved raw as the "PPU"
// save-state section, so its layout is a stored format), the per-frame
// output buffers that the presentation and the game module read, and the
// RGB colours of its colour indices.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ppu_screen_width = 256;
constexpr int ppu_screen_height = 240;
constexpr int ppu_screen_pixels = ppu_screen_width * ppu_screen_height;
constexpr int ppu_dots_per_line = 341;
constexpr int ppu_last_dot = 340;
constexpr int ppu_ntsc_prerender_line = 261;
constexpr int ppu_pal_prerender_line = 311;

// Every latch of the chip. Little-endian, fixed-width fields only; booleans
// are one byte 0/1.
struct PpuState {
    uint16_t scanline;            // 0-239 visible, 240 post-render, 241.. vblank, pre-render 261 (PAL 311)
    uint16_t dot;                 // 0-340
    uint8_t odd_frame;            // frame parity, 1 after power-on
    uint8_t skipped_dot;          // odd-frame skip: set leaving pre-render dot 339, clear at line 0 dot 2
    uint8_t nmi_enable;           // $2000 bit 7
    uint8_t inc32;                // $2000 bit 2
    uint8_t sprite16;             // $2000 bit 5
    uint8_t sprite_table;         // $2000 bit 3
    uint8_t bg_table;             // $2000 bit 4
    uint8_t greyscale;            // $2001 bit 0 in effect
    uint8_t emphasis;             // $2001 bits 5-7 in effect (bit 0 red, 1 green, 2 blue)
    uint8_t show_bg8;             // $2001 bit 1 in effect
    uint8_t show_spr8;            // $2001 bit 2 in effect
    uint8_t show_bg;              // $2001 bit 3 in effect
    uint8_t show_spr;             // $2001 bit 4 in effect
    uint8_t eval_bg;              // show_bg as the fetch and evaluation logic see it
    uint8_t eval_spr;             // show_spr as that logic sees it
    uint8_t instant_bg;           // show_bg as of the last $2001 write
    uint8_t instant_spr;
    uint8_t render_count;         // dots since rendering was enabled, 0..5
    uint8_t w2001_value;
    uint8_t w2001_delay;          // dots until the enable bits apply
    uint8_t w2001_emph_delay;     // dots until emphasis and greyscale apply
    uint8_t w2001_oam_delay;      // dots until a disable write arms OAM corruption
    uint8_t w2001_was_rendering;
    uint8_t w2005_value;
    uint8_t w2005_delay;
    uint8_t w2006_delay;
    uint8_t copy_v;               // the $2006 copy landed in this first half-dot
    uint8_t reserved31;
    uint16_t w2006_value;         // t as completed by the second $2006 write
    uint16_t w2006_old_v;         // v at that write
    uint16_t v;                   // fine Y 12-14, nametable 10-11, coarse Y 5-9, coarse X 0-4
    uint16_t t;
    uint8_t fine_x;               // 0-7
    uint8_t addr_latch;           // the shared $2005/$2006 write toggle
    uint8_t vblank;               // $2002 bit 7
    uint8_t s0hit;
    uint8_t s0hit_late;           // what $2002 bit 6 reads
    uint8_t s0hit_pending1;
    uint8_t s0hit_pending2;
    uint8_t can_s0hit;
    uint8_t overflow;
    uint8_t overflow_late;        // what $2002 bit 5 reads
    uint8_t vset;
    uint8_t vset_latch1;
    uint8_t vset_latch2;
    uint8_t vblank_pending;
    uint8_t read2002;
    uint8_t io_bus;               // the I/O data latch (open bus of $2000-$3FFF)
    uint64_t io_decay_clock;      // first half-dots counted while io_bus is non-zero
    uint64_t io_decay_deadline[8];  // per bit: clock value at which it drops
    uint64_t io_decay_next;       // earliest deadline ahead of the clock; all ones when none
    uint8_t read_buffer;          // the $2007 read buffer
    uint8_t oam_addr;             // $2003
    uint16_t vbus;                // PPU address lines; the low byte doubles as AD0-AD7
    uint8_t octal_latch;          // external address latch
    uint8_t ale;
    uint8_t rd;
    uint8_t wr;
    uint8_t rd_sr;                // CPU $2007 read request
    uint8_t wr_sr;                // CPU $2007 write request
    uint8_t rl[5];                // read-request stages
    uint8_t wl[5];                // write-request stages
    uint8_t pd_rb;
    uint8_t rd_ale;
    uint8_t wr_ale;
    uint8_t db_par;
    uint8_t tstep_latch;
    uint8_t blnk_latch;           // the current dot is outside rendering
    uint8_t pal_enable;           // blanking with the bus on $3Fxx
    uint8_t write_data;           // byte of the last $2007 write
    uint16_t par_chr;             // pattern address register
    uint8_t fetch_data;
    uint8_t commit;               // bit 0 NT, 1 attribute, 2 low plane, 3 high plane
    uint8_t lo_plane;
    uint8_t hi_plane;
    uint8_t attribute;
    uint8_t attr_latch;
    uint16_t bg_lo;
    uint16_t bg_hi;
    uint16_t attr_lo;
    uint16_t attr_hi;
    uint8_t oam2[32];             // secondary OAM
    uint8_t oam2_addr;            // 0-31
    uint8_t oam2_full;
    uint8_t oam2_reset;           // countdown; 0 clears oam2_addr and oam2_full
    uint8_t eval_tick;            // byte of the entry under evaluation, 0-3
    uint8_t eval_wrapped;
    uint8_t eval_nine;
    uint8_t eval_odd_corrupt;
    uint8_t reserved219;
    uint16_t sprite_row;
    uint8_t oam_buffer_in;
    uint8_t oam_buffer;
    uint8_t oam_latch;            // what $2004 reads during rendering
    uint8_t spr_lo[8];
    uint8_t spr_hi[8];
    uint8_t spr_attr[8];
    uint8_t spr_x[8];
    uint8_t load_tile;
    uint8_t load_attr;
    uint8_t next_has_s0;
    uint8_t cur_has_s0;
    uint8_t oamc_disabled;
    uint8_t oamc_disabled_now;
    uint8_t oamc_pending;
    uint8_t oamc_index;           // 0-32
    uint8_t oamc_reenabled;
    uint8_t palc_disabled;
    uint8_t palc_v_left;
    uint8_t color[4];             // pixel pipeline, index 0 newest
    uint8_t oam[256];             // primary OAM
    uint8_t palette[32];          // 6-bit values
    uint8_t ciram[4096];          // 2 KB console RAM, then 2 KB for four-screen boards
};
static_assert(sizeof(PpuState) == 4656);
static_assert(offsetof(PpuState, odd_frame) == 4);
static_assert(offsetof(PpuState, render_count) == 21);
static_assert(offsetof(PpuState, copy_v) == 30);
static_assert(offsetof(PpuState, w2006_value) == 32);
static_assert(offsetof(PpuState, v) == 36);
static_assert(offsetof(PpuState, fine_x) == 40);
static_assert(offsetof(PpuState, io_bus) == 55);
static_assert(offsetof(PpuState, io_decay_clock) == 56);
static_assert(offsetof(PpuState, io_decay_deadline) == 64);
static_assert(offsetof(PpuState, io_decay_next) == 128);
static_assert(offsetof(PpuState, read_buffer) == 136);
static_assert(offsetof(PpuState, vbus) == 138);
static_assert(offsetof(PpuState, rl) == 146);
static_assert(offsetof(PpuState, wl) == 151);
static_assert(offsetof(PpuState, pd_rb) == 156);
static_assert(offsetof(PpuState, par_chr) == 164);
static_assert(offsetof(PpuState, bg_lo) == 172);
static_assert(offsetof(PpuState, attr_hi) == 178);
static_assert(offsetof(PpuState, oam2) == 180);
static_assert(offsetof(PpuState, oam2_addr) == 212);
static_assert(offsetof(PpuState, eval_odd_corrupt) == 218);
static_assert(offsetof(PpuState, sprite_row) == 220);
static_assert(offsetof(PpuState, oam_latch) == 224);
static_assert(offsetof(PpuState, spr_lo) == 225);
static_assert(offsetof(PpuState, spr_x) == 249);
static_assert(offsetof(PpuState, load_tile) == 257);
static_assert(offsetof(PpuState, palc_v_left) == 267);
static_assert(offsetof(PpuState, color) == 268);
static_assert(offsetof(PpuState, oam) == 272);
static_assert(offsetof(PpuState, palette) == 528);
static_assert(offsetof(PpuState, ciram) == 560);

// The picture: 256 x 240 colour indices, row-major (y * 256 + x), each
// emphasis << 6 | palette value, so 0-511. Saved as section "PICI".
struct PpuPixelBuffer {
    uint16_t pixels[ppu_screen_pixels];
};
static_assert(sizeof(PpuPixelBuffer) == 122880);

// What the PPU latched at dot 1 of a visible line. Saved as section "PICL"
// (240 records).
struct PpuLineRecord {
    uint8_t v_lo;       // v, little-endian
    uint8_t v_hi;
    uint8_t fine_x;
    uint8_t tables;     // bit 3 sprite_table, bit 4 bg_table, bit 5 sprite16
    uint8_t mask;       // bit 0 greyscale, 1 show_bg8, 2 show_spr8, 3 show_bg, 4 show_spr, 5-7 emphasis
    uint8_t zero;
};
static_assert(sizeof(PpuLineRecord) == 6);
static_assert(offsetof(PpuLineRecord, mask) == 4);

constexpr uint8_t ppu_line_sprite_table_bit = 0x08;
constexpr uint8_t ppu_line_bg_table_bit = 0x10;
constexpr uint8_t ppu_line_sprite16_bit = 0x20;

inline uint16_t ppu_line_record_v(const PpuLineRecord& record) {
    return uint16_t(record.v_lo | record.v_hi << 8);
}

// The cartridge's CHR map as it stood at each visible line's record; valid
// is 0 where no copy was taken (the MMC5 board, or a line not yet rendered).
// Not saved.
struct PpuLineChrMap {
    uint32_t offsets[ppu_screen_height][8];
    uint8_t valid[ppu_screen_height];
};

// 1 where the composed background pixel was opaque and shown. Saved as
// section "PICB".
struct BgOpaqueMask {
    uint8_t opaque[ppu_screen_pixels];
};
static_assert(sizeof(BgOpaqueMask) == 61440);

// The 512 colours of the 9-bit colour index, $FF000000 | R << 16 | G << 8 | B.
struct PaletteRgbTable {
    uint32_t rgb[512];
};

// The chip state and the colour table: the PPU (video_audio/) owns and
// fills them; the boards' diagnostic traces and the Zapper read them.
extern PpuState ppu;
extern PaletteRgbTable palette_rgb_table;

inline uint32_t palette_rgb(uint16_t colour_index) { return palette_rgb_table.rgb[colour_index & 0x1FF]; }
