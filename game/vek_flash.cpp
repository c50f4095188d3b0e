/*
 * Follows each sprite from frame to frame to notice when it turns to palette 3, and remembers the
 * palette it had before. vek_flash_step matches the current OAM with the sprites kept from the
 * previous call, derives an age and a remembered palette for each slot of vek_flash, then lends
 * that state to touching sprites. Ages count calls, so it has to run once per frame and in order.
 */
#include "game/vek_flash.h"

#include <cstdlib>

#include "game/vek_capture.h"

namespace {

constexpr int flash_palette = 3;
constexpr uint8_t none = 255;

struct FlashRecord {
    uint8_t y, tile, attribute, x;
    uint8_t remembered;
    uint8_t frames;  // frames in the flash palette
    uint8_t age;
};

struct {
    FlashRecord sprites[64];
    int count;
} previous;

bool visible(const uint8_t* s) { return s[0] <= 238; }

}  // namespace

void vek_flash_reset() {
    previous = {};
    for (int k = 0; k < 64; ++k) vek_flash.age[k] = vek_flash.active[k] = none;
}

int vek_flash_step(const uint8_t* oam, bool sprite16, int dx, int dy) {
    FlashState& f = vek_flash;
    FlashRecord current[64];
    int current_count = 0;
    uint8_t frames[64] = {};
    for (int k = 0; k < 64; ++k) {
        const uint8_t* s = oam + 4 * k;
        const int palette = s[2] & 3;
        f.age[k] = none;
        f.active[k] = none;
        f.remembered[k] = uint8_t(palette);
        if (!visible(s)) continue;
        const FlashRecord* match = nullptr;
        int best = 1 << 30;
        for (int p = 0; p < previous.count; ++p) {
            const FlashRecord& q = previous.sprites[p];
            const int ddx = s[3] + dx - q.x, ddy = s[0] + dy - q.y;
            // Attributes may differ below bit 6, so a palette change still matches but a changed
            // flip does not. Adding dx and dy takes the scroll out of the distance.
            if (q.tile != s[1] || (q.attribute ^ s[2]) >= 64 || std::abs(ddx) > 8 || std::abs(ddy) > 8) continue;
            if (std::abs(ddx) + std::abs(ddy) < best) best = std::abs(ddx) + std::abs(ddy), match = &q;
        }
        if (match && palette == flash_palette) {
            const int match_palette = match->attribute & 3;
            if (match_palette != flash_palette) {  // just turned to the flash palette
                frames[k] = 1;
                f.remembered[k] = uint8_t(match_palette);
                f.active[k] = f.remembered[k];
                f.age[k] = 0;
            } else if (match->remembered != flash_palette && match->frames >= 1 && match->frames <= 2) {
                // A flash is followed for three frames: a switch from palette 1 gives frames 1,
                // then 2 and 3. On the fourth frame no branch applies, and palette 3 becomes the
                // remembered palette.
                frames[k] = uint8_t(match->frames + 1);
                f.remembered[k] = match->remembered;
                f.active[k] = f.remembered[k];
                f.age[k] = 0;
            }
        } else if (match && match->age <= 7 && (palette == match->remembered || palette == (match->attribute & 3))) {
            // Ages 1 to 8 count the frames since the flash ended; after 8 the slot falls back to
            // none.
            f.age[k] = uint8_t(match->age + 1);
            f.remembered[k] = match->remembered;
        }
        // Stored before the sharing below, so borrowed state never enters the next frame's
        // matching.
        current[current_count++] = {s[0], s[1], s[2], s[3], f.remembered[k], frames[k], f.age[k]};
    }

    // Neighbouring sprites of one player share its state.
    const int s16 = sprite16 ? 16 : 8;
    // A slot that borrowed state can lend it on, so repeated passes carry it along a chain of
    // sprites.
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        for (int l = 0; l < 64; ++l) {
            const uint8_t* a = oam + 4 * l;
            if (!visible(a) || f.age[l] <= 8) continue;
            for (int m = 0; m < 64; ++m) {
                const uint8_t* b = oam + 4 * m;
                if (m == l || !visible(b) || f.age[m] > 8) continue;
                if (std::abs(a[3] - b[3]) > 9 || b[0] + s16 + 1 < a[0] || a[0] + s16 + 1 < b[0]) continue;
                if ((a[2] & 3) == flash_palette) {
                    if (f.active[m] == none) continue;
                    f.age[l] = f.age[m];
                    f.remembered[l] = f.remembered[m];
                    f.active[l] = f.active[m];
                } else {
                    // A sprite outside the flash palette borrows only the age, and only if it
                    // wears the palette its neighbour had before flashing.
                    if ((a[2] & 3) != f.remembered[m]) continue;
                    f.age[l] = f.age[m];
                }
                changed = true;
                break;
            }
        }
        if (!changed) break;
    }
    int flashing = 0;
    for (int k = 0; k < 64; ++k) flashing += f.age[k] < 9;
    for (int n = 0; n < current_count; ++n) previous.sprites[n] = current[n];
    previous.count = current_count;
    return flashing;
}
