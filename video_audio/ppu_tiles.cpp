// Plain rendering a tile (eight dots) at a time. Within a tile of the render
// class the dot's work falls into groups that never read each other's
// latches: the background fetch (bus, address latch, pattern address,
// planes, shifters, v), the sprite unit's clear and evaluation (OAM
// buffers, secondary OAM, overflow), and the pixels (colour pipeline,
// sprite shifters, sprite 0 hit). Each group runs for the whole tile on
// its own, the fetch as its four reads in bus order, the pixels straight
// from the shifters, and the tile ends with every latch where stepping its
// sixteen half-dots leaves it. Boards that are told of bus changes or read
// strobes, the background layer and the Zapper stay on the dot steps.
#include "video_audio/ppu_tile_fetch.h"

namespace {

// The sprite unit over the tile's dots, with the OAM latches each half-dot
// moves and the overflow flag's late copy.
[[gnu::always_inline]] inline void sprite_unit_tile(unsigned first_dot) {
    for (unsigned dot = first_dot; dot < first_dot + 8; ++dot) {
        ppu.overflow_late = ppu.overflow;
        ppu.oam_latch = ppu.oam_buffer;
        if (ppu.oam2_reset) ppu.oam2_reset = uint8_t(ppu.oam2_reset - 1);
        if (dot <= 64) ppu_clear_step<true>(dot, false, false);
        else ppu_evaluation_step<true>(dot, false, false);
        if (dot == 63) ppu.oam2_reset = 3;
        if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
            ppu.oam2_addr = 0;
            ppu.oam2_full = 0;
        }
        ppu.oam_buffer = ppu.oam_buffer_in;
    }
}

// The sprite 0 pipeline of one second half-dot.
[[gnu::always_inline]] inline void sprite0_pipeline_step() {
    ppu.s0hit_late = ppu.s0hit;
    if (ppu.s0hit_pending2) ppu.s0hit = 1;
    ppu.s0hit_pending2 = ppu.s0hit_pending1;
    ppu.s0hit_pending1 = 0;
}

// The shifters as the tile's pixels read them: the pattern lanes are read
// at 15 - fine_x - i for pixel i, the attribute lanes at 7 - fine_x - i,
// which past bit 0 reaches the attr_latch bits that enter during the tile.
// With the attribute lanes moved up a byte over those bits, every lane is
// read at 15 - fine_x - i.
[[gnu::always_inline]] inline uint64_t tile_lanes(uint64_t lanes) {
    constexpr uint64_t attribute_lanes = 0xFFFFFFFF00000000ull;
    const uint64_t entering = ppu_background_entering[ppu.attr_latch & 3] * 0xFF;
    return (lanes & ~attribute_lanes) | ((((lanes << 8) & 0xFF00FF00FF00FF00ull) | entering) & attribute_lanes);
}

// Background pixel (bits 0-1) and palette select (bits 2-3) of the tile's
// pixel i: the lane bits at 15 - fine_x - i sit at 0, 16, 32 and 48 after
// the shift, and one multiply gathers them into bits 60-63 (the products
// of the other terms land on distinct lower bits or past the top).
[[gnu::always_inline]] inline unsigned background_bits(uint64_t lanes, unsigned fine, unsigned i) {
    const uint64_t column = (lanes >> (15 - fine - i)) & 0x0001000100010001ull;
    return unsigned((column * 0x1000200040008000ull) >> 60);
}

// The eight colours the tile composes when every sprite shifter is empty:
// the background alone (or the backdrop with the background off).
[[gnu::always_inline]] inline void compose_background(uint64_t lanes, uint8_t* opaque, uint8_t colours[8]) {
    if (!ppu.show_bg) {
        const uint8_t backdrop = ppu.palette[0] & 0x3F;
        for (unsigned i = 0; i < 8; ++i) {
            opaque[i] = 0;
            colours[i] = backdrop;
        }
        return;
    }
    const unsigned fine = ppu.fine_x & 7u;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned bits = background_bits(lanes, fine, i);
        const unsigned pixel = bits & 3u;
        opaque[i] = pixel != 0;
        colours[i] = ppu.palette[pixel ? bits : 0] & 0x3F;
    }
}

// The same with sprites in the shifters: priority, the lowest opaque slot
// and sprite 0 hit, dot by dot with the shifters and the hit pipeline.
void compose_with_sprites(uint64_t lanes, unsigned first_x, uint8_t* opaque, uint8_t colours[8]) {
    const unsigned fine = ppu.fine_x & 7u;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned bits = ppu.show_bg ? background_bits(lanes, fine, i) : 0;
        const unsigned bg_pixel = bits & 3u;
        opaque[i] = bg_pixel != 0;
        unsigned index = bg_pixel ? bits : 0;
        if (ppu.show_spr) {
            const uint64_t lo = ppu_load_slots(ppu.spr_lo), hi = ppu_load_slots(ppu.spr_hi);
            uint64_t candidates = (lo | hi) & ppu_every_byte_msb;
            if (candidates) candidates &= ppu_zero_bytes(ppu_load_slots(ppu.spr_x));
            if (candidates) {
                const unsigned slot = unsigned(std::countr_zero(candidates)) >> 3;
                const unsigned sprite_pixel = (ppu.spr_hi[slot] >> 7) << 1 | (ppu.spr_lo[slot] >> 7);
                if (slot == 0 && ppu.cur_has_s0 && ppu.can_s0hit && bg_pixel && first_x + i <= 254) {
                    ppu.s0hit_pending1 = 1;
                    ppu.can_s0hit = 0;
                }
                if (!(bg_pixel && (ppu.spr_attr[slot] & 0x20)))
                    index = (4 + (ppu.spr_attr[slot] & 3u)) * 4 + sprite_pixel;
            }
        }
        colours[i] = ppu.palette[index & 0x1F] & 0x3F;
        ppu_sprite_shift_step<true>();
        sprite0_pipeline_step();
    }
}

// One tile: the dot is a multiple of 8 (first half next) and the tile's
// dots lie in 9-252.
void render_tile(bool sprite_pixels, const TileMemory& memory) {
    const unsigned first_dot = ppu.dot + 1u;
    const unsigned first_x = first_dot - 1u;
    const unsigned row = ppu.scanline * unsigned(ppu_screen_width);
    const uint64_t lanes = ppu_load_background_lanes();

    uint8_t colours[8];
    uint8_t* opaque = ppu_bg_mask.opaque + row + first_x;
    if (sprite_pixels) {
        compose_with_sprites(tile_lanes(lanes), first_x, opaque, colours);
    } else {
        compose_background(tile_lanes(lanes), opaque, colours);
        uint64_t x = ppu_load_slots(ppu.spr_x);
        for (unsigned i = 0; i < 8; ++i) x -= ppu_nonzero_byte_ones(x);
        ppu_store_slots(ppu.spr_x, x);
        if (ppu.s0hit_pending1 | ppu.s0hit_pending2) {
            for (unsigned i = 0; i < 8; ++i) sprite0_pipeline_step();
        } else {
            ppu.s0hit_late = ppu.s0hit;
        }
    }

    // Pixels leave the colour pipeline three dots after their compose,
    // with greyscale and emphasis as they stand.
    const uint8_t pipeline[11] = {ppu.color[2], ppu.color[1], ppu.color[0], colours[0], colours[1], colours[2],
                                  colours[3], colours[4], colours[5], colours[6], colours[7]};
    const unsigned colour_mask = ppu.greyscale ? 0x30u : 0x3Fu;
    unsigned emphasis = ppu.emphasis & 7u;
    if (ppu_is_pal()) emphasis = (emphasis & 4) | (emphasis & 1) << 1 | ((emphasis >> 1) & 1);
    uint16_t* out = ppu_picture.pixels + row + first_x - 3;
    for (unsigned i = 0; i < 8; ++i) out[i] = uint16_t((pipeline[i] & colour_mask) | emphasis << 6);
    ppu.color[0] = colours[7];
    ppu.color[1] = colours[6];
    ppu.color[2] = colours[5];
    ppu.color[3] = colours[4];

    // The strobes as every read dot leaves them (read high, the write
    // strobe long down), then the fetches.
    ppu.blnk_latch = 0;
    ppu.pal_enable = 0;
    ppu.rd = 1;
    ppu.ale = 0;
    ppu.wr = 0;
    ppu.copy_v = 0;
    fetch_tile(memory);
    reload_shifters(lanes);
    sprite_unit_tile(first_dot);

    // The vertical-blank pipeline at rest, as every second half leaves it.
    ppu.vset = ppu.vblank_pending;
    ppu.vblank_pending = 0;
    ppu.vset_latch2 = !ppu.vset_latch1;
    ppu_io_decay_advance(8);
    ppu_counters.class_dots[ppu_class_render] += 8;
    ppu.dot = uint16_t(ppu.dot + 8);
}

}  // namespace

bool ppu_tiles_allowed() {
    if (cart.watches_ppu_bus || ppu_board_wants_read_strobe() || cyc_background.enabled || clock_bus.zapper.port)
        return false;
    // Pattern latches that switch on fetched tiles ask for read strobes
    // from then on; they stay on the dot steps from the start.
    const BoardFamily family = board_traits(cart.board).family;
    return family != BoardFamily::pattern_latch && family != BoardFamily::mmc5;
}

void ppu_render_tiles(uint32_t tiles, bool sprite_pixels) {
    const TileMemory memory = tile_memory();
    for (uint32_t i = 0; i < tiles; ++i) render_tile(sprite_pixels, memory);
}
