// The steps of one dot that the general path and the fast classes share:
// the dot preamble and strobes, the PPU bus read, the background fetch and shifters, the sprite unit's
// clear and evaluation, the sprite shifters, pixel compose and output.
// They are inline so that each path gets its own copy: the render class's
// copy (render = true) drops every test its class already settled (visible
// line, dots 9-253, rendering on and settled, skipped_dot, OAM and palette
// corruption and the write delays all clear). Nothing outside
// video_audio/ppu*.cpp includes this. The per-dot steps are always inlined:
// left to itself the compiler shares one out-of-line copy between the
// paths and pays a call and the lost constants on every dot.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/ppu_addresses.h"
#include "records/zapper_state.h"
#include "video_audio/ppu_internal.h"

// ---- Dot preamble ----------------------------------------------------------

// What a first half-dot may have to check beyond the count, by path: the
// general and blanking paths may end a line; the render class never does
// and never meets the vertical-blank latch's work either.
enum PpuDotChecks : unsigned {
    ppu_dot_may_end_line = 1,      // the line advance and the line events
    ppu_dot_may_latch_vblank = 2,  // the vertical-blank latch
    // The dot is known to be the line's last and to lead into a line with
    // no event at its dot 0: the line advance alone.
    ppu_dot_ends_line = 4,
};

// The start of every first half-dot, on every path: the Zapper's dot clock,
// the dot count, what Checks asks for, and the overflow flag's late copy.
template <unsigned Checks>
[[gnu::always_inline]] inline void ppu_dot_preamble() {
    if (clock_bus.zapper.port) clock_bus.zapper.dot_clock += 1;
    ppu.dot = uint16_t(ppu.dot + 1);
    if constexpr (Checks & ppu_dot_ends_line) {
        ppu_advance_line();
    } else if constexpr (Checks & ppu_dot_may_end_line) {
        if (ppu.dot > ppu_last_dot) ppu_advance_line();
        ppu_line_events();
    }
    if constexpr (Checks & ppu_dot_may_latch_vblank) ppu_vblank_latch_step();
    ppu.overflow_late = ppu.overflow;
}

// The bus strobes of a first half-dot (dot: the dot just counted): read
// and latch in turn while the dot fetches, blanking (and the palette's
// enable) otherwise.
[[gnu::always_inline]] inline void ppu_set_strobes(bool rendering_dot, unsigned dot) {
    if (rendering_dot) {
        ppu.blnk_latch = 0;
        ppu.pal_enable = 0;
        ppu.rd = !(dot & 1);
        ppu.ale = dot & 1;
    } else {
        ppu.blnk_latch = 1;
        ppu.pal_enable = (ppu.vbus & 0x3F00) == 0x3F00;
        ppu.rd = 0;
        ppu.ale = 0;
    }
}

// ---- PPU bus -------------------------------------------------------------

// The CIRAM page (offset of its 1 KB) a name-table address lands in.
inline uint16_t ppu_ciram_page(uint16_t bus) {
    if (ppu_board_selects_nametable_page(cart.board)) [[unlikely]]
        return uint16_t(board_nametable_page(bus) & 0x0C00);
    if (cart.header.four_screen) return uint16_t(bus & 0x0C00);
    switch (cart.mirroring) {
    case mirroring_horizontal: return uint16_t((bus >> 1) & 0x0400);
    case mirroring_vertical: return uint16_t(bus & 0x0400);
    case mirroring_one_screen_0: return 0;
    default: return 0x0400;
    }
}

[[gnu::always_inline]] inline uint16_t ppu_ciram_index(uint16_t bus) {
    return uint16_t(ppu.octal_latch | (bus & 0x0300) | ppu_ciram_page(bus));
}

inline uint16_t ppu_pattern_ciram_index(uint16_t address, unsigned slot) {
    return uint16_t(((address & 0x03FF) | cart.chr_map[slot]) & 0x0FFF);
}

// ppu_bus.cpp: a pattern write while the write strobe is high.
void ppu_pattern_write(uint16_t address, uint8_t value);

// A read of the PPU bus: address lines A8-A13 from the chip, A0-A7 through
// the octal latch. The byte lands on AD0-AD7.
[[gnu::always_inline]] inline uint8_t ppu_bus_read() {
    const uint16_t bus = ppu.vbus;
    const uint16_t address = uint16_t((bus & 0x3F00) | ppu.octal_latch);
    const uint8_t bus_low = uint8_t(bus);
    uint8_t byte;
    if (bus & 0x2000) {
        byte = bus_low;
        if (!board_nametable_read(address, ppu.rd, byte)) byte = ppu.ciram[ppu_ciram_index(bus)];
    } else {
        const unsigned slot = (address >> 10) & 7;
        if ((cart.n163_ciram_slots >> slot) & 1) [[unlikely]] {
            byte = ppu.rd ? ppu.ciram[ppu_pattern_ciram_index(address, slot)] : bus_low;
        } else {
            byte = ppu.rd ? board_chr_read(address) : bus_low;
        }
        // A write strobe still high from a $2007 write lands whatever the bus
        // carries in pattern memory.
        if (ppu.wr) [[unlikely]]
            ppu_pattern_write(address, bus_low);
    }
    ppu.vbus = uint16_t((bus & 0xFF00) | byte);
    return byte;
}

// ---- Background ----------------------------------------------------------

inline uint16_t ppu_background_pattern_address() {
    return uint16_t((ppu.bg_table ? 0x1000 : 0) | (ppu.par_chr & 0x0FF8) | ((ppu.v >> 12) & 7));
}

inline uint16_t ppu_nametable_address() { return ppu_tile_nametable_address(ppu.v); }

inline void ppu_coarse_x_increment() { ppu.v = uint16_t(ppu_next_tile(ppu.v)); }

// Dots 1-256 and 321-336: one eight-dot tile fetch, one bus phase per dot.
// In the render class the strobes are the rendering ones (rd on even dots,
// ale on odd dots), so the latch only follows the bus after odd dots.
template <bool render>
[[gnu::always_inline]] inline void ppu_background_fetch_step() {
    if (!render && ppu.ale && ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
    const uint16_t v = ppu.v;
    switch ((ppu.dot - 1) & 7) {
    case 0: ppu.vbus = ppu_nametable_address(); break;
    case 1:
        ppu.vbus = uint16_t(0x2000 | (v & 0x0F00) | ppu.octal_latch);
        ppu.fetch_data = ppu_bus_read();
        ppu.commit |= 1;
        break;
    case 2: ppu.vbus = ppu_tile_attribute_address(v); break;
    case 3:
        ppu.vbus = uint16_t(0x2000 | (v & 0x0C00) | 0x0300 | ppu.octal_latch);
        ppu.fetch_data = ppu_bus_read();
        ppu.commit |= 2;
        break;
    case 4:
        ppu.par_chr = uint16_t(ppu_background_pattern_address() & ~0x0008u);
        ppu.vbus = ppu.par_chr;
        break;
    case 5:
        ppu.vbus = uint16_t((ppu.par_chr & 0xFF00) | ppu.octal_latch);
        ppu.fetch_data = ppu_bus_read();
        ppu.commit |= 4;
        break;
    case 6:
        ppu.par_chr = uint16_t(ppu_background_pattern_address() | 0x0008u);
        ppu.vbus = ppu.par_chr;
        break;
    default:
        ppu.vbus = uint16_t((ppu.par_chr & 0xFF00) | ppu.octal_latch);
        ppu.fetch_data = ppu_bus_read();
        ppu.commit |= 8;
        break;
    }
    if (render ? (ppu.dot & 1) != 0 : (ppu.ale && !ppu.rd)) ppu.octal_latch = uint8_t(ppu.vbus);
}

// The four background shifters (bg_lo, bg_hi, attr_lo, attr_hi) are
// neighbours in the record; they are read and shifted as one word whose
// 16-bit lanes hold them in that order from the low end.
static_assert(offsetof(PpuState, bg_hi) == offsetof(PpuState, bg_lo) + 2);
static_assert(offsetof(PpuState, attr_lo) == offsetof(PpuState, bg_lo) + 4);
static_assert(offsetof(PpuState, attr_hi) == offsetof(PpuState, bg_lo) + 6);
inline uint64_t ppu_load_background_lanes() {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t word;
        std::memcpy(&word, &ppu.bg_lo, 8);
        return word;
    } else {
        return uint64_t(ppu.bg_lo) | uint64_t(ppu.bg_hi) << 16 | uint64_t(ppu.attr_lo) << 32 |
               uint64_t(ppu.attr_hi) << 48;
    }
}
inline void ppu_store_background_lanes(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&ppu.bg_lo, &word, 8);
    } else {
        ppu.bg_lo = uint16_t(word);
        ppu.bg_hi = uint16_t(word >> 16);
        ppu.attr_lo = uint16_t(word >> 32);
        ppu.attr_hi = uint16_t(word >> 48);
    }
}

// The pattern shifters take a 0 (low plane) and a 1 (high plane) from the
// right, the attribute shifters the two bits of attr_latch; the next tile's
// planes replace the low byte every eight dots. The entering bits by
// attr_latch come from a table: the shift runs twice a dot on most dots.
constexpr uint64_t ppu_background_entering[4] = {
    uint64_t(1) << 16,
    uint64_t(1) << 16 | uint64_t(1) << 32,
    uint64_t(1) << 16 | uint64_t(1) << 48,
    uint64_t(1) << 16 | uint64_t(1) << 32 | uint64_t(1) << 48,
};
inline void ppu_background_shift() {
    ppu_store_background_lanes(((ppu_load_background_lanes() << 1) & 0xFFFEFFFEFFFEFFFEull) |
                               ppu_background_entering[ppu.attr_latch & 3]);
}

inline void ppu_commit_fetch() {
    const uint8_t commit = ppu.commit;
    if (commit & 1) {
        const uint8_t tile = (ppu.dot >= 256 && ppu.dot <= 320) ? ppu.load_tile : uint8_t(ppu.vbus);
        ppu.par_chr = uint16_t((ppu.par_chr & 0x100F) | tile << 4);
    }
    if (commit & 2) {
        const unsigned shift = ((ppu.v >> 1) & 1) * 2 + ((ppu.v >> 6) & 1) * 4;
        ppu.attribute = (ppu.fetch_data >> shift) & 3;
    }
    if (commit & 4) ppu.lo_plane = ppu.fetch_data;
    if (commit & 8) {
        ppu.hi_plane = ppu.fetch_data;
        ppu.bg_lo = uint16_t((ppu.bg_lo & 0xFF00) | ppu.lo_plane);
        ppu.bg_hi = uint16_t((ppu.bg_hi & 0xFF00) | ppu.hi_plane);
        ppu.attr_latch = ppu.attribute;
        ppu_coarse_x_increment();
    }
    ppu.commit = 0;
}

// ---- Sprite unit: secondary OAM clear and evaluation ---------------------

inline unsigned ppu_sprite_height() { return ppu.sprite16 ? 16u : 8u; }

// From 31 the secondary address wraps to 0 and marks secondary OAM full.
inline void ppu_oam2_advance() {
    if (ppu.oam2_addr >= 31) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 1;
    } else {
        ppu.oam2_addr = uint8_t(ppu.oam2_addr + 1);
    }
}

inline uint8_t& ppu_oam2_at_addr() { return ppu.oam2[ppu.oam2_addr & 31]; }

// Rendering was switched off mid-line: remember the secondary address whose
// 8-byte OAM row will be overwritten when rendering restarts.
inline void ppu_arm_oam_corruption() {
    ppu.oamc_pending = 1;
    ppu.oamc_index = ppu.oam2_addr;
    ppu.oamc_disabled = 0;
    ppu.oamc_disabled_now = 0;
}
inline bool ppu_corruption_conversion_a() {
    if (!ppu.oamc_disabled) return false;
    ppu_arm_oam_corruption();
    return true;
}
inline void ppu_corruption_conversion_b() {
    if (ppu.oamc_disabled || ppu.oamc_disabled_now) ppu_arm_oam_corruption();
}

// Dots 0-64: secondary OAM is filled with $FF, one byte per two dots.
template <bool render>
[[gnu::always_inline]] inline void ppu_clear_step(unsigned dot, bool pre, bool refresh) {
    if (!render && !ppu_eval_view() && !refresh) {
        if (dot != 0 && !(dot & 1)) ppu_corruption_conversion_b();
        return;
    }
    if (dot & 1) {
        ppu.oam_buffer_in = pre ? ppu_oam2_at_addr() : 0xFF;
        if (dot == 1) {
            ppu.oam2_addr = 0;
            ppu.eval_tick = 0;
            ppu.eval_wrapped = 0;
        }
        if (!render) ppu_corruption_conversion_b();
        return;
    }
    if (dot == 0) {
        if (!ppu.oam2_full) ppu_oam2_advance();
        return;
    }
    if (!pre) ppu_oam2_at_addr() = ppu.oam_buffer;
    if (!render && ppu_corruption_conversion_a() && ppu.oam2_full) return;
    if (!ppu.oam2_full) ppu_oam2_advance();
    if (!render && dot == 64 && ppu.oamc_disabled_now) {
        ppu.oamc_pending = 1;
        ppu.oamc_disabled = 0;
        ppu.oamc_disabled_now = 0;
    }
}

// Range test of the entry's Y byte b, on eval_tick 0. Returns the new n.
[[gnu::always_inline]] inline unsigned ppu_range_test(unsigned n, uint8_t b, unsigned dot, bool pre, bool normal, bool refresh) {
    const unsigned line = refresh ? ppu.scanline : (ppu.scanline & 0xFFu);
    ppu.sprite_row = uint16_t(line - b);
    const bool in_range = !ppu.eval_nine && !pre && ppu.sprite_row < ppu_sprite_height();
    if (in_range && !ppu.oam2_full) {
        if (!ppu.eval_odd_corrupt) {
            n += 1;
            ppu_oam2_advance();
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

template <bool render>
inline void ppu_end_of_even_dot(unsigned dot, bool pre) {
    if (!render && ppu.oamc_disabled_now) {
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

// Dots 65-256: odd dots read OAM, even dots copy and test. In the render
// class the views are on and no switch-off is in flight.
template <bool render>
[[gnu::always_inline]] inline void ppu_evaluation_step(unsigned dot, bool pre, bool refresh) {
    if (dot == 65 && (render || ppu_eval_view() || refresh)) {
        ppu.eval_odd_corrupt = 0;
        ppu.eval_wrapped = 0;
        ppu.eval_nine = 0;
    }
    const bool instant = render || ppu_instant_view();
    if (dot & 1) {
        if (instant || ppu.oamc_disabled_now) {
            ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
            if (!render && ppu.oamc_disabled_now) {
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
        ppu_end_of_even_dot<render>(dot, pre);
        return;
    }
    const bool full = ppu.oam2_full;
    if (full || pre) ppu.oam_buffer_in = ppu.oam2[a2];
    else ppu.oam2[a2] = b;

    if (ppu.eval_tick == 0) {
        n = ppu_range_test(n, b, dot, pre, normal, refresh);
    } else if (ppu.eval_tick < 3) {
        ppu.eval_tick = uint8_t(ppu.eval_tick + 1);
        if (normal) n += 1;
        if (!full && !pre) ppu_oam2_advance();
    } else {
        ppu.eval_tick = 0;
        const bool y_in_range = uint16_t(ppu.scanline - b) < ppu_sprite_height();
        if (!full) {
            if (normal) n = y_in_range ? n + 1 : (n + 1) & ~3u;
            if (!pre) ppu_oam2_advance();
        } else if (normal) {
            n = y_in_range ? n + 4 : (n + 1) & ~3u;
        } else if (!y_in_range) {
            n = (n + 1) & ~3u;
        }
    }
    ppu.eval_odd_corrupt = 0;
    if (n > 255 && (n & 0xFF) < 4) ppu.eval_wrapped = 1;
    ppu.oam_addr = uint8_t(n);
    ppu_end_of_even_dot<render>(dot, pre);
}

// ---- Sprite shifters and pixel compose -----------------------------------

// The eight sprite slots are handled eight bytes at a time: byte i of a
// word is slot i.
constexpr uint64_t ppu_every_byte_lsb = 0x0101010101010101ull;
constexpr uint64_t ppu_every_byte_msb = 0x8080808080808080ull;
constexpr uint64_t ppu_every_byte_low7 = 0x7F7F7F7F7F7F7F7Full;

inline uint64_t ppu_load_slots(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}
inline void ppu_store_slots(uint8_t* bytes, uint64_t word) { std::memcpy(bytes, &word, 8); }
inline bool ppu_sprite_shifters_empty() { return (ppu_load_slots(ppu.spr_lo) | ppu_load_slots(ppu.spr_hi)) == 0; }
// $80 in each byte that is zero, $00 elsewhere (exact per byte).
inline uint64_t ppu_zero_bytes(uint64_t word) {
    return ~(((word & ppu_every_byte_low7) + ppu_every_byte_low7) | word) & ppu_every_byte_msb;
}
// $01 in each byte that is not zero.
inline uint64_t ppu_nonzero_byte_ones(uint64_t word) { return ~(ppu_zero_bytes(word) >> 7) & ppu_every_byte_lsb; }
// Every sprite X counter down by `dots`, stopping at 0, eight at a time:
// each byte's difference without borrows between bytes, cleared where it
// borrowed. No counter holds more than 255.
inline void ppu_count_down_sprite_x(uint32_t dots) {
    const uint64_t x = ppu_load_slots(ppu.spr_x);
    const uint64_t d = ppu_every_byte_lsb * (dots > 0xFF ? 0xFFu : dots);
    const uint64_t difference = ((x | ppu_every_byte_msb) - (d & ppu_every_byte_low7)) ^ ((x ^ ~d) & ppu_every_byte_msb);
    const uint64_t borrowed = ((~x & d) | (~(x ^ d) & difference)) & ppu_every_byte_msb;
    ppu_store_slots(ppu.spr_x, difference & ~((borrowed >> 7) * 0xFF));
}

inline unsigned ppu_backdrop_index() {
    if ((ppu.v & 0x3F00) != 0x3F00) return 0;
    return ppu_palette_index(ppu.v);
}

// ppu_sprites.cpp: the palette rewrite of a mid-line switch-off.
void ppu_palette_corruption(unsigned final_pixel);

// Sprite shift, once per dot 1-256 (after the compose).
template <bool render>
[[gnu::always_inline]] inline void ppu_sprite_shift_step() {
    uint64_t lo = ppu_load_slots(ppu.spr_lo), hi = ppu_load_slots(ppu.spr_hi), x = ppu_load_slots(ppu.spr_x);
    if ((lo | hi | x) == 0) return;
    if ((lo | hi) == 0 && (render || !ppu.skipped_dot)) {
        // Nothing left to shift out (empty slots hold X $FF): only the
        // counters move, whether rendering is on or off.
        ppu_store_slots(ppu.spr_x, x - ppu_nonzero_byte_ones(x));
        return;
    }
    if (render || ppu_rendering()) {
        // Counting slots (X not yet 0) count down; the others shift out a
        // pixel. While skipped_dot is set every slot shifts.
        const uint64_t counting = (!render && ppu.skipped_dot) ? 0 : ppu_nonzero_byte_ones(x);
        const uint64_t keep = counting * 0xFF;
        x -= counting;
        lo = (lo & keep) | ((lo << 1) & ~ppu_every_byte_lsb & ~keep);
        hi = (hi & keep) | ((hi << 1) & ~ppu_every_byte_lsb & ~keep);
        ppu_store_slots(ppu.spr_lo, lo);
        ppu_store_slots(ppu.spr_hi, hi);
        ppu_store_slots(ppu.spr_x, x);
    } else if (!ppu.skipped_dot) {
        ppu_store_slots(ppu.spr_x, x - ppu_nonzero_byte_ones(x));
    }
}

// Pixel x = dot - 1 of a visible line: background, sprites, priority and
// sprite 0 hit into color[0]. sprite_pixels false says every sprite shifter
// is empty, so no sprite can show.
template <bool render>
[[gnu::always_inline]] inline void ppu_compose_step(bool sprite_pixels) {
    const unsigned x = ppu.dot - 1u;
    const unsigned y = ppu.scanline;
    unsigned bg_pixel = 0, bg_select = 0;
    if (ppu.show_bg && (render || x >= 8 || ppu.show_bg8)) {
        // Pattern bits at 15 - fine_x, attribute bits at 7 - fine_x; the
        // palette select only counts for an opaque pixel. Shifted by
        // 15 - fine_x the four bits sit at 0, 16, 24 and 40, and one
        // multiply gathers them into bits 60-63 (the products of the other
        // terms land on distinct lower bits, so nothing carries into them).
        const unsigned fine = ppu.fine_x & 7u;
        const uint64_t column = (ppu_load_background_lanes() >> (15 - fine)) & 0x0000010001010001ull;
        const unsigned bits = unsigned((column * 0x1000204000800000ull) >> 60);
        bg_pixel = bits & 3u;
        bg_select = bits >> 2;
    }
    ppu_bg_mask.opaque[y * ppu_screen_width + x] = bg_pixel != 0;

    unsigned select = bg_select, pixel = bg_pixel;
    if (sprite_pixels && ppu.show_spr && (render || x >= 8 || ppu.show_spr8)) {
        const uint64_t lo = ppu_load_slots(ppu.spr_lo), hi = ppu_load_slots(ppu.spr_hi);
        // Slots whose X counter ran out and whose next pixel is opaque;
        // while skipped_dot is set the counters are not consulted.
        uint64_t candidates = (lo | hi) & ppu_every_byte_msb;
        if (candidates && (render || !ppu.skipped_dot)) candidates &= ppu_zero_bytes(ppu_load_slots(ppu.spr_x));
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
    const bool shows_backdrop = !render && !ppu.show_bg && !ppu.show_spr;
    if (!render) {
        if (shows_backdrop) index = ppu_backdrop_index();
        if (ppu.palc_disabled | ppu.palc_v_left) [[unlikely]]
            ppu_palette_corruption(pixel);
    }
    ppu.color[0] = ppu.palette[index & 0x1F] & 0x3F;
    // The background layer sees the same pixel without the sprites.
    if (cyc_background.enabled) [[unlikely]] {
        const unsigned bg_index = bg_pixel ? bg_select * 4 + bg_pixel : 0;
        cyc_background.colour[0] = shows_backdrop ? ppu.color[0] : uint8_t(ppu.palette[bg_index & 0x0F] & 0x3F);
    }
}

// Rendering off: the backdrop rule's colour, no background opacity.
inline void ppu_backdrop_compose_step() {
    const unsigned x = ppu.dot - 1u;
    ppu_bg_mask.opaque[ppu.scanline * ppu_screen_width + x] = 0;
    ppu.color[0] = ppu.palette[ppu_backdrop_index()] & 0x3F;
    if (cyc_background.enabled) [[unlikely]]
        cyc_background.colour[0] = ppu.color[0];
}

// The picture value of the colour leaving the pipeline: greyscale and
// emphasis as they stand now (PAL swaps the red and green emphasis bits).
inline uint16_t ppu_output_pixel_value() {
    const unsigned colour = ppu.greyscale ? (ppu.color[3] & 0x30u) : (ppu.color[3] & 0x3Fu);
    unsigned emphasis = ppu.emphasis & 7u;
    if (ppu_is_pal()) emphasis = (emphasis & 4) | (emphasis & 1) << 1 | ((emphasis >> 1) & 1);
    return uint16_t(colour | emphasis << 6);
}

// The pipeline's last stage into the picture (and the background layer) at
// pixel `index`; returns the picture value.
inline uint16_t ppu_put_output_pixel(unsigned index) {
    const uint16_t pixel = ppu_output_pixel_value();
    ppu_picture.pixels[index] = pixel;
    if (cyc_background.enabled) [[unlikely]]
        cyc_background_put(index, uint8_t(pixel >> 6), ppu.greyscale);
    return pixel;
}

// Pixel x = dot - 4 leaves the four-stage colour pipeline; greyscale and
// emphasis apply here, so a change reaches pixels composed before it. In
// the render class x is always on screen.
template <bool render>
[[gnu::always_inline]] inline void ppu_output_pixel_step() {
    const unsigned x = ppu.dot - 4u;
    const unsigned y = ppu.scanline;
    if (!render && (x >= unsigned(ppu_screen_width) || y >= unsigned(ppu_screen_height))) [[unlikely]]
        return;
    const uint16_t pixel = ppu_put_output_pixel(y * ppu_screen_width + x);
    if (clock_bus.zapper.port) machine_zapper_sense(int(x), int(y), pixel);
}

// The end of a second half-dot on a rendering line with nothing in flight
// (render, line-end and line-edge steps): the secondary-OAM reset
// countdown, the fetch commit, the OAM buffer, the flag pipelines and the
// strobes falling.
[[gnu::always_inline]] inline void ppu_rendering_second_half_end() {
    if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
    }
    if (ppu.commit) ppu_commit_fetch();
    ppu.oam_buffer = ppu.oam_buffer_in;
    ppu_flag_pipelines_second_half();
    ppu.ale = 0;
    ppu.wr = 0;
}
