// The sprite unit (secondary OAM clear, evaluation with the chip's byte-by-
// byte timing and overflow-search defect, pattern fetch, X counters and
// shifters), the composition of each pixel, and the two corruption effects
// of switching rendering off mid-line: OAM corruption and palette corruption.
#include <bit>
#include <cstring>

#include "video_audio/ppu_internal.h"

namespace {

inline unsigned sprite_height() { return ppu.sprite16 ? 16u : 8u; }

// From 31 the secondary address wraps to 0 and marks secondary OAM full.
inline void oam2_advance() {
    if (ppu.oam2_addr >= 31) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 1;
    } else {
        ppu.oam2_addr = uint8_t(ppu.oam2_addr + 1);
    }
}

inline uint8_t& oam2_at_addr() { return ppu.oam2[ppu.oam2_addr & 31]; }

// Rendering was switched off mid-line: remember the secondary address whose
// 8-byte OAM row will be overwritten when rendering restarts.
inline void arm_oam_corruption() {
    ppu.oamc_pending = 1;
    ppu.oamc_index = ppu.oam2_addr;
    ppu.oamc_disabled = 0;
    ppu.oamc_disabled_now = 0;
}
inline bool corruption_conversion_a() {
    if (!ppu.oamc_disabled) return false;
    arm_oam_corruption();
    return true;
}
inline void corruption_conversion_b() {
    if (ppu.oamc_disabled || ppu.oamc_disabled_now) arm_oam_corruption();
}

// OAM corruption lands when rendering restarts: the row chosen by the
// remembered secondary address takes OAM bytes 0-7.
void restart_check() {
    if (!ppu.oamc_pending || !ppu_instant_view()) return;
    ppu.oamc_pending = 0;
    if (!ppu.oamc_reenabled) {
        unsigned row = ppu.oamc_index;
        if (row >= 32) {
            row = 0;
            ppu.oamc_index = 0;
        }
        std::memmove(&ppu.oam[8 * row], &ppu.oam[0], 8);
        ppu.oam2[row] = ppu.oam2[0];
    }
    ppu.oamc_reenabled = 0;
}

// Dots 0-64: secondary OAM is filled with $FF, one byte per two dots.
void clear_step(unsigned dot, bool pre, bool refresh) {
    if (!ppu_eval_view() && !refresh) {
        if (dot != 0 && !(dot & 1)) corruption_conversion_b();
        return;
    }
    if (dot & 1) {
        ppu.oam_buffer_in = pre ? oam2_at_addr() : 0xFF;
        if (dot == 1) {
            ppu.oam2_addr = 0;
            ppu.eval_tick = 0;
            ppu.eval_wrapped = 0;
        }
        corruption_conversion_b();
        return;
    }
    if (dot == 0) {
        if (!ppu.oam2_full) oam2_advance();
        return;
    }
    if (!pre) oam2_at_addr() = ppu.oam_buffer;
    if (corruption_conversion_a() && ppu.oam2_full) return;
    if (!ppu.oam2_full) oam2_advance();
    if (dot == 64 && ppu.oamc_disabled_now) {
        ppu.oamc_pending = 1;
        ppu.oamc_disabled = 0;
        ppu.oamc_disabled_now = 0;
    }
}

// Range test of the entry's Y byte b, on eval_tick 0. Returns the new n.
unsigned range_test(unsigned n, uint8_t b, unsigned dot, bool pre, bool normal, bool refresh) {
    const unsigned line = refresh ? ppu.scanline : (ppu.scanline & 0xFFu);
    ppu.sprite_row = uint16_t(line - b);
    const bool in_range = !ppu.eval_nine && !pre && ppu.sprite_row < sprite_height();
    if (in_range && !ppu.oam2_full) {
        if (!ppu.eval_odd_corrupt) {
            n += 1;
            oam2_advance();
        }
        if (dot == 66) ppu.next_has_s0 = 1;
        ppu.eval_tick = 1;
    } else if (in_range) {
        ppu.eval_nine = 1;
        ppu.overflow = 1;
        n += 1;
        ppu.eval_tick = 1;
    } else {
        if (dot == 66) ppu.next_has_s0 = 0;
        if (normal) {
            if (!ppu.oam2_full || ppu.eval_nine) n = (n + 4) & ~3u;
            // After eight sprites a miss steps entry and byte together
            // (the overflow-search defect), so later tests read X, tile or
            // attribute bytes as Y.
            else n = (n & 3) != 3 ? n + 5 : n + 1;
        }
    }
    return n;
}

void end_of_even_dot(unsigned dot, bool pre) {
    if (ppu.oamc_disabled_now) {
        ppu.oamc_disabled = 0;
        ppu.oamc_pending = 1;
        ppu.oamc_index = ppu.oam2_addr;
        if ((ppu.oam2_addr & 3) && !ppu.eval_wrapped && !pre) {
            unsigned next = (ppu.oam2_addr & 0x1Cu) + 4;
            if (next == 32) {
                next = 0;
                ppu.oam2_full = 1;
            }
            ppu.oam2_addr = uint8_t(next);
            ppu.oamc_index = uint8_t(next);
        }
        if (dot == 256) ppu.oamc_index = ppu.eval_odd_corrupt ? 0 : 1;
    }
    ppu.oamc_disabled_now = 0;
}

// Dots 65-256: odd dots read OAM, even dots copy and test.
void evaluation_step(unsigned dot, bool pre, bool refresh) {
    if (dot == 65 && (ppu_eval_view() || refresh)) {
        ppu.eval_odd_corrupt = 0;
        ppu.eval_wrapped = 0;
        ppu.eval_nine = 0;
    }
    const bool instant = ppu_instant_view();
    if (dot & 1) {
        if (instant || ppu.oamc_disabled_now) {
            ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
            if (ppu.oamc_disabled_now) {
                ppu.oamc_disabled = 0;
                if (!pre) ppu.oam_addr = uint8_t(ppu.oam_addr + 1);
                ppu.eval_odd_corrupt = 1;
            }
        } else if (refresh) {
            ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        }
        return;
    }
    if (!instant && !ppu.oamc_disabled_now && !refresh) return;

    const uint8_t b = ppu.oam_buffer;
    ppu.oam_buffer_in = b;
    const unsigned a2 = ppu.oam2_addr & 31u;
    const bool normal = !pre && !ppu.eval_odd_corrupt;
    unsigned n = ppu.oam_addr;
    if (ppu.eval_wrapped) {
        if (normal) ppu.oam_addr = uint8_t((n + 4) & 0xFC);
        ppu.oam_buffer_in = ppu.oam2[a2];
        end_of_even_dot(dot, pre);
        return;
    }
    const bool full = ppu.oam2_full;
    if (full || pre) ppu.oam_buffer_in = ppu.oam2[a2];
    else ppu.oam2[a2] = b;

    if (ppu.eval_tick == 0) {
        n = range_test(n, b, dot, pre, normal, refresh);
    } else if (ppu.eval_tick < 3) {
        ppu.eval_tick = uint8_t(ppu.eval_tick + 1);
        if (normal) n += 1;
        if (!full && !pre) oam2_advance();
    } else {
        ppu.eval_tick = 0;
        const bool y_in_range = uint16_t(ppu.scanline - b) < sprite_height();
        if (!full) {
            if (normal) n = y_in_range ? n + 1 : (n + 1) & ~3u;
            if (!pre) oam2_advance();
        } else if (normal) {
            n = y_in_range ? n + 4 : (n + 1) & ~3u;
        } else if (!y_in_range) {
            n = (n + 1) & ~3u;
        }
    }
    ppu.eval_odd_corrupt = 0;
    if (n > 255 && (n & 0xFF) < 4) ppu.eval_wrapped = 1;
    ppu.oam_addr = uint8_t(n);
    end_of_even_dot(dot, pre);
}

inline uint8_t bit_reverse(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

uint16_t sprite_pattern_address(unsigned plane) {
    unsigned row = ppu.sprite_row & 7u;
    if (ppu.load_attr & 0x80) row = 7 - row;
    unsigned address;
    if (!ppu.sprite16) {
        address = (ppu.sprite_table ? 0x1000u : 0u) | (ppu.par_chr & 0x0FF8u) | row;
    } else {
        address = (ppu.load_tile & 1u) << 12 | (ppu.par_chr & 0x0FE8u) |
                  ((unsigned(ppu.sprite_row) ^ (ppu.load_attr >> 4)) & 8u) << 1 | row;
    }
    return uint16_t(plane ? (address | 8u) : (address & ~8u));
}

// The two dummy name-table fetches of a sprite slot; their commit puts
// load_tile into the pattern address register.
void sprite_dummy_nametable_read() {
    if (ppu.ale && ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
    ppu.vbus = uint16_t(0x2000 | (ppu.v & 0x0F00) | ppu.octal_latch);
    ppu_bus_read();
    ppu.commit |= 1;
}

uint8_t sprite_plane_read(unsigned plane) {
    ppu.par_chr = sprite_pattern_address(plane);
    ppu.vbus = uint16_t((ppu.par_chr & 0x1F00) | ppu.octal_latch);
    uint8_t byte = ppu_bus_read();
    const unsigned slot = ((ppu.dot - 1u) >> 3) & 7;
    if (ppu.spr_attr[slot] & 0x40) byte = bit_reverse(byte);
    // Rows out of range (empty $FF entries among them) load transparent.
    return ppu.sprite_row < sprite_height() ? byte : 0;
}

// Dots 257-320: eight slots of two dummy name-table reads and two pattern
// reads each, fed from secondary OAM.
void fetch_step(unsigned dot) {
    ppu.cur_has_s0 = ppu.next_has_s0;
    if (!ppu_eval_view()) {
        corruption_conversion_a();
        if (ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
        ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        if (ppu.ale && !ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
        return;
    }
    ppu.oam_addr = 0;
    corruption_conversion_a();
    if (ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
    ppu.oam_buffer_in = oam2_at_addr();
    const unsigned slot = ((dot - 1) >> 3) & 7;
    switch ((dot - 1) & 7) {
    case 0:
        ppu.vbus = uint16_t(0x2000 | (ppu.v & 0x0FFF));
        if (!ppu.oam2_full) oam2_advance();
        break;
    case 1:
        ppu.sprite_row = uint16_t((ppu.scanline & 0xFFu) - ppu.oam_buffer);
        sprite_dummy_nametable_read();
        if (!ppu.oam2_full) oam2_advance();
        break;
    case 2:
        ppu.load_tile = ppu.oam_buffer;
        ppu.vbus = uint16_t(0x2000 | (ppu.v & 0x0FFF));
        if (!ppu.oam2_full) oam2_advance();
        break;
    case 3:
        ppu.spr_attr[slot] = ppu.load_attr = ppu.oam_buffer;
        sprite_dummy_nametable_read();
        break;
    case 4:
        ppu.spr_x[slot] = ppu.oam_buffer;
        ppu.par_chr = sprite_pattern_address(0);
        ppu.vbus = ppu.par_chr;
        break;
    case 5: ppu.spr_lo[slot] = sprite_plane_read(0); break;
    case 6:
        ppu.par_chr = sprite_pattern_address(1);
        ppu.vbus = ppu.par_chr;
        break;
    default:
        ppu.spr_hi[slot] = sprite_plane_read(1);
        if (!ppu.oam2_full) oam2_advance();
        break;
    }
    if (ppu.ale && !ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
}

void tail_step(unsigned dot) {
    corruption_conversion_b();
    if (ppu_rendering()) {
        ppu.oam_buffer_in = oam2_at_addr();
    } else {
        ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        if (dot == 339) std::memset(ppu.spr_x, 0, sizeof ppu.spr_x);
    }
}

// The eight sprite slots are handled eight bytes at a time: byte i of a
// word is slot i.
constexpr uint64_t every_byte_lsb = 0x0101010101010101ull;
constexpr uint64_t every_byte_msb = 0x8080808080808080ull;
constexpr uint64_t every_byte_low7 = 0x7F7F7F7F7F7F7F7Full;

inline uint64_t load_slots(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}
inline void store_slots(uint8_t* bytes, uint64_t word) { std::memcpy(bytes, &word, 8); }
// $80 in each byte that is zero, $00 elsewhere (exact per byte).
inline uint64_t zero_bytes(uint64_t word) {
    return ~(((word & every_byte_low7) + every_byte_low7) | word) & every_byte_msb;
}
// $01 in each byte that is not zero.
inline uint64_t nonzero_byte_ones(uint64_t word) { return ~(zero_bytes(word) >> 7) & every_byte_lsb; }

inline unsigned backdrop_index() {
    if ((ppu.v & 0x3F00) != 0x3F00) return 0;
    return ppu_palette_index(ppu.v);
}

// Switching rendering off (or $2006 leaving the palette) mid-line at clock
// alignment 2 rewrites background palette entries from the ones the chip's
// palette address lines were mixing: f is the pixel value, h the low nibble
// of v. Sprite entries are never touched.
void palette_corruption(unsigned f) {
    ppu.palc_disabled = 0;
    ppu.palc_v_left = 0;
    if (ppu_alignment() != 2) return;
    uint8_t p[16];
    std::memcpy(p, ppu.palette, 16);
    uint8_t e[16];
    std::memcpy(e, p, 16);
    const unsigned v = ppu.v;
    const unsigned h = v & 0xF;
    switch (f) {
    case 0: e[h] = uint8_t(((p[v & 12] | p[h]) & p[0]) | (p[v & 12] & p[h])); break;
    case 1:
        switch (h) {
        case 0: e[12] = p[13]; e[0] = (p[13] & p[1]) | p[0]; e[4] = p[5]; e[8] = p[9]; break;
        case 2:
            e[3] = (p[1] | p[2]) & p[3]; e[2] = (p[2] | p[13]) & p[3]; e[6] = (p[6] | p[5]) & p[7];
            e[14] = e[15] = p[13]; e[10] = (p[10] | p[9]) & p[11];
            break;
        case 3: e[15] = p[13]; e[3] = p[3] & (p[13] | p[1]); break;
        case 4: e[0] = p[1]; e[12] = p[13]; e[4] = (p[13] & p[5]) | p[4]; e[8] = p[9]; break;
        case 6:
            e[2] = (p[1] | p[2]) & p[3]; e[7] = (p[6] | p[7]) & p[5]; e[6] = p[13] & (p[6] | p[7]);
            e[14] = e[15] = p[13]; e[10] = (p[10] | p[9]) & p[11];
            break;
        case 7: e[15] = p[13]; e[7] = p[7] & (p[13] | p[5]); break;
        case 8: e[0] = p[1]; e[12] = p[13]; e[4] = p[5]; e[8] = (p[13] & p[9]) | p[8]; break;
        case 10:
            e[2] = (p[1] | p[2]) & p[3]; e[14] = e[15] = p[13]; e[6] = (p[13] | p[6]) & p[7];
            e[10] = (p[11] | p[13]) & p[10]; e[11] = (p[10] | p[9]) & p[11];
            break;
        case 11: e[15] = p[13]; e[11] = p[11] & (p[13] | p[9]); break;
        case 12: e[0] = p[1]; e[4] = p[5]; e[8] = p[9]; e[12] = p[13]; break;
        case 14:
            e[2] = (p[1] | p[2]) & p[3]; e[6] = (p[13] | p[6]) & p[7]; e[14] = e[15] = p[13];
            e[10] = (p[10] | p[9]) & p[11];
            break;
        case 15: e[15] = p[13]; break;
        default: break;
        }
        break;
    case 2:
        switch (h) {
        case 0: e[12] = p[14]; e[0] = (p[14] & p[2]) | p[0]; e[4] = p[6]; e[8] = p[10]; break;
        case 1:
            e[13] = e[15] = p[14]; e[3] = (p[2] | p[14] | 0x3C) & p[3]; e[1] = p[14] | ((p[1] | p[2]) & p[3]);
            e[5] = (p[6] | p[7]) & p[5]; e[9] = (p[10] | p[11]) & p[9];
            break;
        case 3: e[15] = p[14]; e[3] = p[3] & (p[14] | p[2]); break;
        case 4: e[0] = p[2]; e[12] = p[14]; e[4] = (p[14] & p[6]) | p[4]; e[8] = p[10]; break;
        case 5:
            e[1] = (p[1] | p[2]) & p[3]; e[13] = e[15] = p[14]; e[5] = p[5] & (p[6] | p[14]);
            e[7] = (p[6] | p[14]) & p[7];
            break;
        case 7: e[7] = p[7] & (p[6] | p[14]); break;
        case 8: e[0] = p[2]; e[12] = p[14]; e[4] = p[6]; e[8] = (p[14] & p[10]) | p[8]; break;
        case 9:
            e[1] = (p[1] | p[2]) & p[3]; e[13] = e[15] = p[14]; e[5] = (p[6] | p[5]) & p[7];
            e[11] = (p[10] | p[14] | 0x31) & p[11]; e[9] = (p[10] | p[14] | 1) & p[9];
            break;
        case 11: e[15] = p[14]; e[11] = p[11] & (p[14] | p[10]); break;
        case 12: e[0] = p[2]; e[4] = p[6]; e[8] = p[10]; e[12] = p[14]; break;
        case 13:
            e[1] = (p[1] | p[2]) & p[3]; e[5] = (p[6] | p[5]) & p[7]; e[9] = (p[10] | p[9]) & p[11];
            e[13] = e[15] = p[14];
            break;
        case 15: e[15] = p[14]; break;
        default: break;
        }
        break;
    default:
        switch (h) {
        case 0:
            e[12] = p[15]; e[0] = (p[15] & p[0]) | p[3]; e[4] = p[4] & p[7];
            e[8] = p[8] & (p[15] | p[11] | p[9] | p[10] | 0x22);
            break;
        case 1: e[13] = p[15]; e[1] = (p[15] | p[1]) & p[3]; e[5] = p[7]; e[9] = p[11]; break;
        case 2:
        case 14: e[2] = p[3]; e[6] = p[7]; e[10] = p[11]; e[14] = p[15]; break;
        case 4:
            e[0] = p[0] & (p[1] | p[2] | uint8_t(~p[15]) | p[3] | 7); e[4] = p[4] & (p[15] | p[7]);
            e[8] = p[8] & (p[11] | p[15] | uint8_t(~p[12])); e[12] = (p[7] & p[15]) | p[12];
            break;
        case 5: e[1] = p[3]; e[13] = p[15]; e[5] = (p[15] | p[5]) & p[7]; e[9] = p[11]; break;
        case 6: e[2] = p[3]; e[14] = p[15]; e[6] = (p[15] | p[6]) & p[7]; e[10] = p[11]; break;
        case 8:
            e[0] = p[0] & (p[1] | p[2] | uint8_t(~p[15]) | p[3] | 0x23); e[4] = p[7];
            e[8] = p[8] & (p[11] | p[15] | uint8_t(~p[12])); e[12] = (p[11] & p[15]) | p[12];
            break;
        case 9: e[1] = p[3]; e[13] = p[15]; e[5] = p[7]; e[9] = (p[15] | p[9]) & p[11]; break;
        case 10: e[2] = p[3]; e[14] = p[15]; e[6] = p[7]; e[10] = (p[15] | p[10]) & p[11]; break;
        case 12:
            e[12] = p[15]; e[0] = p[0] & (p[1] | p[2] | uint8_t(~p[15]) | p[3] | 0x37); e[4] = p[7];
            e[8] = p[8] & (p[11] | 0x2F);
            break;
        case 13: e[1] = p[3]; e[5] = p[7]; e[9] = p[11]; e[13] = p[15]; break;
        default: break;
        }
        break;
    }
    for (int i = 0; i < 16; ++i) ppu.palette[i] = e[i] & 0x3F;
}

}  // namespace

void ppu_sprite_step() {
    restart_check();
    const unsigned dot = ppu.dot;
    const bool refresh = ppu_pal_oam_refresh_line();
    const bool pre = ppu_prerender();
    if (dot <= 64) {
        clear_step(dot, pre, refresh);
    } else if (dot <= 256) {
        evaluation_step(dot, pre, refresh);
    } else if (refresh) {
        // PAL's refresh lines only hold the OAM address at 0 here.
        if (dot <= 320) ppu.oam_addr = 0;
    } else if (dot <= 320) {
        fetch_step(dot);
    } else {
        tail_step(dot);
    }
}

void ppu_sprite_shift() {
    uint64_t lo = load_slots(ppu.spr_lo), hi = load_slots(ppu.spr_hi), x = load_slots(ppu.spr_x);
    if ((lo | hi | x) == 0) return;
    if (ppu_rendering()) {
        // Counting slots (X not yet 0) count down; the others shift out a
        // pixel. While skipped_dot is set every slot shifts.
        const uint64_t counting = ppu.skipped_dot ? 0 : nonzero_byte_ones(x);
        const uint64_t keep = counting * 0xFF;
        x -= counting;
        lo = (lo & keep) | ((lo << 1) & ~every_byte_lsb & ~keep);
        hi = (hi & keep) | ((hi << 1) & ~every_byte_lsb & ~keep);
        store_slots(ppu.spr_lo, lo);
        store_slots(ppu.spr_hi, hi);
        store_slots(ppu.spr_x, x);
    } else if (!ppu.skipped_dot) {
        store_slots(ppu.spr_x, x - nonzero_byte_ones(x));
    }
}

void ppu_compose() {
    const unsigned x = ppu.dot - 1u;
    const unsigned y = ppu.scanline;
    unsigned bg_pixel = 0, bg_select = 0;
    if (ppu.show_bg && (x >= 8 || ppu.show_bg8)) {
        const unsigned fine = ppu.fine_x & 7u;
        bg_pixel = ((ppu.bg_hi >> (15 - fine)) & 1) << 1 | ((ppu.bg_lo >> (15 - fine)) & 1);
        if (bg_pixel) bg_select = ((ppu.attr_hi >> (7 - fine)) & 1) << 1 | ((ppu.attr_lo >> (7 - fine)) & 1);
    }
    ppu_bg_mask.opaque[y * ppu_screen_width + x] = bg_pixel != 0;

    unsigned select = bg_select, pixel = bg_pixel;
    if (ppu.show_spr && (x >= 8 || ppu.show_spr8)) {
        const uint64_t lo = load_slots(ppu.spr_lo), hi = load_slots(ppu.spr_hi);
        // Slots whose X counter ran out and whose next pixel is opaque;
        // while skipped_dot is set the counters are not consulted.
        uint64_t candidates = (lo | hi) & every_byte_msb;
        if (!ppu.skipped_dot) candidates &= zero_bytes(load_slots(ppu.spr_x));
        if (candidates) {
            const unsigned slot = unsigned(std::countr_zero(candidates)) >> 3;
            const unsigned sprite_pixel = (ppu.spr_hi[slot] >> 7) << 1 | (ppu.spr_lo[slot] >> 7);
            // Only the lowest opaque slot counts, even when it sits behind
            // the background (sprite_hit_tests/01.basics).
            if (slot == 0 && ppu.cur_has_s0 && ppu.can_s0hit && bg_pixel && x <= 254) {
                ppu.s0hit_pending1 = 1;
                ppu.can_s0hit = 0;
            }
            if (!(bg_pixel && (ppu.spr_attr[slot] & 0x20))) {
                select = 4 + (ppu.spr_attr[slot] & 3u);
                pixel = sprite_pixel;
            }
        }
    }
    unsigned index = pixel ? select * 4 + pixel : 0;
    if (!ppu.show_bg && !ppu.show_spr) index = backdrop_index();
    if (ppu.palc_disabled | ppu.palc_v_left) [[unlikely]]
        palette_corruption(pixel);
    ppu.color[0] = ppu.palette[index & 0x1F] & 0x3F;
}

void ppu_backdrop_compose() {
    const unsigned x = ppu.dot - 1u;
    ppu_bg_mask.opaque[ppu.scanline * ppu_screen_width + x] = 0;
    ppu.color[0] = ppu.palette[backdrop_index()] & 0x3F;
}
