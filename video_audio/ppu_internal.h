// Shared inside the picture processor's files: the small predicates every
// step tests, and the steps that more than one path (general, blank,
// render) runs. Nothing outside video_audio/ppu*.cpp includes this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/background_layer.h"
#include "records/board_ports.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"
#include "video_audio/ppu.h"
#include "video_audio/ppu_a12_prediction.h"

// 1786830 dots is twenty NTSC frames of 89341.5 dots: the time an I/O latch
// bit holds its charge (ppu_open_bus waits about 600 ms and needs it gone).
constexpr uint64_t ppu_io_decay_period = 1786830;

static_assert(background_layer_pixels == ppu_screen_pixels, "the background layer is one picture");

inline bool ppu_is_pal() { return clock_bus.region.pal != 0; }
inline unsigned ppu_alignment() { return clock_bus.hw.align & 3u; }
inline unsigned ppu_prerender_line() {
    return ppu_is_pal() ? unsigned(ppu_pal_prerender_line) : unsigned(ppu_ntsc_prerender_line);
}
inline bool ppu_rendering() { return (ppu.show_bg | ppu.show_spr) != 0; }
inline bool ppu_eval_view() { return (ppu.eval_bg | ppu.eval_spr) != 0; }
inline bool ppu_instant_view() { return (ppu.instant_bg | ppu.instant_spr) != 0; }
inline bool ppu_visible_line() { return ppu.scanline < ppu_screen_height; }
// The NTSC frame as one row of dots: the PPU's place in it, and the dots
// from there forward to line `line`, dot `dot` (in this frame or the next).
constexpr uint32_t ppu_ntsc_frame_dots = uint32_t(ppu_dots_per_line) * (ppu_ntsc_prerender_line + 1);
inline uint32_t ppu_frame_position() { return uint32_t(ppu.scanline) * ppu_dots_per_line + ppu.dot; }
inline uint32_t ppu_ntsc_dots_until(unsigned line, unsigned dot) {
    return (line * uint32_t(ppu_dots_per_line) + dot + ppu_ntsc_frame_dots - ppu_frame_position()) %
           ppu_ntsc_frame_dots;
}
inline bool ppu_prerender() { return ppu.scanline == ppu_prerender_line(); }
inline bool ppu_render_line() { return ppu_visible_line() || ppu_prerender(); }
// PAL keeps refreshing OAM through lines 265-310 whatever the enables.
inline bool ppu_pal_oam_refresh_line() { return ppu_is_pal() && ppu.scanline >= 265 && ppu.scanline <= 310; }

// Palette RAM index of a $3Fxx address: $3F10/$3F14/$3F18/$3F1C mirror the
// backdrop entries.
inline unsigned ppu_palette_index(unsigned address) {
    return (address & 3) ? (address & 0x1F) : (address & 0x0F);
}

// Boards that pick the CIRAM page themselves.
inline bool ppu_board_selects_nametable_page(uint16_t board) { return board_traits(board).picks_nametable_page; }
// MMC2 and MMC4: latches that switch CHR on the patterns fetched.
inline bool ppu_board_latches_patterns() { return board_traits(cart.board).family == BoardFamily::pattern_latch; }
// MMC5, or a board that asked for read-strobe notices (MMC2/MMC4 latches).
inline bool ppu_board_wants_read_strobe() { return cart.board == board_mmc5 || cart.regs.pattern_pending; }

// Outside the PPU record, not saved.
extern uint8_t ppu_interface_idle;  // the $2007 access pipeline is at rest
extern PpuWriteObserver ppu_write_observer;

// The $2007 pipeline's own latches step alike in the record and in a copy
// that looks ahead (ppu_halves_to_blank_class); the steps that act on v,
// the bus and the buffer stay with the record (ppu_registers.cpp).
struct PpuAccessLatches {
    uint8_t rd_sr, wr_sr, rl[5], wl[5], pd_rb, rd_ale, wr_ale, db_par, tstep_latch;
};
static_assert(offsetof(PpuState, tstep_latch) + 1 - offsetof(PpuState, rd_sr) == sizeof(PpuAccessLatches) &&
              offsetof(PpuState, rl) - offsetof(PpuState, rd_sr) == offsetof(PpuAccessLatches, rl) &&
              offsetof(PpuState, pd_rb) - offsetof(PpuState, rd_sr) == offsetof(PpuAccessLatches, pd_rb));

// The stages at rest: rl and wl read {0,1,0,1,0}, nothing requested or in flight.
template <class Latches>
inline bool ppu_access_latches_at_rest(const Latches& l) {
    return !(l.rd_sr | l.wr_sr | l.rl[0] | l.rl[2] | l.rl[4] | l.wl[0] | l.wl[2] | l.wl[4] | l.pd_rb | l.rd_ale |
             l.wr_ale | l.db_par | l.tstep_latch) &&
           l.rl[1] && l.rl[3] && l.wl[1] && l.wl[3];
}
inline bool ppu_access_pipeline_at_rest() { return ppu_access_latches_at_rest(ppu); }

// First half: a read's pd_rb pulse and the address-latch enables.
template <class Latches>
inline void ppu_access_latches_first_half(Latches& l) {
    const uint8_t r1 = l.rl[1], r3 = l.rl[3];
    l.rl[2] = !r1;
    l.rl[0] = l.rd_sr;
    l.rl[4] = !r3;
    l.pd_rb = r1 && !r3;
    l.rd_ale = !r1 && r3;
    const uint8_t w1 = l.wl[1], w3 = l.wl[3];
    l.wl[0] = l.wr_sr;
    l.wl[2] = !w1;
    l.wl[4] = !w3;
    l.wr_ale = w3 && !w1;
    l.tstep_latch = l.db_par;
}

// Second half: the stages shift and the requests clear; db_par says the
// write lands on this half-dot.
template <class Latches>
inline void ppu_access_latches_second_half(Latches& l) {
    l.rl[1] = !l.rl[0];
    l.rl[3] = !l.rl[2];
    if (l.rl[2]) l.rd_sr = 0;
    l.wl[1] = !l.wl[0];
    l.wl[3] = !l.wl[2];
    if (l.wl[2]) l.wr_sr = 0;
    l.db_par = l.wl[2] && !l.wl[0];
}

// ppu_bus.cpp: the PPU bus and the memories behind it.
void ppu_bus_write_cycle(uint8_t value);
uint32_t ppu_chr_buffer_size();

// ppu_registers.cpp: pipelines behind the registers.
void ppu_access_first_half();
void ppu_access_second_half();
void ppu_prerender_flag_clear();
// First half-dot, after the dot advance: the set request of line 241 becomes
// the flag one half-dot later, and a $2002 read since the last step clears
// it (a read just before the set reads 0 and cancels the flag for the frame:
// vbl_nmi_timing/5.nmi_suppression).
inline void ppu_vblank_latch_step() {
    ppu.vset_latch1 = !ppu.vset;
    if (ppu.vset && !ppu.vset_latch2) ppu.vblank = 1;
    if (ppu.read2002) {
        ppu.read2002 = 0;
        ppu.vblank = 0;
    }
}

inline void ppu_flag_pipelines_second_half() {
    ppu.vset = ppu.vblank_pending;
    ppu.vblank_pending = 0;
    ppu.vset_latch2 = !ppu.vset_latch1;
    ppu.s0hit_late = ppu.s0hit;
    if (ppu.s0hit_pending2) ppu.s0hit = 1;
    ppu.s0hit_pending2 = ppu.s0hit_pending1;
    ppu.s0hit_pending1 = 0;
}

// A $2004 write where OAM takes it: the byte at the address, which moves on.
void ppu_store_oam(uint8_t value);

// No register write waits to land.
inline bool ppu_no_write_delays() {
    return !(ppu.w2001_delay | ppu.w2001_emph_delay | ppu.w2001_oam_delay | ppu.w2005_delay | ppu.w2006_delay);
}
// Rendering's enables have reached every delayed copy and the render count
// its ceiling, so no dot step changes them.
inline bool ppu_enables_settled_on() {
    return ppu.render_count == 5 && ppu.show_bg == ppu.eval_bg && ppu.eval_bg == ppu.instant_bg &&
           ppu.show_spr == ppu.eval_spr && ppu.eval_spr == ppu.instant_spr;
}

void ppu_apply_2005_delay();
void ppu_apply_2006_delay();
void ppu_apply_2001_delays();
void ppu_io_decay_slow();
inline void ppu_io_decay_step() {
    if (ppu.io_bus == 0) return;
    if (++ppu.io_decay_clock == ppu.io_decay_next) [[unlikely]]
        ppu_io_decay_slow();
}

// ppu_dots.cpp: the dot sequencer's shared steps.
// The dots of a render line that fetch background tiles.
inline bool ppu_in_fetch_dots(unsigned dot) { return (dot >= 1 && dot <= 256) || (dot >= 321 && dot <= 336); }
void ppu_general_first_half();
void ppu_general_second_half();
void ppu_vertical_increment();
void ppu_advance_line();
void ppu_line_events_at_dot();
// Frame end, frame parity and the pre-render flag clear happen at dots 1 and 340.
inline void ppu_line_events() {
    if (ppu.dot == 1 || ppu.dot == ppu_last_dot) ppu_line_events_at_dot();
}
void ppu_write_line_record();
// Dots 337-340 and 0: the two unused name-table fetches.
void ppu_end_of_line_step();
inline void ppu_shift_color_pipeline() {
    ppu.color[3] = ppu.color[2];
    ppu.color[2] = ppu.color[1];
    ppu.color[1] = ppu.color[0];
    if (cyc_background.enabled) [[unlikely]] {
        uint8_t* colour = cyc_background.colour;
        colour[3] = colour[2];
        colour[2] = colour[1];
        colour[1] = colour[0];
    }
}
inline void ppu_tell_read_strobe() {
    if (ppu_board_wants_read_strobe()) [[unlikely]]
        board_ppu_read_strobe(ppu.rd);
}
inline void ppu_tell_address_watch() {
    if (cart.watches_ppu_bus) board_ppu_addr_watch(uint16_t(ppu.vbus & 0x3FFF));
}
// Whether a faster path's run must step to tell the board each bus change:
// the board watches the bus, its watch does more than note A12 (a board
// that only notes it hears the run's last address, ppu_tell_watch_after_run)
// and the run's fetches may show it an edge.
inline bool ppu_watch_needs_each_change(bool sprite_fetches) {
    return cart.watches_ppu_bus && !ppu_watch_sees_no_edge(sprite_fetches) && !board_watch_only_notes_a12();
}
// After runs that left the bus untold: a board that only notes A12 hears
// where it stands, as the last step would have told it.
inline void ppu_tell_watch_after_run() {
    if (board_watch_only_notes_a12()) ppu_tell_address_watch();
}

// ppu_sprites.cpp: sprite unit, pixel compose and corruption effects.
void ppu_sprite_step();
// Dots 257-340 of a render line outside PAL's refresh lines with rendering
// on and settled, the rendering strobes and no OAM corruption in flight or
// waiting for rendering to restart: the sprite pattern fetch (257-320) or
// the tail (321-340).
void ppu_sprite_late_step(unsigned dot);
struct TileMemory;
// One whole slot of dots 257-320 under the same conditions, the dot at
// 256 + 8 * slot (first half next), the read strobe up.
void ppu_sprite_fetch_slot(unsigned slot, TileMemory& memory);
// All eight slots at once, the dot at 256 (first half next), secondary
// OAM's address at 0 and not full, every page there and no latch seeing
// the reads: each slot's registers and the last slot's bus as the slots
// one by one leave them. False, having done nothing, otherwise.
bool ppu_sprite_fetch_line(TileMemory& memory);
// Up to `count` slots from `slot` that find no sprite after a slot that
// found none, with every page there and no latch seeing the reads: each
// leaves what the slot before it left but for its own registers and
// secondary OAM's address, so they go at once. Returns how many ran.
unsigned ppu_sprite_empty_slots(unsigned slot, unsigned count, const TileMemory& memory);

// ppu_fast.cpp: classification after each general half-dot.
void ppu_classify();
// The idle class's test less its dots: an NTSC vertical-blank line (240-260)
// with nothing in flight.
bool ppu_vblank_at_rest();
// Runs up to `dots` whole dots of the render class (first half next);
// returns how many, 0 outside the class.
uint32_t ppu_render_class_run(uint32_t dots);
// The same for the settled end of a visible line (dots 256-340).
uint32_t ppu_line_end_class_run(uint32_t dots);

// ppu_line_start.cpp: up to `dots` whole dots (first half next) of a
// rendering line that the render and line-end classes leave to the general
// path: dots 0-8 and 253-256 of a visible line and the whole pre-render
// line, while rendering is on and settled; returns how many, 0 when the
// next dot is not one of them.
uint32_t ppu_line_edges_run(uint32_t dots);
// A lone first or second half-dot there, as the dispatch would run it;
// false when it is not one of them.
bool ppu_line_edge_first_half();
bool ppu_line_edge_second_half();
// ppu_fast.cpp: whether the render class's interval columns follow the dot
// alone on this board (ppu_render_columns_by_dot less the class).
bool ppu_render_columns_follow_dots();

// ppu_tiles.cpp: the render class a tile at a time.
// Whether the board and the Zapper let whole tiles run.
bool ppu_tiles_allowed(bool sprite_fetches);
// The same for the render class's tile runs and the line end's units,
// which tell the MMC5 of each read.
bool ppu_fetch_runs_allowed(bool sprite_fetches);
// `tiles` whole tiles from a dot that is a multiple of 8 (first half next),
// ending at dot 256 at the latest; sprite_pixels as the render steps take it.
void ppu_render_tiles(uint32_t tiles, bool sprite_pixels);
// The pixels of dots 1-8 of a visible line with rendering on and settled,
// under the left-column clip, as the render steps leave them: background
// mask, colour pipelines, the first five pixels, the sprite slots and the
// sprite-0 hit's pipeline. The background shifters and the fetch are the
// caller's.
void ppu_first_tile_pixels(bool sprite_pixels);

// ppu_line_end.cpp: up to `units` eight-dot units of the line-end class from
// a dot that is a multiple of 8 in 256-328 (first half next), ending at dot
// 336 at the latest, when the board lets tiles run, and with `tail` dots
// 337-340 after them where ppu_line_end_tail would run them; returns the
// dots run (it stops short where a unit would not be uniform).
uint32_t ppu_line_end_units(uint32_t units, bool tail);
// Dots 337-340 of the line-end class at once, from dot 336 (first half
// next), when the board lets tiles run; false where a secondary-OAM reset
// is counting down or a pattern latch waits for a strobe, and the dots
// must step.
bool ppu_line_end_tail();

// ppu_catch_up.cpp: ppu_io_decay_step run `steps` times.
void ppu_io_decay_advance(uint64_t steps);
