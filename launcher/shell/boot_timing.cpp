/*
 * Measures the time between start-up marks on the monotonic clock, so changes to the wall clock do
 * not disturb it. The first mark settles the switch and sets the zero point; later marks only read
 * it.
 */
#include "launcher/shell/boot_timing.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

enum class Switch { undecided, off, on };

struct BootTiming {
    Switch state = Switch::undecided;
    double start_ms = 0;
    double previous_ms = 0;
};

BootTiming boot;

bool monotonic_ms(double& out) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    out = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
    return true;
}

// An empty first variable counts as unset and lets the second one speak.
const char* timing_setting() {
    const char* value = std::getenv("PSX_LAUNCHER_BOOT_TIMING");
    if (!value || !*value) value = std::getenv("KTZ_BOOT_TIMING");
    return value;
}

void decide() {
    const char* value = timing_setting();
    // Set before the checks, so each early return leaves a settled "off" and the environment is
    // not read again.
    boot.state = Switch::off;
    if (!value || !*value || value[0] == '0') return;
    if (!monotonic_ms(boot.start_ms)) return;
    boot.previous_ms = boot.start_ms;
    boot.state = Switch::on;
}

}  // namespace

void pui_boot_mark(const char* label) {
    if (boot.state == Switch::undecided) decide();
    if (boot.state != Switch::on) return;
    double now = 0;
    if (!monotonic_ms(now)) return;
    std::fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", now - boot.previous_ms, now - boot.start_ms,
                 label && *label ? label : "?");
    std::fflush(stderr);
    // Marks at 0, 12 and 30 ms print deltas of 0, 12 and 18. The time spent printing falls into
    // the next delta, because now was read before it.
    boot.previous_ms = now;
}
