// The runtime with a game module that presents 240 pictures a second: the
// window then paces the console at 59.94 frames a second, shows three
// in-between pictures per frame and, when a main picture comes late, runs
// the next frame on its emulation thread while it shows the rest. The
// pictures come from a copy the frame end makes, as a real game's must.
//
// Under ThreadSanitizer the clock is slowed (slow_clock.h).
#include <cstdio>
#include <cstring>

#include "entry/runtime_main.h"
#include "machine/machine.h"
#include "runtime/game_adapter.h"
#include "slow_clock.h"

namespace {

uint32_t picture[256 * 240];
long inbetween_pictures;
long phases_out_of_range;

void frame_end(uint64_t) { std::memcpy(picture, machine_frame_rgb(), sizeof picture); }

const uint32_t* get_picture(uint64_t, int32_t* width, int32_t* height) {
    *width = 256;
    *height = 240;
    return picture;
}

void set_subframe_phase(uint64_t, double phase) {
    slow_clock_picture_delay();
    inbetween_pictures += 1;
    if (!(phase > 0 && phase < 1)) phases_out_of_range += 1;
}

}  // namespace

int main(int argc, char** argv) {
    static GameHooks hooks = {};
    hooks.get_picture = get_picture;
    hooks.frame_end = frame_end;
    hooks.present_rate = 240;
    hooks.set_subframe_phase = set_subframe_phase;
    hooks.inbetween_pictures = 1;
    vek_use_hooks(&hooks);
    const int status = runtime_main(argc, argv);
    std::printf("in-between pictures: %ld, phases out of range: %ld\n", inbetween_pictures, phases_out_of_range);
    return status;
}
