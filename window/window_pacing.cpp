/*
 * Turns a frame period into deadlines on SDL's performance counter and waits for them. Deadlines,
 * periods and present times are all counter ticks; only pacing_period_seconds works in seconds.
 */
#include "window/window_pacing.h"

#include <SDL.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

bool pacing_5994_enabled() {
    static const bool on = [] {
        const char* value = std::getenv("CYC_PACE_5994");
        return !(value && value[0] == '0');
    }();
    return on;
}

double pacing_period_seconds(double machine_seconds, bool pace_5994_on, bool has_subframe_phase, uint32_t present_rate) {
    // NTSC at 60.0988 Hz gives a product of 1; a 50 Hz machine gives about 1.2 and keeps its own
    // period.
    const bool near_ntsc = std::fabs(machine_seconds * 60.0988 - 1.0) < 0.001;
    if (pace_5994_on && has_subframe_phase && present_rate >= 240 && present_rate % 60 == 0 && near_ntsc)
        return paced_5994_period;
    return machine_seconds;
}

uint64_t pacing_now() { return SDL_GetPerformanceCounter(); }

void pacing_wait_until(uint64_t target) {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t margin = frequency / 20000;  // 50 microseconds spun
    for (uint64_t now = pacing_now(); now < target && target - now > margin; now = pacing_now()) {
        const uint64_t nanoseconds = (target - now - margin) * 1000000000ull / frequency;
        timespec t = {time_t(nanoseconds / 1000000000ull), long(nanoseconds % 1000000000ull)};
        // A signal ends nanosleep early with the remainder left in t, so the sleep resumes from
        // there.
        while (nanosleep(&t, &t) != 0 && errno == EINTR) {
        }
    }
    while (pacing_now() < target) {
    }
}

void pacing_delay_until(uint64_t target) {
    const uint64_t now = pacing_now();
    if (now >= target) return;
    const uint64_t milliseconds = (target - now) * 1000 / SDL_GetPerformanceFrequency();
    // One millisecond is kept for spinning, as SDL_Delay may oversleep: 5.4 ms to go sleeps 4.
    if (milliseconds > 1) SDL_Delay(Uint32(milliseconds - 1));
    while (pacing_now() < target) {
    }
}

uint64_t pacing_next_deadline(uint64_t deadline, uint64_t period, uint64_t now, uint64_t frequency) {
    const uint64_t next = deadline + period;
    // Testing next <= now first keeps the unsigned difference from wrapping.
    if (next <= now && now - next > frequency / 4) return now;
    return next;
}

bool pacing_skip_present(uint64_t now, uint64_t deadline, uint64_t period, uint64_t last_present_end) {
    // Under constant lateness a present still happens once six periods have passed since the last.
    return now >= deadline + period && now - last_present_end < 6 * period;
}
