/*
 * Measures how far the PPU can run before OAM matters again, and stores $2004 bytes ahead of it
 * within that stretch. A write that cannot be made here changes nothing, so the caller can still
 * act on the returned result.
 */
#include "video_audio/ppu_oam_copy.h"

#include "video_audio/ppu_steps.h"

namespace {

constexpr uint32_t dots_per_line = 341;
constexpr unsigned first_blank_line = ppu_screen_height;
constexpr unsigned last_blank_line = ppu_ntsc_prerender_line - 1;

}  // namespace

uint32_t ppu_oam_copy_room() {
    if (ppu_is_pal() || ppu_force_general_path || !ppu_no_write_delays()) return 0;
    if (ppu.scanline < first_blank_line || ppu.scanline > last_blank_line) return 0;
    // With two whole lines left after this one, dot 100 gives 2 * 341 + 340 - 100 = 922.
    return (last_blank_line - ppu.scanline) * dots_per_line + ppu_last_dot - ppu.dot;
}

PpuPassingWrite ppu_write_oam_in_passing(uint8_t value, uint32_t dots, bool first_half_next) {
    const uint8_t klass = ppu_fast_class;
    const bool rendering = ppu_rendering();
    // The idle class holds until a first half-dot passes its last dot.
    const bool idle = rendering && klass == ppu_class_idle && ppu.dot + dots <= ppu_idle_last_dot;
    if (!idle) {
        if (dots != 0) return PpuPassingWrite::step_to_it;
        const bool settles = rendering ? klass == ppu_class_general
                                       : klass == ppu_class_blank || klass == ppu_class_unclassified;
        if (!settles) return PpuPassingWrite::make_at_place;
    } else if (first_half_next) {
        // One dot moves between the counts, so their sum stays the same.
        ppu_counters.class_dots[ppu_class_idle] -= 1;
        ppu_counters.class_dots[ppu_class_general] += 1;
    }
    ppu_store_oam(value);
    return PpuPassingWrite::made;
}
