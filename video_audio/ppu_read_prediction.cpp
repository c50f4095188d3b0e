#include "video_audio/ppu_read_prediction.h"

#include <algorithm>

#include "video_audio/ppu_internal.h"

namespace {

constexpr uint32_t dots_per_line = ppu_dots_per_line;
constexpr uint32_t ntsc_lines = ppu_ntsc_prerender_line + 1;
// A line's start is heard at the first read after its third identical
// name-table read (dot 1's fetch): by dot 8 in any case.
constexpr uint32_t line_start_heard_by = 8;

bool nothing_in_flight() { return ppu_no_write_delays() && ppu_access_pipeline_at_rest() && ppu_interface_idle; }

}  // namespace

uint32_t ppu_read_free_dots() {
    if (ppu.rd || !nothing_in_flight()) return 0;
    // With the views off only a $2007 access reads.
    if (!(ppu_rendering() | ppu_eval_view() | ppu_instant_view())) return UINT32_MAX;
    // Rendering: the lines after the picture read with the strobe down at
    // most (line 240's dot 0); dot 0 of the pre-render line raises it.
    const unsigned line = ppu.scanline;
    if (line < unsigned(ppu_screen_height) || line >= unsigned(ppu_ntsc_prerender_line)) return 0;
    return (ppu_ntsc_prerender_line - line) * uint32_t(ppu_dots_per_line) - ppu.dot - 1u;
}

uint32_t ppu_patterned_read_dots() {
    if (ppu_is_pal() || !ppu_render_line() || !ppu_rendering() || !ppu_enables_settled_on() ||
        !nothing_in_flight())
        return 0;
    return ppu_ntsc_dots_until(unsigned(ppu_screen_height), 0);
}

uint32_t ppu_dots_before_line_start(uint32_t line_starts) {
    if (line_starts >= ntsc_lines) return UINT32_MAX;
    // This line's start may be still to come before its dot 8.
    const uint32_t line = ppu.dot < line_start_heard_by ? ppu.scanline : ppu.scanline + 1u;
    const uint32_t target_line = (line + line_starts - 1) % ntsc_lines;
    const uint32_t dots = ppu_ntsc_dots_until(target_line, 0);
    // A start due on this very line lies at most a few dots ahead.
    return target_line == ppu.scanline && ppu.dot < line_start_heard_by ? 0 : dots;
}

namespace {

// Moves a dot position past the line's last dot on to the next lines.
void wrap_dot(uint32_t& line, uint32_t& dot) {
    while (dot > uint32_t(ppu_last_dot)) {
        dot -= dots_per_line;
        // Odd frames lose line 0's dot 0 with rendering on.
        if (line == uint32_t(ppu_ntsc_prerender_line)) {
            line = 0;
            dot += ppu.odd_frame;
        } else {
            line += 1;
        }
    }
}

bool strobe_at(uint32_t line, uint32_t dot) {
    const bool render_line = line < uint32_t(ppu_screen_height) || line == uint32_t(ppu_ntsc_prerender_line);
    return render_line && !(dot & 1);
}

constexpr uint32_t dots_per_cpu_cycle = 3;

}  // namespace

bool ppu_read_strobe_ahead(uint32_t halves, bool first_half_next) {
    // Each first half-dot moves to the next dot and sets the strobe there.
    const uint32_t first_halves = first_half_next ? (halves + 1) / 2 : halves / 2;
    if (first_halves == 0) return ppu.rd;
    if (!ppu_rendering()) return false;
    uint32_t line = ppu.scanline;
    uint32_t dot = ppu.dot + first_halves;
    wrap_dot(line, dot);
    return strobe_at(line, dot);
}

uint32_t ppu_read_strobes_ahead(uint32_t halves, bool first_half_next, uint32_t count) {
    if (count == 0) return 0;
    const uint32_t first_halves = first_half_next ? (halves + 1) / 2 : halves / 2;
    uint32_t levels = 0;
    uint32_t i = 0;
    if (first_halves == 0) {
        levels = ppu.rd;
        i = 1;
    }
    if (!ppu_rendering()) return levels;
    // Six half-dots hold three first halves whatever the first is.
    uint32_t line = ppu.scanline;
    uint32_t dot = ppu.dot + first_halves + i * dots_per_cpu_cycle;
    for (; i < count; ++i, dot += dots_per_cpu_cycle) {
        wrap_dot(line, dot);
        levels |= uint32_t(strobe_at(line, dot)) << i;
    }
    return levels;
}
