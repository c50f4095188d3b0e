// The detailed pacing log that CYC_PACING_LOG names: for each presented
// frame a line saying where its time went, with the marks of the
// in-between pictures appended to it. The variable is read once and the
// file opened on first use; without it nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>

// One frame's moments, in performance-counter ticks.
struct FramePacingTimes {
    uint64_t deadline;
    uint64_t emulation_start, emulation_end, post_frame_end;
    uint64_t present_start, present_end;
    bool vsync;
    bool thread_ran;  // the emulation thread ran the frame
    uint64_t thread_start, thread_end;
};

// The frame's line (it begins a new line; the marks follow on it).
size_t pacing_frame_text(char* out, size_t capacity, long frame, const FramePacingTimes& times, uint64_t frequency);

void pacing_detail_frame(long frame, const FramePacingTimes& times);
// In-between pictures: one left for later, one dropped, one shown (its wait
// end and present end after the interval's base, in milliseconds).
void pacing_detail_later(uint64_t index);
void pacing_detail_dropped(uint64_t index);
void pacing_detail_shown(uint64_t index, double at_ms, double shown_ms, bool from_layers);
// Milliseconds from one tick count to another (negative when to is earlier).
double pacing_ms_between(uint64_t from, uint64_t to, uint64_t frequency);
