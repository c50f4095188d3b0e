// Frame pacing of the game window: the frame period (the machine's, or
// 59.94 frames a second for a game that presents at a multiple of 60), the
// wait for the next deadline (sleep, then spin), the decision to present
// with vsync, and the pacing log.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr double paced_5994_period = 0.016683350016683352;  // 1 / 59.94 s

// The period the console is paced at, in seconds.
double pacing_period_seconds(double machine_seconds, bool pace_5994_on, bool has_subframe_phase, uint32_t present_rate);
// CYC_PACE_5994 (read once): on unless it starts with '0'.
bool pacing_5994_enabled();

uint64_t pacing_now();
// Sleep until a little before target, then spin on the counter.
void pacing_wait_until(uint64_t target);
// Sleep in whole milliseconds short of target, then spin (in-between
// pictures and the hold time).
void pacing_delay_until(uint64_t target);

// The deadline after this frame's: one period on, or now when the loop is
// more than a quarter second behind (no burst of catch-up frames).
uint64_t pacing_next_deadline(uint64_t deadline, uint64_t period, uint64_t now, uint64_t frequency);

// Whether a vsync frame that is this late skips its present.
bool pacing_skip_present(uint64_t now, uint64_t deadline, uint64_t period, uint64_t last_present_end);
