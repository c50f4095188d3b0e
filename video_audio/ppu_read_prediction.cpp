#include "video_audio/ppu_read_prediction.h"

#include "video_audio/ppu_internal.h"

uint32_t ppu_read_free_dots() {
    if (ppu.rd || !ppu_no_write_delays() || !ppu_access_pipeline_at_rest() || !ppu_interface_idle) return 0;
    // With the views off only a $2007 access reads.
    if (!(ppu_rendering() | ppu_eval_view() | ppu_instant_view())) return UINT32_MAX;
    // Rendering: the lines after the picture read with the strobe down at
    // most (line 240's dot 0); dot 0 of the pre-render line raises it.
    const unsigned line = ppu.scanline;
    if (line < unsigned(ppu_screen_height) || line >= unsigned(ppu_ntsc_prerender_line)) return 0;
    return (ppu_ntsc_prerender_line - line) * uint32_t(ppu_dots_per_line) - ppu.dot - 1u;
}
