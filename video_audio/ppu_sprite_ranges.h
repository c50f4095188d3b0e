// Which OAM entries the sprite evaluation finds in range on each visible
// line, worked out from the Y bytes in one pass, so the tile engine's
// evaluation can step over the entries it would only test and pass by.
// Nothing outside video_audio/ppu*.cpp includes this.
#pragma once

#include <cstdint>

// One mask per visible line: bit e is set when entry e's Y byte y puts the
// line L within the sprite (y <= L < y + height). The table answers for
// OAM and the sprite height as they stand at the call; neither can change
// during one catch-up, so a run of tiles asks once.
const uint64_t* ppu_sprite_line_masks();
