// One emoji cluster as a small RGBA picture for the font atlas: country
// flags come from the launcher's flag sheet, everything else from the
// desktop's colour emoji font through FreeType and HarfBuzz. The font
// renderer is probed once per process; without a usable colour font it
// stays off and callers show their text fallbacks.
#pragma once

#include <cstddef>
#include <cstdint>

struct PuiEmojiBitmap {
    int32_t width;
    int32_t height;
    uint8_t* pixels;  // width x height x 4 (R, G, B, A, straight alpha), rows top first; malloc'd
};

void pui_free_emoji_bitmap(PuiEmojiBitmap* bitmap);

// 1 with out filled; 0 on failure. Null bytes, length 0, height <= 0 or a
// null out give 0 and touch nothing; otherwise out is cleared first.
int pui_render_emoji(const char* bytes, size_t length, int pixel_height, PuiEmojiBitmap* out);
// "freetype+harfbuzz" or "none"; probes the renderer first when needed.
const char* pui_emoji_backend_name();
int pui_emoji_available();
// The colour font renderer itself (no flag sheet, no probe).
int pui_render_emoji_freetype(const char* bytes, size_t length, int pixel_height, PuiEmojiBitmap* out);

// The flag sheet: 26 x 26 cells, row = first letter, column = second.
int pui_flag_atlas_load(const char* path);
int pui_flag_atlas_loaded();
int pui_flag_atlas_has(char first, char second);
// 1 when the text is exactly two regional-indicator symbols; the letters
// (A..Z) go to the outs that are not null.
int pui_flag_pair_letters(const char* bytes, size_t length, char* out_first, char* out_second);
int pui_render_flag(char first, char second, int pixel_height, PuiEmojiBitmap* out);

// The colour emoji font: the file this variable names, else Debian's
// fonts-noto-color-emoji file found in the system's font folders.
inline constexpr const char* pui_emoji_font_variable = "PLINTH_UI_EMOJI_FONT";
inline constexpr const char* pui_emoji_font_file = "NotoColorEmoji.ttf";
