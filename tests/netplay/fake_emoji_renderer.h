// A colour-emoji renderer for the tests: clusters are 4-byte sequences of
// plane 1 (F0 9F ..), joined by U+200D, regional indicators in pairs; the
// "bitmap" is a square of the pixel height. Clusters listed as unrenderable
// fail like a font without that glyph.
#pragma once

#include "launcher/netplay/emoji_glyph_registry.h"

#include <string>
#include <vector>

struct FakeEmojiRenderer {
    EmojiRenderer table{};
    std::vector<std::string> unrenderable;
    int render_calls = 0;
    bool colour_font = true;
    std::string backend = "freetype+harfbuzz";
    std::vector<std::string> atlas_flags;  // pairs such as "US"
};

// Installs the fake (null: no renderer at all) and empties the registry.
void fake_emoji_install(FakeEmojiRenderer* fake, int pixel_size);
