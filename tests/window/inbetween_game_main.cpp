// The runtime with a game module that presents 240 pictures a second: the
// window then paces the console at 59.94 frames a second, shows three
// in-between pictures per frame and, when a main picture comes late, runs
// the next frame on its emulation thread while it shows the rest. The
// pictures come from a copy the frame end makes, as a real game's must.
//
// INBETWEEN_SLOW_CLOCK=N makes every period the window paces last N times
// longer (it reads a counter frequency N times too high): under
// ThreadSanitizer a frame takes far longer than its period, and only a
// slowed clock leaves the frame interval room for the late pictures that
// send the next frame to the emulation thread; INBETWEEN_PICTURE_MS=M makes
// each in-between picture take M more milliseconds, so that some come late.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/machine.h"
#include "runtime/game_adapter.h"
#include "runtime/runtime_main.h"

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

long env_number(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : fallback;
}

void set_subframe_phase(uint64_t, double phase) {
    static const long picture_ms = env_number("INBETWEEN_PICTURE_MS", 0);
    if (picture_ms > 0 && picture_ms < 1000) SDL_Delay(Uint32(picture_ms));
    inbetween_pictures += 1;
    if (!(phase > 0 && phase < 1)) phases_out_of_range += 1;
}

uint64_t clock_slowdown() {
    static const uint64_t slowdown = [] {
        const long value = env_number("INBETWEEN_SLOW_CLOCK", 1);
        return uint64_t(value > 1 && value <= 1000 ? value : 1);
    }();
    return slowdown;
}

template <typename Function>
Function sdl_function(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The window's clock, slowed (SDL's own calls are unchanged).
extern "C" Uint64 SDL_GetPerformanceFrequency(void) {
    static const auto real = sdl_function<Uint64 (*)(void)>("SDL_GetPerformanceFrequency");
    return real() * clock_slowdown();
}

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
