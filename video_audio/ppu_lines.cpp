/*
 * Turns the records and CHR maps kept for each line, along with the PPU's current OAM, name-table
 * and palette memory, into plain values such as pixel scrolls, table addresses and colours. Line
 * queries pass through clamp_line first, so array indexes stay in range. Pattern reads use the
 * line's own map when it is valid and the cartridge's present banking otherwise; both routes end
 * in chr_byte_at, which checks the bounds.
 */
#include "video_audio/ppu_lines.h"

#include <cstring>

#include "records/board_ports.h"
#include "video_audio/palette.h"
#include "video_audio/ppu_internal.h"

namespace {

// The sign is tested before the conversion to unsigned, which would turn a negative line into a
// huge index: -5 gives 0, 300 gives 239.
inline unsigned clamp_line(int line) {
    if (line < 0) return 0;
    return line >= ppu_screen_height ? unsigned(ppu_screen_height - 1) : unsigned(line);
}

inline uint16_t line_v(int line) { return ppu_line_record_v(ppu_lines[clamp_line(line)]); }

// A CHR offset through a map: wrapped by the CHR size when the cartridge
// asks for it (CHR-RAM), otherwise offsets past the data read 0.
uint8_t chr_byte_at(uint32_t offset) {
    if (!cart.chr) return 0;
    if (cart.chr_is_ram && cart.chr_size) offset %= cart.chr_size;
    if (offset >= cart.chr_size || offset >= ppu_chr_buffer_size()) return 0;
    return cart.chr[offset];
}

// Address bits 10-12 pick one of eight 1 KB slots and the low ten bits are ORed in, so recorded
// offsets must be multiples of 0x400. $1403 reads slot 5, byte 3.
uint8_t line_map_peek(unsigned line, uint16_t address) {
    if (!ppu_line_chr_maps.valid[line] || !cart.chr) return ppu_chr_peek(address);
    return chr_byte_at(ppu_line_chr_maps.offsets[line][(address >> 10) & 7] | (address & 0x3FFu));
}

// Emphasis bits of the last visible line's record.
inline unsigned last_line_emphasis() { return ppu_lines[ppu_screen_height - 1].mask >> 5; }

}  // namespace

unsigned ppu_line_scroll_x(int line) {
    const PpuLineRecord& record = ppu_lines[clamp_line(line)];
    const uint16_t v = ppu_line_record_v(record);
    // The record is taken at dot 1, after the first two tiles were fetched.
    const unsigned coarse = ((v >> 10) & 1) << 5 | (v & 0x1F);
    // Taking off two tiles can wrap: coarse 0 gives 496, while coarse 2 with fine X 3 gives 3.
    return ((coarse * 8 - 16) & 0x1FF) | (record.fine_x & 7);
}

unsigned ppu_line_scroll_y(int line) {
    const uint16_t v = line_v(line);
    // For v = $5860, coarse Y 3, fine Y 5 and the lower table give 24 + 5 + 240 = 269.
    return ((v >> 5) & 31) * 8 + ((v >> 12) & 7) + ((v & 0x0800) ? 240 : 0);
}

uint16_t ppu_line_bg_table(int line) {
    return (ppu_lines[clamp_line(line)].tables & ppu_line_bg_table_bit) ? 0x1000 : 0x0000;
}
uint16_t ppu_line_sprite_table(int line) {
    return (ppu_lines[clamp_line(line)].tables & ppu_line_sprite_table_bit) ? 0x1000 : 0x0000;
}
int ppu_line_sprite16(int line) { return (ppu_lines[clamp_line(line)].tables & ppu_line_sprite16_bit) ? 1 : 0; }
uint8_t ppu_line_mask(int line) { return ppu_lines[clamp_line(line)].mask; }
const uint8_t* ppu_oam() { return ppu.oam; }

uint8_t ppu_chr_peek(uint16_t address) {
    if (!cart.chr) return 0;
    const uint32_t offset = cart.board == board_mmc5 ? board_mmc5_chr_offset(uint16_t(address & 0x1FFF))
                                            : (cart.chr_map[(address >> 10) & 7] | (address & 0x3FFu));
    return chr_byte_at(offset);
}

uint8_t ppu_line_chr_peek(int line, uint16_t address) { return line_map_peek(clamp_line(line), address); }

uint8_t ppu_sprite_chr_peek(int line, uint16_t address) {
    const unsigned current = clamp_line(line);
    return line_map_peek(current == 0 ? 0 : current - 1, address);
}

int ppu_lines_same_chr(int line_a, int line_b) {
    const unsigned a = clamp_line(line_a), b = clamp_line(line_b);
    // Without a valid map there is nothing to compare, so the lines count as equal.
    if (!ppu_line_chr_maps.valid[a] || !ppu_line_chr_maps.valid[b]) return 1;
    return std::memcmp(ppu_line_chr_maps.offsets[a], ppu_line_chr_maps.offsets[b], sizeof ppu_line_chr_maps.offsets[a]) == 0
               ? 1
               : 0;
}

uint8_t ppu_nametable_peek(uint16_t address) {
    const unsigned a = address & 0x0FFF;
    unsigned index;
    if (ppu_board_selects_nametable_page(cart.board)) {
        index = (a & 0x3FF) | (board_nametable_page(uint16_t(a + 0x2000)) & 0x0C00);
    } else if (cart.header.four_screen) {
        index = a;
    } else {
        switch (cart.mirroring) {
        case mirroring_vertical: index = a & 0x7FF; break;
        // Address bit 11 moves down to bit 10: $2400 shares page 0 with $2000, and $2800 lands at
        // 0x400.
        case mirroring_horizontal: index = ((a >> 1) & 0x400) | (a & 0x3FF); break;
        case mirroring_one_screen_1: index = 0x400 | (a & 0x3FF); break;
        default: index = a & 0x3FF; break;
        }
    }
    return ppu.ciram[index & 0x0FFF];
}

uint8_t ppu_palette_peek(unsigned index) { return ppu.palette[index & 0x1F] & 0x3F; }

uint32_t ppu_palette_rgb(unsigned index) {
    // Emphasis sits above the six colour bits: colour $21 with all three emphasis bits set looks
    // up 0x1E1.
    return palette_rgb(uint16_t((ppu.palette[index & 0x1F] & 0x3F) | last_line_emphasis() << 6));
}

uint32_t ppu_color_rgb(unsigned colour) { return palette_rgb(uint16_t((colour & 0x3F) | last_line_emphasis() << 6)); }
