// The masks are found again only when OAM or the sprite height differs
// from what they were found for. OAM is compared by content rather than
// tracked through its writers: registers, DMA, the corruption of a
// mid-line switch-off, state loads and outside tools all write it, and a
// missed writer would make the evaluation silently wrong.
#include "video_audio/ppu_sprite_ranges.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "video_audio/ppu_internal.h"

namespace {

struct SpriteRanges {
    uint8_t oam[sizeof PpuState::oam];  // the OAM the masks were found for
    unsigned height;                    // 0 until first found
    uint64_t line[ppu_screen_height];
};
SpriteRanges ranges;

}  // namespace

const uint64_t* ppu_sprite_line_masks() {
    const unsigned height = ppu.sprite16 ? 16u : 8u;
    if (ranges.height == height && std::memcmp(ranges.oam, ppu.oam, sizeof ranges.oam) == 0) return ranges.line;
    std::memcpy(ranges.oam, ppu.oam, sizeof ranges.oam);
    ranges.height = height;
    std::fill(std::begin(ranges.line), std::end(ranges.line), 0);
    for (unsigned entry = 0; entry < 64; ++entry) {
        const unsigned y = ranges.oam[4 * entry];
        const unsigned end = std::min(y + height, unsigned(ppu_screen_height));
        for (unsigned line = y; line < end; ++line) ranges.line[line] |= uint64_t(1) << entry;
    }
    return ranges.line;
}
