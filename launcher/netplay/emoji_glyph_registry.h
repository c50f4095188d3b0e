// Emoji in names and chat lines, as the launcher's text font can draw them:
// every emoji cluster of a display text becomes one code point of the
// Supplementary Private Use Area-A (U+F0000 onward), registered here with its
// rendered colour bitmap, and the font builder adds each registered bitmap to
// the font atlas under its code point. Texts that leave the launcher (chat
// sent to the netplay service, input fields) are restored to the emoji they
// stand for first. No ImGui here: the font builder shares this registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr uint32_t emoji_first_code_point = 0xF0000;
inline constexpr size_t emoji_max_glyphs = 1024;           // U+F0000 .. U+F03FF
inline constexpr uint64_t emoji_max_pixel_bytes = 8388607; // 8 MiB - 1 of colour glyphs

struct EmojiGlyph {
    std::string cluster;         // the UTF-8 bytes of the emoji cluster
    uint32_t code_point = 0;     // emoji_first_code_point + index in the registry
    int32_t width = 0;           // rendered bitmap size in pixels, 0 when not rendered
    int32_t height = 0;
    std::vector<uint8_t> pixels; // width x height x 4 bytes, as the renderer gave them
    bool has_glyph = false;
    int32_t atlas_rect = -1;     // the font atlas rectangle, -1 until the font builder adds it
};

struct EmojiGlyphRegistry {
    std::vector<EmojiGlyph> glyphs;                 // index i holds U+F0000 + i
    std::unordered_map<std::string, size_t> by_cluster;
    int pixel_size = 0;                             // 0 until the font builder sets it
    uint64_t pixel_bytes = 0;
    bool atlas_dirty = false;                       // a glyph was rendered since the last atlas build
};

// One rendered cluster, 4 bytes a pixel (R, G, B, A in memory order).
struct EmojiBitmap {
    int32_t width;
    int32_t height;
    uint8_t* pixels;
};

// The colour-emoji services of the launcher shell (cluster finder, renderer,
// flag atlas). A slot left null means that service is missing: without a
// cluster finder texts pass unchanged, without a renderer clusters stay text.
struct EmojiRenderer {
    // The next emoji cluster at or after start: its start and byte length.
    bool (*find_next)(const char* text, size_t length, size_t start, size_t* cluster_start,
                      size_t* cluster_length);
    // Non-zero when the cluster was rendered into out at the pixel height.
    int (*render)(const char* bytes, size_t length, int pixel_height, EmojiBitmap* out);
    void (*free_bitmap)(EmojiBitmap* bitmap);
    bool (*available)();               // the colour-emoji renderer works
    const char* (*backend_name)();     // "freetype+harfbuzz", "none", ...
    bool (*flag_atlas_has)(char first, char second);
};

// The process-wide registry, used from the launcher's UI thread only.
EmojiGlyphRegistry& emoji_glyph_registry();
// The renderer the shell installs at start; null clears it. Kept by pointer.
void emoji_set_renderer(const EmojiRenderer* renderer);
const EmojiRenderer& emoji_renderer();
// Forgets every glyph and the pixel size (tests, and a shell that restarts).
void emoji_registry_clear();

// The display form of a NUL-terminated UTF-8 text: each emoji cluster that has
// (or now gets) a colour glyph becomes its private-use code point. out_size
// counts the terminating NUL and must be at least 1. A code point is written
// whole or not at all; plain bytes are cut at the end of the buffer.
void filter_display_text(const char* text, char* out, size_t out_size);

inline constexpr size_t restored_text_capacity = 1024;
// The text a display form stands for: registered private-use code points turn
// back into their clusters. out holds restored_text_capacity bytes.
void restore_display_text(const char* text, char* out);

// The two regional indicator symbols of a two-letter country code (either
// case) as 8 bytes of UTF-8 and a NUL in out. False, with out empty, when the
// code is null, shorter than two characters or not two letters A to Z.
bool country_flag_text(const char* code, char out[9]);
