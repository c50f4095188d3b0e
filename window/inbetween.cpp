/*
 * Shows extra pictures between two console frames at evenly spaced times. inbetween_schedule arms
 * the one shared schedule and presents until its limit; pictures that do not fit stay pending, and
 * inbetween_run_frame presents them while a second thread emulates the next frame. Two semaphores
 * pass the machine back and forth: go gives it to the thread, done returns it. Drawing always
 * stays on the calling thread.
 */
#include "window/inbetween.h"

#include <SDL.h>
#include <atomic>
#include <cstdio>

#include "cartridge/zapper.h"
#include "core/frame_runner.h"
#include "window/pacing_detail_log.h"
#include "window/thread_pin.h"
#include "window/window_layers.h"
#include "window/window_pacing.h"
#include "window/window_present.h"
#include "window/window_state.h"

namespace {

constexpr uint64_t no_limit = ~uint64_t(0);

struct Schedule {
    bool pending;
    // Performance-counter ticks. Picture n is due at base + n x interval; period is the length of
    // the whole frame.
    uint64_t base, interval, period;
    uint64_t next_index;
    uint64_t average_cost;  // 0 = none yet
};
Schedule schedule;

struct EmulationThread {
    SDL_Thread* thread;
    SDL_sem* go;
    SDL_sem* done;
    std::atomic<uint32_t> stop;
    // Plain integers are enough: the thread writes them before it posts done, and the caller waits
    // for done before it goes on.
    uint64_t start, end;  // of its last frame
    bool ran;             // this frame
};
EmulationThread emulation;

int emulation_thread_main(void*) {
    thread_pin_current(1);
    for (;;) {
        SDL_SemWait(emulation.go);
        // Read after the wait, so a stopping caller must set stop first and post go second, or the
        // thread would run one more frame.
        if (emulation.stop.load()) return 0;
        emulation.start = pacing_now();
        cpu_run_frame();
        emulation.end = pacing_now();
        SDL_SemPost(emulation.done);
    }
}

bool thread_ready() {
    // The semaphores must exist before the thread, which waits on go at once. What was created is
    // kept, so a later call retries only what failed.
    if (!emulation.go) emulation.go = SDL_CreateSemaphore(0);
    if (!emulation.done) emulation.done = SDL_CreateSemaphore(0);
    if (!emulation.go || !emulation.done) return false;
    if (emulation.thread) return true;
    thread_pin_current(0);
    emulation.thread = SDL_CreateThread(emulation_thread_main, "nes-emulation", nullptr);
    return emulation.thread != nullptr;
}

void present_pending(uint64_t limit, bool thread_mode) {
    const GameHooks* hooks = window_state.hooks;
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    Schedule& s = schedule;
    while (s.pending && s.interval != 0) {
        const uint64_t offset = s.next_index * s.interval;
        // A picture less than half an interval before the next frame is left out. With interval
        // 100 and period 240, picture 1 passes (150 < 240) and picture 2 ends the loop (250).
        if (offset + s.interval / 2 >= s.period) break;
        uint64_t target = s.base + offset;
        // Drawing starts early by the usual cost, so that the picture appears near its due time.
        if (s.average_cost < target) target -= s.average_cost;
        const uint64_t now = pacing_now();
        // Compares the later of now and the planned start, so an overdue picture cannot slip past
        // the limit either. The schedule stays pending only on this return.
        if ((now > target ? now : target) >= limit) {
            pacing_detail_later(s.next_index);
            return;  // the rest shows later
        }
        if (now < target) {
            // SDL_SemValue looks without taking; inbetween_run_frame still needs that post for its
            // own wait.
            if (thread_mode && SDL_SemValue(emulation.done) > 0) {
                pacing_detail_dropped(s.next_index);
                break;  // the frame is done: drop the rest
            }
            const uint64_t ms = (target - now) * 1000 / frequency;
            // SDL_Delay may oversleep, so it ends early and the loop below spins out the rest: for
            // 5.4 ms it sleeps 4.
            if (ms > 1) SDL_Delay(Uint32(ms - 1));
            while (pacing_now() < target) {
            }
        }
        const uint64_t waited = pacing_now();
        hooks->set_subframe_phase(hooks->user_data, double(offset) / double(s.period));
        window_draw_frame();
        SDL_RenderPresent(window_state.renderer);
        const uint64_t shown = pacing_now();
        pacing_detail_shown(s.next_index, pacing_ms_between(s.base, waited, frequency),
                            pacing_ms_between(s.base, shown, frequency), window_layers_used());
        const uint64_t cost = shown - waited;
        // The cap keeps one slow picture from pulling later starts far forward. An average of 80
        // and a cost of 160 give (560 + 160) / 8 = 90.
        const uint64_t c = cost < s.interval / 2 ? cost : s.interval / 2;
        s.average_cost = s.average_cost == 0 ? c : (7 * s.average_cost + c) / 8;
        s.next_index += 1;
    }
    s.pending = false;
}

}  // namespace

std::vector<double> inbetween_phases(uint64_t frequency, uint32_t present_rate, uint64_t period) {
    std::vector<double> phases;
    if (present_rate == 0) return phases;
    const uint64_t interval = frequency / present_rate;
    // The same half-interval rule as in present_pending; the two must change together.
    for (uint64_t index = 1; interval != 0 && index * interval + interval / 2 < period; ++index)
        phases.push_back(double(index * interval) / double(period));
    return phases;
}

bool inbetween_offered() {
    const GameHooks* hooks = window_state.hooks;
    return hooks && hooks->set_subframe_phase && hooks->present_rate != 0;
}

void inbetween_schedule(uint64_t base, uint64_t period, uint64_t limit) {
    schedule.pending = true;
    schedule.next_index = 1;
    schedule.base = base;
    // Divides by the rate and reads the hooks unchecked, so call this only when
    // inbetween_offered() is true. average_cost is not reset and carries over between frames.
    schedule.interval = SDL_GetPerformanceFrequency() / window_state.hooks->present_rate;
    schedule.period = period;
    present_pending(limit, false);
}

bool inbetween_pending() { return schedule.pending; }

void inbetween_run_frame(bool fast_forward) {
    const GameHooks* hooks = window_state.hooks;
    emulation.ran = false;
    const bool on_thread = schedule.pending && hooks && hooks->get_picture && inbetween_offered() &&
                           hooks->inbetween_pictures && !fast_forward && !window_options.uncapped;
    if (!on_thread || !thread_ready()) {
        cpu_run_frame();
        return;
    }
    // While the thread owns the machine the crosshair reads a snapshot.
    ZapperStatus zapper;
    // Taken before go is posted, while this thread still owns the machine. The snapshot is a
    // local, so the pointer to it is cleared before returning.
    machine_zapper_status(zapper);
    window_zapper_use_snapshot(&zapper);
    SDL_SemPost(emulation.go);
    emulation.ran = true;
    present_pending(no_limit, true);
    SDL_SemWait(emulation.done);
    window_zapper_use_snapshot(nullptr);
}

// When this returns false, the times are those of an earlier threaded frame, or zero if there was
// none.
bool inbetween_thread_ran(uint64_t* start, uint64_t* end) {
    *start = emulation.start;
    *end = emulation.end;
    return emulation.ran;
}

void inbetween_shutdown() {
    if (emulation.thread) {
        emulation.stop.store(1);
        SDL_SemPost(emulation.go);
        // Joining comes before the semaphores are destroyed, since the thread uses both until it
        // returns.
        SDL_WaitThread(emulation.thread, nullptr);
        emulation.thread = nullptr;
    }
    if (emulation.go) SDL_DestroySemaphore(emulation.go);
    if (emulation.done) SDL_DestroySemaphore(emulation.done);
    emulation.go = emulation.done = nullptr;
}
