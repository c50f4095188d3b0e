/*
 * Compares each wide scene build with the one before it and logs the differences, plus a line for
 * every build that gave no layers. The state of the last build sits in memory:
 * vek_flicker_log_scene reads it first, hands the sixteen objects to log_objects, and only then
 * overwrites it through remember. Without an open log nothing is compared or remembered.
 */
#include "game/vek_flicker_log.h"

#include <cmath>
#include <cstdio>

#include "game/vek_capture.h"
#include "game/vek_game_values.h"
#include "game/vek_logs.h"
#include "game/vek_objects.h"
#include "game/vek_scene.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

namespace {

// Cap that keeps the missing counters from growing without end.
constexpr int max_missing = 1000;
constexpr int max_listed = 12;
const char* const kind_names[4] = {"-", "game", "recomputed", "last seen"};

struct {
    bool seen;
    bool objects_drawn;
    int unclaimed;
    ObjectRecord objects[16];
    int missing[16];
} memory;

const char* kind_name(int kind) { return kind_names[kind >= 0 && kind < 4 ? kind : 0]; }

void log_objects(FILE* log, long frame, const GameValues& v) {
    const WideScene& w = vek_scene;
    const int wide = vek_active.wide;
    for (int i = 0; i < 16; ++i) {
        const ObjectRecord& now = w.objects[i];
        const ObjectRecord& before = memory.objects[i];
        const GameObject& o = vek_objects.current.objects[i];
        const int x = o.world_x - v.camera_x;
        // The margin lets a partly visible object count as in view: with wide 64, x may run from
        // -79 to 335.
        const bool in_view = x > -(wide + 16) && x <= wide + 271;
        if (!now.drawn) {
            if (before.drawn && in_view)
                std::fprintf(log, "%ld object %d VANISHED in view (x %d, game id %d, action %d)\n", frame, i, x, o.id,
                             o.action);
            // Counts on from the first absent build. remember leaves these counters alone, so they
            // survive from build to build until the object is drawn again.
            memory.missing[i] = std::min(memory.missing[i] + 1, max_missing);
            continue;
        }
        if (!before.drawn) {
            // Longer absences return without a line, since they are hardly flicker.
            if (memory.missing[i] >= 1 && memory.missing[i] <= 30)
                std::fprintf(log, "%ld object %d back after %d frame(s)\n", frame, i, memory.missing[i]);
        } else if (std::fabs(now.start_x - before.end_x) > 1.5f || std::fabs(now.start_y - before.end_y) > 1.5f) {
            // An object should start where its last motion ended, so start is compared with the
            // previous end and not with the previous start. A jump takes precedence over a pose
            // change in the same build.
            std::fprintf(log, "%ld object %d JUMPED %+.1f,%+.1f px (pose %s %d -> %s %d)\n", frame, i,
                         double(now.start_x - before.end_x), double(now.start_y - before.end_y), kind_name(before.kind),
                         before.id, kind_name(now.kind), now.id);
        } else if (now.kind != before.kind && now.id != before.id) {
            std::fprintf(log, "%ld object %d pose %s %d -> %s %d\n", frame, i, kind_name(before.kind), before.id,
                         kind_name(now.kind), now.id);
        }
        memory.missing[i] = 0;
    }
}

void remember() {
    const WideScene& w = vek_scene;
    memory.seen = true;
    memory.objects_drawn = w.objects_drawn;
    // Counted as 0 while no objects are drawn, the same rule as in the comparison, so a leftover
    // count is not reported as a change.
    memory.unclaimed = w.objects_drawn ? w.unclaimed : 0;
    for (int i = 0; i < 16; ++i) memory.objects[i] = w.objects[i];
}

}  // namespace

void vek_flicker_log_reset() { memory = {}; }

void vek_flicker_log_scene(int32_t layers) {
    FILE* log = vek_logs.flicker;
    if (!log) return;
    // The first build after a reset has nothing to compare with and only sets the baseline.
    if (!memory.seen) {
        remember();
        return;
    }
    const WideScene& w = vek_scene;
    const GameValues& v = vek_values.current;
    const long frame = long(vek_state.frame);
    if (w.objects_drawn != memory.objects_drawn)
        std::fprintf(log, "%ld wide rink %s (mode %d, playfield %d-%d, camera %d/%d)\n", frame,
                     w.objects_drawn ? "ON" : "OFF", v.mode, vek_state.top, vek_state.bottom, v.camera_x, v.camera_y);
    if (layers == 0)
        std::fprintf(log, "%ld FELL BACK to the CPU picture (%d sprite groups, mode %d)\n", frame, w.group_count, v.mode);
    const int unclaimed = w.objects_drawn ? w.unclaimed : 0;
    if (unclaimed != memory.unclaimed) {
        std::fprintf(log, "%ld %d OAM sprites not claimed (mode %d)", frame, unclaimed, v.mode);
        // The line gives the full count but lists at most twelve sprites, as raw OAM bytes.
        for (int k = 0; w.objects_drawn && k < w.unclaimed && k < max_listed; ++k) {
            const uint8_t* s = vek_capture.oam + 4 * w.unclaimed_entries[k];
            std::fprintf(log, " [y%d t%02X a%02X x%d]", s[0], s[1], s[2], s[3]);
        }
        std::fputc('\n', log);
    }
    // Both builds need drawn objects; otherwise switching the wide rink on or off would report all
    // of them as changed.
    if (w.objects_drawn && memory.objects_drawn) log_objects(log, frame, v);
    remember();
    std::fflush(log);
}
