// In-between pictures: for a game that presents faster than the console
// runs, pictures at fractions of the frame interval, presented at evenly
// spaced times; and the "nes-emulation" thread that runs the next frame
// while the last in-between pictures of a late frame are still shown.
#pragma once

#include <cstdint>
#include <vector>

// The phases (offset / period) of the in-between pictures of one interval:
// index x interval while the picture starts at least half an interval
// before the period ends.
std::vector<double> inbetween_phases(uint64_t frequency, uint32_t present_rate, uint64_t period);

// The game presents in-between pictures (set_subframe_phase and a rate).
bool inbetween_offered();
// Arms the schedule of one frame interval and presents its pictures until
// limit (performance-counter ticks).
void inbetween_schedule(uint64_t base, uint64_t period, uint64_t limit);
bool inbetween_pending();
// Runs cpu_run_frame: on the emulation thread while the pending pictures
// are presented when the game allows it, else inline.
void inbetween_run_frame(bool fast_forward);
// Stops the emulation thread (window shutdown).
void inbetween_shutdown();
// Set by a frame whose emulation ran on the thread: its start and end.
bool inbetween_thread_ran(uint64_t* start, uint64_t* end);
