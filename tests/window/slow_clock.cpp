/*
 * Replaces SDL's performance frequency for the window and adds an optional picture delay, both set
 * once from the environment at first use. A missing, unparsable or out-of-range value leaves the
 * clock at its real speed and adds no delay.
 */
#include "slow_clock.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>

namespace {

long env_number(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : fallback;
}

uint64_t clock_slowdown() {
    static const uint64_t slowdown = [] {
        const long value = env_number("INBETWEEN_SLOW_CLOCK", 1);
        return uint64_t(value > 1 && value <= 1000 ? value : 1);
    }();
    return slowdown;
}

}  // namespace

void slow_clock_picture_delay() {
    static const long picture_ms = env_number("INBETWEEN_PICTURE_MS", 0);
    if (picture_ms > 0 && picture_ms <= 10000) SDL_Delay(Uint32(picture_ms));
}

// The window's clock, slowed.
extern "C" Uint64 SDL_GetPerformanceFrequency(void) {
    // RTLD_NEXT skips this definition and finds SDL's own; a plain call by name would recurse.
    static const auto real = reinterpret_cast<Uint64 (*)(void)>(dlsym(RTLD_NEXT, "SDL_GetPerformanceFrequency"));
    return real() * clock_slowdown();
}
