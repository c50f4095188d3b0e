/*
 * Draws pattern tiles and sprites into a 32-bit picture of the caller's size. Both routines read
 * the two bit planes of a pattern row through ppu_chr_peek, join them into a 2-bit value, skip
 * value 0 and look the colour up in palette RAM. Sprites also need the per-line records of the
 * frame, which hold the settings in force on each line. Neither routine keeps state between calls,
 * so the order of calls decides what lies on top.
 */
#include "runtime/present.h"

#include "video_audio/palette.h"
#include "video_audio/ppu.h"
#include "video_audio/ppu_lines.h"

namespace {

constexpr uint8_t line_show_spr8 = 0x04;  // line record mask bits
constexpr uint8_t line_show_spr = 0x10;
constexpr int sprite_palette_base = 16;
constexpr uint8_t sprite_behind_background = 0x20;  // OAM attribute bits
constexpr uint8_t sprite_flip_x = 0x40;
constexpr uint8_t sprite_flip_y = 0x80;

// Palette RAM entry as an opaque colour, with the emphasis of the frame's
// last line (the picture as a whole is shown with it).
uint32_t palette_colour(int entry) {
    // The top three mask bits select one of eight blocks of 64 colours: emphasis 2 with colour
    // 0x16 reads index 0x80 | 0x16 = 0x96.
    const unsigned emphasis = ppu_lines[ppu_screen_height - 1].mask >> 5;
    return palette_rgb_table.rgb[emphasis << 6 | (ppu.palette[entry & 31] & 0x3F)];
}

// 2-bit pixel value of column 0-7 (left first) of a pattern row.
int pattern_pixel(uint8_t low, uint8_t high, int column) {
    // The leftmost pixel sits in bit 7. With low 0x80 and high 0x80, column 0 gives 1 | 2 = 3 and
    // the other columns give 0.
    const int bit = 7 - column;
    return (low >> bit & 1) | (high >> bit & 1) << 1;
}

}  // namespace

void present_draw_tile(uint32_t* destination, int width, int height, int x, int y, uint16_t chr_address,
                       int palette, int flags, const uint8_t* mask_source, uint8_t* mask_destination) {
    if (!destination || width <= 0 || height <= 0) return;
    const bool masked = (flags & present_tile_masked) && mask_source;
    for (int row = 0; row < 8; ++row) {
        // Computed in 64 bits so that coordinates near the int limits are clipped instead of
        // overflowing.
        const int64_t py = int64_t(y) + row;
        if (py < 0 || py >= height) continue;
        const int source_row = flags & present_tile_flip_y ? 7 - row : row;
        const uint16_t address = uint16_t((chr_address + source_row) & 0x1FFF);
        const uint8_t low = ppu_chr_peek(address);
        // The second bit plane lies 8 bytes after the first; the mask wraps both addresses within
        // the 8 KiB pattern space.
        const uint8_t high = ppu_chr_peek(uint16_t((address + 8) & 0x1FFF));
        for (int column = 0; column < 8; ++column) {
            const int64_t px = int64_t(x) + column;
            if (px < 0 || px >= width) continue;
            const int value = pattern_pixel(low, high, flags & present_tile_flip_x ? 7 - column : column);
            if (value == 0) continue;
            const int64_t spot = py * width + px;
            // Passing one buffer as both masks makes earlier tiles win, since each drawn pixel
            // then blocks the later ones.
            if (masked && mask_source[spot]) continue;
            // Palette 5 with value 2 reads entry 22, which belongs to the second sprite palette.
            destination[spot] = palette_colour((palette & 7) * 4 + value);
            if (mask_destination) mask_destination[spot] = 1;
        }
    }
}

void present_draw_sprites(uint32_t* destination, int width, int height, int x_offset,
                          const uint8_t* background_mask, PresentSpriteFilter filter, void* user) {
    if (!destination || width <= 0 || height <= 0) return;
    // Goes from the last entry to the first, so where two drawn pixels meet the lower entry is
    // painted later and stays.
    for (int entry = 63; entry >= 0; --entry) {
        const uint8_t* oam = ppu.oam + entry * 4;
        const int oam_y = oam[0], tile = oam[1], attributes = oam[2], oam_x = oam[3];
        if (oam_y > 238) continue;
        // Sprites appear one line below their OAM Y, with the settings the
        // PPU latched for that line.
        const int line = oam_y + 1;
        // The record of the sprite's first line decides visibility, size and pattern table for all
        // its rows; only the left-edge setting is read again for each row.
        const PpuLineRecord& record = ppu_lines[line];
        if (!(record.mask & line_show_spr)) continue;
        int screen_x = x_offset + oam_x;
        bool moved = false;
        if (filter) {
            const int unmoved = screen_x;
            if (!filter(entry, oam_x, line, &screen_x, user)) continue;
            // A sprite the filter moved is no longer subject to the hidden left edge, even if its
            // OAM X is below 8.
            moved = screen_x != unmoved;
        }
        const bool tall = record.tables & ppu_line_sprite16_bit;
        const int sprite_height = tall ? 16 : 8;
        const bool behind = (attributes & sprite_behind_background) && background_mask;
        for (int row = 0; row < sprite_height; ++row) {
            const int py = line + row;
            if (py >= height || py >= ppu_screen_height) break;
            const int pattern_row = attributes & sprite_flip_y ? sprite_height - 1 - row : row;
            uint16_t address;
            if (tall) {  // 8x16: the table from tile bit 0, the lower tile holds rows 8-15
                // Tile 0x35 at pattern row 10 uses table 0x1000, tile 0x34 + 1 and row 2, which
                // makes address 0x1352.
                address = uint16_t((tile & 1) << 12 | ((tile & 0xFE) + (pattern_row >> 3)) << 4 | (pattern_row & 7));
            } else {
                const int table = record.tables & ppu_line_sprite_table_bit ? 0x1000 : 0;
                address = uint16_t(table | tile << 4 | pattern_row);
            }
            const uint8_t low = ppu_chr_peek(address);
            const uint8_t high = ppu_chr_peek(uint16_t(address + 8));
            const bool left_hidden = !(ppu_lines[py].mask & line_show_spr8) && !moved;
            for (int column = 0; column < 8; ++column) {
                const int64_t px = int64_t(screen_x) + column;
                if (px < 0 || px >= width) continue;
                const int value = pattern_pixel(low, high, attributes & sprite_flip_x ? 7 - column : column);
                if (value == 0) continue;
                // Tests the console's own column, not the destination's, so the hidden strip stays
                // at the native picture's left edge whatever x_offset is.
                if (left_hidden && oam_x + column < 8) continue;
                const int64_t spot = int64_t(py) * width + px;
                if (behind && background_mask[spot]) continue;
                destination[spot] = palette_colour(sprite_palette_base + (attributes & 3) * 4 + value);
            }
        }
    }
}
