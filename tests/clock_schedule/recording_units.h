// Stand-ins for the units the master clock steps: each call is appended to
// one event log, so a test can read the order of work inside a CPU cycle.
#pragma once

#include <string>

extern std::string unit_events;  // one letter per call
// F first half-dot, S second half-dot, A APU step, N NMI sample,
// I IRQ line update, B board clock, D disk drive step, s tick-1 point logged
// for a lagging PPU, P the owed half-dots paid, '|' cycle boundary (written
// by the tests).

extern bool fast_path_accepts;
extern bool lag_admits;  // the PPU may lag (its owed half-dots are in ppu_lag)
extern bool irq_line_settled;  // an IRQ line update would change nothing
