/*
 * Compares each frame's sampled average colour with that of the last output and, when they lie too
 * far apart, mixes the frame towards that output in place. Two averages are kept for two purposes:
 * the previous input's finds steps and reversals of brightness, the stored output's decides
 * whether to limit. A reversal starts a hold, during which the usual two-frame allowance no longer
 * ends the limiting. Frames that pass unchanged replace the stored output, so the store is what
 * was last shown.
 */
#include "launcher/widgets/flash_limiter.h"

#include <algorithm>
#include <cstdlib>

#include "launcher/widgets/frame_store.h"

namespace {

// Mean of bytes 0..2 over every fourth pixel of every second row: one
// pixel in eight is enough to see a flash.
void sampled_mean(const uint32_t* pixels, int width, int height, int pitch, int32_t out[3]) {
    int64_t sums[3] = {0, 0, 0};
    int64_t count = 0;
    for (int y = 0; y < height; y += 2) {
        const auto* row = reinterpret_cast<const uint8_t*>(frame_row(pixels, y, pitch));
        for (int x = 0; x < width; x += 4) {
            for (int c = 0; c < 3; ++c) sums[c] += row[size_t(x) * 4 + size_t(c)];
            ++count;
        }
    }
    // Keeps the division defined if no pixel was sampled.
    if (count == 0) count = 1;
    for (int c = 0; c < 3; ++c) out[c] = int32_t(sums[c] / count);
}

// Runs on frames without a reversal, so the hold measures frames since the latest one.
void count_down_hold(PuiFlashLimiter* limiter) {
    if (limiter->hold > 0) --limiter->hold;
}

void track_direction(PuiFlashLimiter* limiter, const int32_t mean[3]) {
    int32_t step[3];
    int32_t largest = 0;
    for (int c = 0; c < 3; ++c) {
        step[c] = mean[c] - limiter->previous_mean[c];
        largest = std::max(largest, std::abs(step[c]));
    }
    limiter->largest_step = std::max(limiter->largest_step, largest);
    // The signed sum gives the direction, while the largest single channel gives the size. Steps
    // of +20, -20 and 0 cancel out, so such a colour change has no direction and cannot count as a
    // reversal.
    const int32_t total = step[0] + step[1] + step[2];
    if (total == 0) {
        count_down_hold(limiter);
        return;
    }
    const int32_t direction = total > 0 ? 1 : -1;
    // Small steps leave the remembered direction alone, so a slow drift between two flashes does
    // not hide the reversal.
    if (largest < limiter->threshold) {
        count_down_hold(limiter);
        return;
    }
    if (limiter->direction != 0 && limiter->direction != direction) {
        // Only the reversal that opens a hold is counted; further ones merely restart its 44
        // frames, so continuous flicker adds one to the statistic.
        if (limiter->hold == 0) ++limiter->reversals;
        limiter->hold = pui_flash_reversal_hold;
    } else {
        count_down_hold(limiter);
    }
    limiter->direction = direction;
}

}  // namespace

PuiFlashLimiter* pui_flash_limiter_create() {
    // Zeroed memory is a valid start: no store, no frame, no direction. A failed allocation
    // returns null, which the other functions accept.
    auto* limiter = static_cast<PuiFlashLimiter*>(std::calloc(1, sizeof(PuiFlashLimiter)));
    if (limiter) limiter->threshold = pui_flash_default_threshold;
    return limiter;
}

void pui_flash_limiter_destroy(PuiFlashLimiter* limiter) {
    if (!limiter) return;
    std::free(limiter->stored);
    std::free(limiter);
}

void pui_flash_limiter_set_threshold(PuiFlashLimiter* limiter, int value) {
    if (limiter) limiter->threshold = std::clamp(value, 0, 255);
}

int pui_flash_limiter_threshold(const PuiFlashLimiter* limiter) { return limiter ? limiter->threshold : 0; }

// Forgets the picture history but keeps the threshold, the statistics and the allocated store.
void pui_flash_limiter_reset(PuiFlashLimiter* limiter) {
    if (!limiter) return;
    limiter->has_frame = 0;
    limiter->run = 0;
    limiter->direction = 0;
    limiter->hold = 0;
}

void pui_flash_limiter_stats(const PuiFlashLimiter* limiter, PuiFlashLimiterStats* out) {
    if (!out) return;
    *out = PuiFlashLimiterStats{};
    if (!limiter) return;
    out->frames = limiter->frames;
    out->limited = limiter->limited;
    out->reversals = limiter->reversals;
    out->largest_step = uint32_t(limiter->largest_step);
    out->holding = limiter->hold > 0 ? 1 : 0;
}

int pui_flash_limiter_process(PuiFlashLimiter* limiter, uint32_t* pixels, int width, int height, int pitch) {
    if (!frame_arguments_valid(limiter, pixels, width, height, pitch) || limiter->threshold == 0) return 0;
    // A new size makes the stored picture incomparable, so history restarts. If memory cannot be
    // had, the frame passes unchanged and the old size stays recorded.
    if (!limiter->stored || limiter->width != width || limiter->height != height) {
        if (!frame_store_reserve(limiter->stored, limiter->capacity, width, height)) return 0;
        limiter->width = width;
        limiter->height = height;
        pui_flash_limiter_reset(limiter);
    }
    ++limiter->frames;
    int32_t mean[3];
    sampled_mean(pixels, width, height, pitch, mean);
    // With nothing to compare against, the first frame is shown as it is and becomes the reference
    // for both averages.
    if (!limiter->has_frame) {
        count_down_hold(limiter);
        std::copy(mean, mean + 3, limiter->previous_mean);
        frame_store_copy(limiter->stored, pixels, width, height, pitch);
        limiter->has_frame = 1;
        limiter->run = 0;
        std::copy(mean, mean + 3, limiter->stored_mean);
        return 0;
    }
    track_direction(limiter, mean);
    std::copy(mean, mean + 3, limiter->previous_mean);

    int32_t distance = 0;
    for (int c = 0; c < 3; ++c) distance = std::max(distance, std::abs(mean[c] - limiter->stored_mean[c]));
    // Outside a hold, the third far frame in a row passes whole, so a lasting scene change is
    // delayed by two frames at most.
    if (distance > limiter->threshold && (limiter->run < 2 || limiter->hold > 0)) {
        // The weight is in 256ths. With threshold 12 and distance 120 it is 3072 / 120 = 25, so a
        // byte going from 40 to 160 gains (120 * 25) >> 8 = 11 and becomes 51. The lower bound of
        // 1 keeps the weight from vanishing.
        const int32_t a = std::clamp(limiter->threshold * 256 / distance, 1, 255);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint8_t*>(frame_row(pixels, y, pitch));
            auto* kept = reinterpret_cast<uint8_t*>(limiter->stored + size_t(y) * size_t(width));
            for (int x = 0; x < width * 4; x += 4) {
                for (int c = 0; c < 3; ++c) {
                    const int32_t stored = kept[x + c];
                    // An arithmetic shift: the step rounds towards minus infinity.
                    row[x + c] = uint8_t(stored + (((int32_t(row[x + c]) - stored) * a) >> 8));
                }
                kept[x] = row[x];
                kept[x + 1] = row[x + 1];
                kept[x + 2] = row[x + 2];
                // The fourth byte is copied from the input unmixed.
                kept[x + 3] = row[x + 3];
            }
        }
        // Measured again from the mixed pixels, since rounding makes the result differ from a
        // calculated average. The store has packed rows, hence a pitch of width * 4.
        sampled_mean(limiter->stored, width, height, width * 4, limiter->stored_mean);
        ++limiter->run;
        ++limiter->limited;
        return 1;
    }
    limiter->run = 0;
    frame_store_copy(limiter->stored, pixels, width, height, pitch);
    std::copy(mean, mean + 3, limiter->stored_mean);
    return 0;
}
