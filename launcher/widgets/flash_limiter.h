// Limits sudden changes of a picture's average colour: a jump is passed on
// only about threshold units a frame for at most two frames in a row, and
// after the average reverses direction every frame of a 44-frame hold is
// limited while it stays far from what was shown.
#pragma once

#include <cstdint>

struct PuiFlashLimiter {
    uint32_t* stored;  // the last output frame, packed rows
    uint64_t capacity;
    int32_t width;
    int32_t height;
    uint32_t has_frame;
    int32_t threshold;         // 0..255; 0 disables the limiter
    int32_t stored_mean[3];    // sampled mean of bytes 0..2 of the stored frame
    int32_t previous_mean[3];  // sampled mean of the previous input frame
    int32_t run;               // frames limited in a row
    int32_t direction;         // sign of the last large step, 0 before the first
    int32_t hold;              // frames left in a reversal's hold
    uint64_t frames;
    uint64_t limited;
    uint64_t reversals;
    int32_t largest_step;
};

struct PuiFlashLimiterStats {
    uint64_t frames;
    uint64_t limited;
    uint64_t reversals;
    uint32_t largest_step;
    uint32_t holding;
};

inline constexpr int32_t pui_flash_default_threshold = 12;
inline constexpr int32_t pui_flash_reversal_hold = 44;

PuiFlashLimiter* pui_flash_limiter_create();
void pui_flash_limiter_destroy(PuiFlashLimiter* limiter);
void pui_flash_limiter_set_threshold(PuiFlashLimiter* limiter, int value);
int pui_flash_limiter_threshold(const PuiFlashLimiter* limiter);
void pui_flash_limiter_reset(PuiFlashLimiter* limiter);
void pui_flash_limiter_stats(const PuiFlashLimiter* limiter, PuiFlashLimiterStats* out);
// 1 when the frame was changed.
int pui_flash_limiter_process(PuiFlashLimiter* limiter, uint32_t* pixels, int width, int height, int pitch);
