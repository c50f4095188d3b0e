/*
 * Patches the game clock to the chosen period length and clears what the module has gathered when
 * the game starts or a state is loaded. Before each frame the clock is compared with its last
 * reading, kept in `period`. Start and state load share vek_reset_tracking, which leaves that
 * reading alone.
 */
#include "game/vek_lifecycle.h"

#include <cstdio>
#include <cstdlib>

#include "game/vek_camera.h"
#include "game/vek_capture.h"
#include "game/vek_flash.h"
#include "game/vek_frame_end.h"
#include "game/vek_game_values.h"
#include "game/vek_glide.h"
#include "game/vek_logs.h"
#include "game/vek_machine.h"
#include "game/vek_objects.h"
#include "game/vek_rink.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

namespace {

constexpr uint16_t clock_address = 0x00C0;  // minutes tens, minutes, seconds tens, seconds
// The game sets its clock to 20:00 for a new period.
constexpr uint32_t new_period = 0x00000002;

struct {
    uint32_t remembered;
    bool called;
} period;

uint32_t clock_bytes() {
    uint32_t value = 0;
    // The first byte lands in the lowest bits, so 20:00, stored as 2, 0, 0, 0, reads as
    // 0x00000002.
    for (int i = 0; i < 4; ++i) value |= uint32_t(vek_ram_byte(uint16_t(clock_address + i))) << (8 * i);
    return value;
}

}  // namespace

void vek_period_patch_reset() { period = {}; }

void vek_period_patch(uint64_t) {
    const VekMachine* m = vek_machine();
    if (!m || !m->cpu_ram || !m->cpu_ram()) return;
    const uint32_t now = clock_bytes();
    const int minutes = vek_active.period_minutes;
    // A change to 20:00 counts, not a clock standing there, and the first reading is just
    // remembered. With 5 minutes chosen the digits become 0 and 5; the seconds are already 0.
    if (now == new_period && period.called && now != period.remembered && minutes != 20 && m->poke_ram) {
        m->poke_ram(clock_address, uint8_t(minutes / 10));
        m->poke_ram(clock_address + 1, uint8_t(minutes % 10));
    }
    period.remembered = clock_bytes();
    period.called = true;
}

void vek_reset_tracking() {
    VekFrameState& s = vek_state;
    // -1 lies outside the scroll ranges, so no real scroll equals it.
    s.prev_sx = s.prev_sy = -1;
    vek_vfilter_configure(vek_vfilter, vek_active.smooth_margin, false);
    vek_vfilter_reset(vek_vfilter);
    vek_camera_clear(vek_camera);
    // Learning not yet in the file would be lost with the memory.
    vek_rink_save_pending();
    vek_rink_clear();
    vek_flash_reset();
    vek_sprite_glide_reset();
    vek_game_values_reset();
    vek_objects_reset();
}

void vek_on_start(uint64_t) {
    static bool exit_save_registered = false;
    // Without this flag each further start would add another save at exit.
    if (!exit_save_registered) {
        std::atexit(vek_rink_save_pending);
        exit_save_registered = true;
    }
    vek_state.frame = 0;
    vek_reset_tracking();
    vek_mark_stale();
    if (vek_logs.scroll) {
        std::fputs("# power on\n", vek_logs.scroll);
        std::fflush(vek_logs.scroll);
    }
}

void vek_on_state_loaded(uint64_t) {
    vek_reset_tracking();
    vek_mark_stale();
    if (vek_logs.scroll) {
        std::fprintf(vek_logs.scroll, "# state loaded at frame %ld\n", long(vek_state.frame));
        std::fflush(vek_logs.scroll);
    }
}
