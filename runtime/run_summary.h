// The lines a headless run prints on standard output at its end: the mode
// line with the share of cycles run as translated code, the span counters of
// the clock, PPU and APU, where the interpreted cycles went, and the
// presentation's counts.
#pragma once

#include <cstdint>

#include "runtime/runtime_options.h"

void print_run_summary(const RuntimeOptions& options, int64_t frames_run, bool acccoin_timed_out);
void print_present_summary();
