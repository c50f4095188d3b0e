/*
 * Turns the UTF-8 bytes of one emoji into a newly allocated RGBA picture of the requested height.
 * pui_render_emoji tries the flag sheet first and hands everything else, including flags the sheet
 * lacks, to the font path once a probe has shown that it works. The font path shapes the bytes
 * into glyphs, blends them side by side on a canvas at the font's own bitmap size and scales that
 * canvas. Probe result, font renderer and flag sheet are process-wide state; flags come from the
 * sheet only after pui_flag_atlas_load has succeeded.
 */
#include "launcher/text/colour_emoji.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/text/emoji_clusters.h"
#include "ui_kit/system_fonts.h"

namespace {

enum BackendMode { backend_none = 0, backend_directwrite = 1, backend_freetype = 2 };

// The probe's answer: mode stays backend_none unless the test emoji was really drawn.
struct Backend {
    bool probed = false;
    int mode = backend_none;
};

// Font state kept for the life of the process. face is set only after a colour bitmap size has
// been selected, so a non-null face means the renderer is usable and strike_height is at least 1.
struct FontRenderer {
    bool setup_tried = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* hb_font = nullptr;
    int strike_height = 0;
};

// The loaded sheet. pixels comes from stb_image and goes back through stbi_image_free;
// present[first][second] marks the cells with at least one pixel that is not fully transparent.
struct FlagSheet {
    uint8_t* pixels = nullptr;
    int width = 0;
    int cell_width = 0;
    int cell_height = 0;
    uint8_t present[26][26] = {};
};

Backend backend;
FontRenderer renderer;
FlagSheet flags;


// Lets the glyph list live on the stack; glyphs past this number are dropped.
constexpr size_t max_glyphs = 16;

// One glyph to draw. An advance below 1 means the shaping step gave none, and
// pui_render_emoji_freetype then takes it from the loaded glyph.
struct GlyphSlot {
    FT_UInt index;
    int advance;  // pixels
};

// A variable that is unset, empty or names a file FreeType cannot open falls through to the system
// font instead of failing. The caller owns the returned face.
FT_Face open_face() {
    FT_Face face = nullptr;
    const char* chosen = std::getenv(pui_emoji_font_variable);
    if (chosen && *chosen && FT_New_Face(renderer.library, chosen, 0, &face) == 0) return face;
    // Debian's colour emoji font, wherever the system's font folders hold
    // it (the same folders a fixed list of distribution paths would name).
    const std::string found = system_font_path(pui_emoji_font_file);
    if (!found.empty() && FT_New_Face(renderer.library, found.c_str(), 0, &face) == 0) return face;
    return nullptr;
}

// Done once per process; a failed set-up is not retried.
bool set_up_renderer() {
    if (renderer.setup_tried) return renderer.face != nullptr;
    // Set before the work starts, so that each early return below also counts as the one attempt.
    renderer.setup_tried = true;
    if (FT_Init_FreeType(&renderer.library) != 0) return false;
    FT_Face face = open_face();
    if (!face) return false;
    // Only bitmap colour fonts: a vector colour font would need a renderer
    // FreeType does not have here.
    if (!FT_HAS_COLOR(face) || face->num_fixed_sizes < 1) {
        FT_Done_Face(face);
        return false;
    }
    // Picks the tallest bitmap size, to keep the most detail for scale_canvas. Equal heights keep
    // the lower index: 64, 109, 109 selects index 1.
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
        if (face->available_sizes[i].height > face->available_sizes[best].height) best = i;
    if (FT_Select_Size(face, best) != 0) {
        FT_Done_Face(face);
        return false;
    }
    int height = face->available_sizes[best].height;
    // The face metrics are in 1/64 pixel, so 6976 >> 6 is 109. The last fallback guarantees a
    // positive height, which scale_canvas divides by.
    if (height < 1) height = int(face->size->metrics.height >> 6);
    if (height < 1) height = 109;
    // Stored only after every step that can return false; an earlier store would make the next
    // call take a half-built renderer for a ready one.
    renderer.face = face;
    renderer.strike_height = height;
    // Must follow FT_Select_Size, because HarfBuzz takes its scale from the face's current size.
    // The font holds its own reference to the face.
    renderer.hb_font = hb_ft_font_create_referenced(face);
    return true;
}

// Returns how many glyphs were written, 0 when the font has none for the text. With HarfBuzz the
// font's own rules can merge a joined sequence into one glyph; the fallback below maps each code
// point separately.
size_t shaped_glyphs(const char* bytes, size_t length, GlyphSlot* glyphs) {
    size_t count = 0;
    if (renderer.hb_font) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, bytes, int(length), 0, int(length));
        // Set explicitly instead of guessed from the text or locale, so that the same bytes shape
        // the same way everywhere.
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, HB_SCRIPT_COMMON);
        hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
        hb_shape(renderer.hb_font, buffer, nullptr, 0);
        unsigned int shaped = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &shaped);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &shaped);
        // After shaping, codepoint holds a glyph index, and index 0 is the font's missing glyph,
        // which is dropped so that no empty box is drawn. Advances are in 1/64 pixel: 8704 / 64
        // gives 136.
        for (unsigned int i = 0; i < shaped && count < max_glyphs; ++i)
            if (info[i].codepoint != 0) glyphs[count++] = {info[i].codepoint, positions[i].x_advance / 64};
        hb_buffer_destroy(buffer);
        return count;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t at = 0; at < length && count < max_glyphs;) {
        uint32_t c = 0;
        at += size_t(pui_utf8_decode(text + at, length - at, &c));
        // Without shaping these code points cannot alter the glyph before them and would at best
        // draw as separate marks, so they are left out.
        const bool joiner_or_mark = c == 0x200D || c == 0xFE0F || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) ||
                                    (c >= 0xE0020 && c <= 0xE007F);
        if (joiner_or_mark) continue;
        const FT_UInt index = FT_Get_Char_Index(renderer.face, c);
        // Advance 0 leaves the width to the caller.
        if (index != 0) glyphs[count++] = {index, 0};
    }
    return count;
}

// Premultiplied "over" of one BGRA glyph bitmap onto the RGBA canvas.
void blit_glyph(const FT_GlyphSlot slot, uint8_t* canvas, int width, int height, int pen) {
    const FT_Bitmap& bitmap = slot->bitmap;
    // Places the glyph by its distance from the ascender line: ascender 101 and bitmap_top 95
    // start at row 6. A glyph reaching above the ascender starts at row 0; what passes the
    // canvas's other edges is cut.
    const int ascender = int(renderer.face->size->metrics.ascender >> 6);
    const int top = std::max(0, ascender - slot->bitmap_top);
    const int left = pen + slot->bitmap_left;
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        const int y = top + int(row);
        if (y >= height) break;
        // Rows are pitch bytes apart, which need not equal width * 4.
        const uint8_t* source = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        for (unsigned int column = 0; column < bitmap.width; ++column) {
            const int x = left + int(column);
            if (x < 0 || x >= width) continue;
            const uint8_t* bgra = source + column * 4;
            uint8_t* target = canvas + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // FreeType's BGRA pixels are already premultiplied, so the glyph is added as it is and
            // only the canvas is weakened. Under a glyph alpha of 128, a canvas value of 200 keeps
            // 200 * 127 / 255 = 99.
            const int keep = 255 - bgra[3];
            const uint8_t rgba[4] = {bgra[2], bgra[1], bgra[0], bgra[3]};
            for (int c = 0; c < 4; ++c) target[c] = uint8_t(target[c] * keep / 255 + rgba[c]);
        }
    }
}

// Box-filters the premultiplied canvas down to the requested height and
// turns it into straight alpha.
uint8_t* scale_canvas(const uint8_t* canvas, int width, int height, int out_height, int* out_width) {
    // The width follows the height's scale, rounded: a 136 x 128 canvas at out_height 32 has s =
    // 0.25 and w = 34. The lower bound of 1 keeps a very narrow canvas visible.
    const double s = double(out_height) / double(height);
    const int w = std::max(1, int(s * width + 0.5));
    auto* pixels = static_cast<uint8_t*>(std::calloc(size_t(w) * size_t(out_height), 4));
    if (!pixels) return nullptr;
    for (int y = 0; y < out_height; ++y) {
        const int y0 = int(y / s);
        // Source rows averaged into output row y: with s = 0.25, row 1 covers rows 4 to 7. When
        // enlarging, the range could come out empty, so it is widened to one row and source pixels
        // repeat.
        const int y1 = std::min(height, std::max(int((y + 1) / s), y0 + 1));
        for (int x = 0; x < w; ++x) {
            const int x0 = int(x / s);
            const int x1 = std::min(width, std::max(int((x + 1) / s), x0 + 1));
            uint64_t sums[4] = {0, 0, 0, 0};
            uint64_t n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx, ++n)
                    for (int c = 0; c < 4; ++c) sums[c] += canvas[(size_t(sy) * size_t(width) + size_t(sx)) * 4 + size_t(c)];
            // A box with no source pixels stays transparent, and the divisions below never see n =
            // 0.
            if (n == 0) continue;
            uint8_t* out = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            const uint64_t alpha = sums[3] / n;
            out[3] = uint8_t(alpha);
            // Here the average alpha has truncated to 0 and cannot be a divisor, so the colour
            // stays 0.
            if (sums[3] < n) continue;
            // Undoes the premultiplication: an average of 64 at alpha 128 becomes 64 * 255 / 128 =
            // 127. The clamp catches colour sums larger than the alpha allows.
            for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::min<uint64_t>(255, (sums[c] / n) * 255 / alpha));
        }
    }
    *out_width = w;
    return pixels;
}

// Overwrites without freeing, so a picture still held in out must be released by its owner
// beforehand.
void clear_bitmap(PuiEmojiBitmap* out) { *out = PuiEmojiBitmap{0, 0, nullptr}; }

// Accepts both cases; -1 tells the flag functions to refuse the pair.
int letter_index(char letter) {
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    return -1;
}

}  // namespace

// Uses std::free, so it suits only pixels from malloc or calloc. The emptied record can be passed
// again without harm.
void pui_free_emoji_bitmap(PuiEmojiBitmap* bitmap) {
    if (!bitmap) return;
    std::free(bitmap->pixels);
    bitmap->pixels = nullptr;
    bitmap->width = 0;
    bitmap->height = 0;
}

// Works in two passes: the first adds up the advances to size the canvas, the second draws. The
// renderer is set up on demand, so no earlier call is needed. On success the caller owns
// out->pixels.
int pui_render_emoji_freetype(const char* bytes, size_t length, int pixel_height, PuiEmojiBitmap* out) {
    if (!bytes || length == 0 || pixel_height <= 0 || !out) return 0;
    clear_bitmap(out);
    if (!set_up_renderer()) return 0;
    GlyphSlot glyphs[max_glyphs];
    const size_t count = shaped_glyphs(bytes, length, glyphs);
    if (count == 0) return 0;

    int width = 0;
    for (size_t i = 0; i < count; ++i) {
        // A glyph that fails to load here fails the whole picture, while there is still nothing to
        // free.
        if (FT_Load_Glyph(renderer.face, glyphs[i].index, FT_LOAD_COLOR) != 0) return 0;
        // Falls back from the shaped advance to the glyph's own, in 1/64 pixel, and then to the
        // bitmap's width.
        if (glyphs[i].advance < 1) glyphs[i].advance = int(renderer.face->glyph->advance.x >> 6);
        if (glyphs[i].advance < 1) glyphs[i].advance = int(renderer.face->glyph->bitmap.width);
        width += glyphs[i].advance;
    }
    const int height = renderer.strike_height;
    if (width <= 0 || height <= 0) return 0;
    auto* canvas = static_cast<uint8_t*>(std::calloc(size_t(width) * size_t(height), 4));
    if (!canvas) return 0;
    int pen = 0;
    for (size_t i = 0; i < count; ++i) {
        // The face has a single glyph slot that each load overwrites, so the glyphs of the first
        // pass have to be loaded again.
        if (FT_Load_Glyph(renderer.face, glyphs[i].index, FT_LOAD_COLOR) != 0) continue;
        FT_GlyphSlot slot = renderer.face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        // blit_glyph reads four bytes per pixel, which a grey or one-bit bitmap does not have.
        if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) continue;
        blit_glyph(slot, canvas, width, height, pen);
        pen += glyphs[i].advance;
    }
    int out_width = 0;
    uint8_t* pixels = scale_canvas(canvas, width, height, pixel_height, &out_width);
    std::free(canvas);
    if (!pixels) return 0;
    *out = PuiEmojiBitmap{out_width, pixel_height, pixels};
    return 1;
}

const char* pui_emoji_backend_name() {
    // Called for its side effect: until the probe has run, mode is backend_none whatever the font
    // can do.
    pui_emoji_available();
    switch (backend.mode) {
    case backend_freetype: return "freetype+harfbuzz";
    case backend_directwrite: return "directwrite";
    default: return "none";
    }
}

// Draws a real emoji through the whole font path, so a font that opens but yields no picture
// counts as unavailable. The answer is kept, and later calls only read it.
int pui_emoji_available() {
    if (!backend.probed) {
        backend.probed = true;
        PuiEmojiBitmap probe{};
        const char grinning_face[] = "\xF0\x9F\x98\x80";
        // Must not go through pui_render_emoji, which calls this function itself.
        const bool works = pui_render_emoji_freetype(grinning_face, 4, 16, &probe) != 0;
        pui_free_emoji_bitmap(&probe);
        backend.mode = works ? backend_freetype : backend_none;
    }
    return backend.mode != backend_none ? 1 : 0;
}

int pui_render_emoji(const char* bytes, size_t length, int pixel_height, PuiEmojiBitmap* out) {
    if (!bytes || length == 0 || pixel_height <= 0 || !out) return 0;
    clear_bitmap(out);
    char first = 0, second = 0;
    // Checked before the probe, so flags in the sheet are drawn even when there is no usable
    // colour font.
    if (pui_flag_pair_letters(bytes, length, &first, &second) && pui_flag_atlas_has(first, second))
        return pui_render_flag(first, second, pixel_height, out);
    if (!pui_emoji_available() || backend.mode != backend_freetype) return 0;
    return pui_render_emoji_freetype(bytes, length, pixel_height, out);
}

// Returns 0 with any earlier sheet still in place: the old pixels are freed only after the new
// file has passed the size check.
int pui_flag_atlas_load(const char* path) {
    if (!path) return 0;
    int width = 0, height = 0, channels = 0;
    // The final 4 forces RGBA whatever the file stores, which the * 4 offsets rely on.
    uint8_t* pixels = stbi_load(path, &width, &height, &channels, 4);
    if (!pixels) return 0;
    // Both sides must divide evenly into 26 cells: 1664 x 1248 gives cells of 64 x 48.
    if (width < 26 || height < 26 || width % 26 != 0 || height % 26 != 0) {
        stbi_image_free(pixels);
        return 0;
    }
    stbi_image_free(flags.pixels);
    // Clears present too, or flags of the old sheet would still be reported.
    flags = FlagSheet{};
    flags.pixels = pixels;
    flags.width = width;
    flags.cell_width = width / 26;
    flags.cell_height = height / 26;
    // Stops at a cell's first visible pixel: break leaves the pixel row and the present test in
    // the y loop ends the cell. After this scan pui_flag_atlas_has is a plain lookup.
    for (int row = 0; row < 26; ++row)
        for (int column = 0; column < 26; ++column)
            for (int y = 0; y < flags.cell_height && !flags.present[row][column]; ++y)
                for (int x = 0; x < flags.cell_width; ++x) {
                    const size_t at = (size_t(row * flags.cell_height + y) * size_t(width) +
                                       size_t(column * flags.cell_width + x)) * 4;
                    if (pixels[at + 3] != 0) {
                        flags.present[row][column] = 1;
                        break;
                    }
                }
    return 1;
}

int pui_flag_atlas_loaded() { return flags.pixels ? 1 : 0; }

int pui_flag_atlas_has(char first, char second) {
    const int row = letter_index(first), column = letter_index(second);
    if (!flags.pixels || row < 0 || column < 0) return 0;
    return flags.present[row][column];
}

int pui_flag_pair_letters(const char* bytes, size_t length, char* out_first, char* out_second) {
    if (!bytes || length != 8) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // The 26 regional indicators are encoded as F0 9F 87 A6 to F0 9F 87 BF, so only the fourth
    // byte carries the letter: AB - A6 = 5 gives F.
    for (int i = 0; i < 2; ++i)
        if (b[i * 4] != 0xF0 || b[i * 4 + 1] != 0x9F || b[i * 4 + 2] != 0x87 || b[i * 4 + 3] < 0xA6 ||
            b[i * 4 + 3] > 0xBF)
            return 0;
    if (out_first) *out_first = char('A' + (b[3] - 0xA6));
    if (out_second) *out_second = char('A' + (b[7] - 0xA6));
    return 1;
}

// Scales one cell by averaging boxes of pixels. The sheet has straight alpha, unlike the canvas in
// scale_canvas, so each colour is weighted by its alpha; otherwise the hidden colour of
// transparent pixels would tint the edges.
int pui_render_flag(char first, char second, int pixel_height, PuiEmojiBitmap* out) {
    if (!out) return 0;
    clear_bitmap(out);
    const int row = letter_index(first), column = letter_index(second);
    if (row < 0 || column < 0 || !pui_flag_atlas_has(first, second) || pixel_height <= 0) return 0;
    // Keeps the cell's proportions: 64 x 48 at a height of 24 gives a width of 32.
    const int w = int(float(flags.cell_width) * float(pixel_height) / float(flags.cell_height) + 0.5f);
    if (w <= 0) return 0;
    auto* pixels = static_cast<uint8_t*>(std::calloc(size_t(w) * size_t(pixel_height), 4));
    if (!pixels) return 0;
    const float ry = float(flags.cell_height) / float(pixel_height);
    const float rx = float(flags.cell_width) / float(w);
    const int cell_x = column * flags.cell_width, cell_y = row * flags.cell_height;
    for (int y = 0; y < pixel_height; ++y) {
        // Offsets count within the cell and are capped at its size, so a neighbouring flag never
        // bleeds in. With ry = 2, output row 3 averages cell rows 6 and 7.
        const int y0 = int(float(y) * ry);
        const int y1 = std::min(flags.cell_height, std::max(int(float(y + 1) * ry), y0 + 1));
        for (int x = 0; x < w; ++x) {
            const int x0 = int(float(x) * rx);
            const int x1 = std::min(flags.cell_width, std::max(int(float(x + 1) * rx), x0 + 1));
            float sums[3] = {0, 0, 0}, alpha = 0;
            int n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx, ++n) {
                    const uint8_t* p =
                        flags.pixels + (size_t(cell_y + sy) * size_t(flags.width) + size_t(cell_x + sx)) * 4;
                    const float a = float(p[3]) / 255.0f;
                    for (int c = 0; c < 3; ++c) sums[c] += float(p[c]) * a;
                    alpha += a;
                }
            // A fully transparent box keeps its zeros, as there is no alpha to divide by.
            if (n == 0 || alpha == 0) continue;
            uint8_t* target = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // Colour is divided by the alpha sum, coverage by the pixel count: one opaque red
            // pixel beside one clear pixel gives red 255 with alpha 128.
            for (int c = 0; c < 3; ++c) target[c] = uint8_t(int(sums[c] / alpha + 0.5f));
            target[3] = uint8_t(int(alpha / float(n) * 255.0f + 0.5f));
        }
    }
    *out = PuiEmojiBitmap{w, pixel_height, pixels};
    return 1;
}
