#include "video_audio/ppu_a12_prediction.h"

#include "records/board_ports.h"
#include "video_audio/ppu_internal.h"

namespace {

// The sprite pattern fetches: slot 0's garbage name-table reads start at
// 257, slot 7's pattern reads end at 320.
constexpr uint32_t sprite_fetch_first_dot = 257;
constexpr uint32_t sprite_fetch_last_dot = 320;

bool render_line(unsigned line) { return line < unsigned(ppu_screen_height) || line == ppu_ntsc_prerender_line; }

unsigned next_render_line(unsigned line) {
    if (line == ppu_ntsc_prerender_line) return 0;
    return line + 1 < unsigned(ppu_screen_height) ? line + 1 : ppu_ntsc_prerender_line;
}

bool sprites_fetch_high() { return (ppu.sprite_table | ppu.sprite16) != 0; }

// Sprite fetches from the high table, the background from the low one.
// Outside the fetches the stretch runs to the next line's first; inside,
// the first rise (slot 0's pattern reads) steps. With 8x8 sprites every
// slot's patterns come from the high table, so after that rise A12 only
// dips for a slot's four dots of name-table reads: too short for a counter
// that filters short lows, whose time of fall the line's last fall (dot
// 321, when the background's reads begin) replaces. The PPU may lag up to
// that fall and steps it.
uint32_t dots_with_high_sprite_fetches(unsigned level) {
    const unsigned line = ppu.scanline;
    const unsigned dot = ppu.dot;
    // Outside the sprite fetches the background's reads hold A12 low.
    if (!render_line(line) || dot > sprite_fetch_last_dot)
        return level == 0 ? ppu_ntsc_dots_until(next_render_line(line), sprite_fetch_first_dot) : 0;
    if (dot < sprite_fetch_first_dot) return level == 0 ? ppu_ntsc_dots_until(line, sprite_fetch_first_dot) : 0;
    if (level == 0 || ppu.sprite16) return 0;
    return ppu_ntsc_dots_until(line, sprite_fetch_last_dot + 1);
}

}  // namespace

uint32_t ppu_a12_quiet_dots(unsigned level) {
    if (((ppu.vbus >> 12) & 1u) != level || !ppu_no_write_delays() || !ppu_access_pipeline_at_rest() ||
        !ppu_interface_idle)
        return 0;
    // With the views off the bus shows v, which only the CPU moves.
    if (!(ppu_rendering() | ppu_eval_view() | ppu_instant_view()))
        return ((ppu.v >> 12) & 1u) == level ? UINT32_MAX : 0;
    // Rendering: name-table and attribute reads keep A12 low, pattern reads
    // take it from their table.
    if (!ppu_enables_settled_on() || ppu.bg_table) return 0;
    if (!sprites_fetch_high()) return level == 0 ? UINT32_MAX : 0;
    return dots_with_high_sprite_fetches(level);
}

bool ppu_watch_sees_no_edge(bool sprite_fetches) {
    if (board_a12_level_seen() != 0 || ppu.bg_table) return false;
    return !sprite_fetches || !sprites_fetch_high();
}
