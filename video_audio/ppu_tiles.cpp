// Plain rendering a tile (eight dots) at a time. Within a tile of the render
// class the dot's work falls into groups that never read each other's
// latches: the background fetch (bus, address latch, pattern address,
// planes, shifters, v), the sprite unit's clear and evaluation (OAM
// buffers, secondary OAM, overflow), and the pixels (colour pipeline,
// sprite shifters, sprite 0 hit). Each group runs for the whole tile on
// its own, the fetch as its four reads in bus order, the pixels straight
// from the shifters, and the tile ends with every latch where stepping its
// sixteen half-dots leaves it, the background layer's pipeline with them.
// Boards that are told of bus changes or read strobes and the Zapper stay
// on the dot steps, but for pattern latches, which the run tells of each
// pattern read in bus order.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "video_audio/ppu_sprite_ranges.h"
#include "video_audio/ppu_tile_fetch.h"

namespace {

// The sprite unit over the tile's dots one step a dot, with the OAM
// latches each half-dot moves and the overflow flag's late copy: for the
// tiles whose state the bulk steps below do not take.
void sprite_unit_stepped(unsigned first_dot) {
    for (unsigned dot = first_dot; dot < first_dot + 8; ++dot) {
        ppu.overflow_late = ppu.overflow;
        ppu.oam_latch = ppu.oam_buffer;
        if (ppu.oam2_reset) ppu.oam2_reset = uint8_t(ppu.oam2_reset - 1);
        if (dot <= 64)
            ppu_clear_step<true>(dot, false, false);
        else
            ppu_evaluation_step<true>(dot, false, false);
        if (dot == 63) ppu.oam2_reset = 3;
        if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
            ppu.oam2_addr = 0;
            ppu.oam2_full = 0;
        }
        ppu.oam_buffer = ppu.oam_buffer_in;
    }
}

// The clear's tiles: four dots a tile, each odd dot putting $FF on the
// OAM buffer, each even dot writing it to secondary OAM and moving the
// address on until secondary OAM is full. Where the address does not go
// past the end, the writes are one fill.
[[gnu::always_inline]] inline void clear_tiles(uint32_t tiles) {
    const unsigned bytes = 4 * tiles;
    if (!ppu.oam2_full && ppu.oam2_addr + bytes <= 32) {
        std::memset(ppu.oam2 + ppu.oam2_addr, 0xFF, bytes);
        ppu.oam2_addr = uint8_t(ppu.oam2_addr + bytes);
        // The step past the last byte wraps the address and marks it full.
        if (ppu.oam2_addr == 32) {
            ppu.oam2_addr = 0;
            ppu.oam2_full = 1;
        }
    } else {
        for (unsigned i = 0; i < bytes; ++i) {
            ppu_oam2_at_addr() = 0xFF;
            if (!ppu.oam2_full) ppu_oam2_advance();
        }
    }
    ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = 0xFF;
    ppu.overflow_late = ppu.overflow;
}

// The evaluation's latches, held in locals over a tile.
struct Evaluation {
    unsigned oam_addr;
    unsigned oam2_addr;
    bool oam2_full;
    unsigned tick;
    bool wrapped;
    bool nine;
    bool overflow;
};

[[gnu::always_inline]] inline void evaluation_oam2_advance(Evaluation& e) {
    if (e.oam2_addr >= 31) {
        e.oam2_addr = 0;
        e.oam2_full = true;
    } else {
        e.oam2_addr += 1;
    }
}

// The even dot of an evaluation pair: the byte b read on the odd dot
// before it is copied to secondary OAM (or, once it is full, secondary OAM
// is read instead) and tested; the result is the OAM buffer's new byte.
// What ppu_evaluation_step does with the views on and no corruption.
[[gnu::always_inline]] inline uint8_t evaluation_even_dot(Evaluation& e, uint8_t b, unsigned dot, unsigned height) {
    const unsigned a2 = e.oam2_addr & 31u;
    unsigned n = e.oam_addr;
    uint8_t buffer = b;
    const bool full = e.oam2_full;
    if (full)
        buffer = ppu.oam2[a2];
    else
        ppu.oam2[a2] = b;
    if (e.tick == 0) {
        ppu.sprite_row = uint16_t(ppu.scanline - b);
        const bool in_range = !e.nine && ppu.sprite_row < height;
        if (in_range) {
            if (full) {
                e.nine = true;
                e.overflow = true;
            } else {
                evaluation_oam2_advance(e);
                if (dot == 66) ppu.next_has_s0 = 1;
            }
            n += 1;
            e.tick = 1;
        } else {
            if (dot == 66) ppu.next_has_s0 = 0;
            if (!full || e.nine) n = (n + 4) & ~3u;
            // After eight sprites a miss steps entry and byte together
            // (the overflow-search defect).
            else
                n = (n & 3) != 3 ? n + 5 : n + 1;
        }
    } else if (e.tick < 3) {
        e.tick += 1;
        n += 1;
        if (!full) evaluation_oam2_advance(e);
    } else {
        e.tick = 0;
        const bool y_in_range = uint16_t(ppu.scanline - b) < height;
        if (!full) {
            n = y_in_range ? n + 1 : (n + 1) & ~3u;
            evaluation_oam2_advance(e);
        } else {
            n = y_in_range ? n + 4 : (n + 1) & ~3u;
        }
    }
    if (n > 255 && (n & 0xFF) < 4) e.wrapped = true;
    e.oam_addr = n & 0xFFu;
    return buffer;
}

// Four odd/even pairs read and tested one after the other, for tiles that
// find an entry in range, search past a full secondary OAM, or start off
// an entry's first byte; the tile starts before the last entry is passed.
inline void evaluation_tile_by_bytes(unsigned first_dot) {
    Evaluation e{ppu.oam_addr, ppu.oam2_addr,      ppu.oam2_full != 0, ppu.eval_tick,
                 false,        ppu.eval_nine != 0, ppu.overflow != 0};
    const unsigned height = ppu_sprite_height();
    bool overflow_before_last = e.overflow;
    uint8_t read = 0, buffer = 0;
    for (unsigned pair = 0; pair < 4; ++pair) {
        overflow_before_last = e.overflow;
        if (e.wrapped) {
            // Past the last entry the address steps a whole entry a pair.
            read = ppu.oam[e.oam_addr];
            e.oam_addr = (e.oam_addr + 4) & 0xFCu;
            buffer = ppu.oam2[e.oam2_addr & 31u];
            continue;
        }
        read = ppu.oam[e.oam_addr];
        buffer = evaluation_even_dot(e, read, first_dot + 2 * pair + 1, height);
    }
    ppu.oam_addr = uint8_t(e.oam_addr);
    ppu.oam2_addr = uint8_t(e.oam2_addr);
    ppu.oam2_full = e.oam2_full;
    ppu.eval_tick = uint8_t(e.tick);
    ppu.eval_wrapped = e.wrapped;
    ppu.eval_nine = e.nine;
    ppu.overflow = e.overflow;
    ppu.overflow_late = overflow_before_last;
    ppu.oam_latch = read;
    ppu.oam_buffer = ppu.oam_buffer_in = buffer;
}

// Evaluation tiles from first_dot (odd, in 65-249), up to `tiles` of them
// over the line whose in-range mask is in_range; returns how many ran. A
// tile is four odd/even pairs: the odd dot reads OAM at the address into
// the buffer, the even dot tests it. Whole entries that miss, by the mask
// or because a ninth sprite was found already, leave only the last one's
// traces: its Y byte in the latches, in sprite_row and, while secondary
// OAM has room, in secondary OAM; so a run of them goes in one step. Once
// every entry has been seen only the address moves, a whole entry a pair.
inline uint32_t evaluation_tiles(unsigned first_dot, uint32_t tiles, uint64_t in_range) {
    if (first_dot == 65) {
        ppu.eval_odd_corrupt = 0;
        ppu.eval_wrapped = 0;
        ppu.eval_nine = 0;
    }
    const unsigned n = ppu.oam_addr;
    uint8_t read, buffer;
    if (ppu.eval_wrapped) {
        const unsigned last_entry = ((n + 4) & 0xFCu) + 16 * (tiles - 1);
        read = ppu.oam[(last_entry + 8) & 0xFFu];
        ppu.oam_addr = uint8_t(last_entry + 12);
        buffer = ppu.oam2[ppu.oam2_addr & 31u];
    } else {
        // Whole tiles of missing entries from an entry's first byte, up to
        // the last entry.
        uint32_t missing = 0;
        if ((n & 3) == 0 && n <= 240 && ppu.eval_tick == 0 && (ppu.eval_nine || !ppu.oam2_full)) {
            missing = (256 - n) / 16;
            const uint64_t ahead = in_range >> (n >> 2);
            if (!ppu.eval_nine && ahead != 0)
                missing = std::min<uint32_t>(missing, unsigned(std::countr_zero(ahead)) / 4);
            missing = std::min(missing, tiles);
        }
        if (missing == 0) {
            evaluation_tile_by_bytes(first_dot);
            return 1;
        }
        const unsigned end = n + 16 * missing;
        read = ppu.oam[end - 4];
        ppu.sprite_row = uint16_t(ppu.scanline - read);
        if (first_dot == 65) ppu.next_has_s0 = 0;
        if (ppu.oam2_full) {
            buffer = ppu.oam2[ppu.oam2_addr & 31u];
        } else {
            buffer = read;
            ppu.oam2[ppu.oam2_addr & 31u] = read;
        }
        ppu.eval_wrapped = end == 256;
        ppu.oam_addr = uint8_t(end);
        tiles = missing;
    }
    ppu.overflow_late = ppu.overflow;
    ppu.oam_latch = read;
    ppu.oam_buffer = ppu.oam_buffer_in = buffer;
    return tiles;
}

// The sprite unit over `tiles` tiles from first_dot (odd, in 9-249): the
// clear of dots 1-64 and the evaluation of dots 65-256 in bulk, with
// secondary OAM's address reset at the end of each; a state with a reset countdown or
// the odd-dot corruption flag dot by dot. It reads and writes nothing the
// background fetch or the pixels touch, so it runs for the whole run at
// once.
void sprite_unit_tiles(unsigned first_dot, uint32_t tiles) {
    const unsigned end = first_dot + 8 * tiles;
    unsigned dot = first_dot;
    while (dot < end && dot < 65) {
        if (ppu.oam2_reset || ppu.eval_odd_corrupt) {
            sprite_unit_stepped(dot);
            dot += 8;
            continue;
        }
        // The clear leaves both flags as they are, so the rest of it runs
        // at once.
        const unsigned clear_end = std::min(end, 65u);
        clear_tiles((clear_end - dot) / 8);
        dot = clear_end;
        // Dot 63 starts the reset's countdown, which ends with dot 64.
        if (dot == 65) {
            ppu.oam2_addr = 0;
            ppu.oam2_full = 0;
        }
    }
    if (dot == end) return;
    const uint64_t in_range = ppu_sprite_line_masks()[ppu.scanline];
    while (dot < end) {
        if (ppu.oam2_reset || ppu.eval_odd_corrupt) {
            sprite_unit_stepped(dot);
            dot += 8;
        } else {
            dot += 8 * evaluation_tiles(dot, (end - dot) / 8, in_range);
        }
    }
    // Dot 255 starts the reset's countdown, which ends with dot 256.
    if (end == 257) {
        ppu.oam2_addr = 0;
        ppu.oam2_full = 0;
    }
}

// The sprite 0 pipeline of one second half-dot.
[[gnu::always_inline]] inline void sprite0_pipeline_step() {
    ppu.s0hit_late = ppu.s0hit;
    if (ppu.s0hit_pending2) ppu.s0hit = 1;
    ppu.s0hit_pending2 = ppu.s0hit_pending1;
    ppu.s0hit_pending1 = 0;
}

// The sprite 0 hit moving down its pipeline one step a dot through a
// tile's eight dots, a hit composed at pixel hit_at (8: none) entering it
// at that dot. With nothing in it and nothing entering, eight steps leave
// only the late flag caught up.
[[gnu::always_inline]] inline void sprite0_pipeline_tile(unsigned hit_at) {
    if (ppu.s0hit_pending1 | ppu.s0hit_pending2 | (hit_at < 8)) {
        for (unsigned i = 0; i < 8; ++i) {
            if (i == hit_at) ppu.s0hit_pending1 = 1;
            sprite0_pipeline_step();
        }
    } else {
        ppu.s0hit_late = ppu.s0hit;
    }
}

// The shifters as the tile's pixels read them: the pattern lanes are read
// at 15 - fine_x - i for pixel i, the attribute lanes at 7 - fine_x - i,
// which past bit 0 reaches the attr_latch bits that enter during the tile.
// With the attribute lanes moved up a byte over those bits (`entering`:
// attr_latch's two bits in every bit of their lanes), every lane is read at
// 15 - fine_x - i.
[[gnu::always_inline]] inline uint64_t tile_lanes(uint64_t lanes, uint64_t entering) {
    constexpr uint64_t attribute_lanes = 0xFFFFFFFF00000000ull;
    return (lanes & ~attribute_lanes) | ((((lanes << 8) & 0xFF00FF00FF00FF00ull) | entering) & attribute_lanes);
}

// A byte's bits spread out, bit 7 - i going to pixel i: as nibbles (bit
// 4i of a word) and as bytes (0 or 1).
constexpr std::array<uint32_t, 256> nibble_spread = [] {
    std::array<uint32_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i) table[b] |= uint32_t((b >> (7 - i)) & 1) << (4 * i);
    return table;
}();
constexpr std::array<std::array<uint8_t, 8>, 256> byte_spread = [] {
    std::array<std::array<uint8_t, 8>, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i) table[b][i] = uint8_t((b >> (7 - i)) & 1);
    return table;
}();
// A plane byte's bits each moved to the low bit of a pair, bit j to bit
// 2j: with the high plane's moved up one more, a tile row's two-bit pattern
// values, pixel 0's at the top.
constexpr std::array<uint16_t, 256> pair_spread = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned j = 0; j < 8; ++j) table[b] |= uint16_t(((b >> j) & 1) << (2 * j));
    return table;
}();

// The tile's eight background palette indices, nibble i for pixel i (0
// where the pixel is transparent), and the background mask's eight bytes.
// Pixel i reads every lane at bit 15 - fine_x - i, so the eight bits of a
// lane the tile reads form one byte, pixel 0 at its top.
[[gnu::always_inline]] inline uint32_t background_indices(uint64_t lanes, unsigned fine_x, uint8_t* opaque) {
    const uint64_t bytes = (lanes >> (8 - fine_x)) & 0x00FF00FF00FF00FFull;
    const unsigned lo = unsigned(bytes) & 0xFF, hi = unsigned(bytes >> 16) & 0xFF;
    const unsigned attribute_lo = unsigned(bytes >> 32) & 0xFF, attribute_hi = unsigned(bytes >> 48);
    std::memcpy(opaque, byte_spread[lo | hi].data(), 8);
    const uint32_t indices = nibble_spread[lo] | nibble_spread[hi] << 1 | nibble_spread[attribute_lo] << 2 |
                             nibble_spread[attribute_hi] << 3;
    return indices & (nibble_spread[lo | hi] * 0xF);
}

// The shifters' low bytes after a tile's eight shifts and the last commit:
// the pattern lanes hold the planes it fetched (lo | hi << 16), every bit of
// the attribute lanes attr_latch's bit as the tile began.
[[gnu::always_inline]] inline uint64_t background_low_bytes(uint32_t planes, unsigned attr_latch) {
    constexpr uint64_t attribute_lanes = 0xFFFFFFFF00000000ull;
    return uint64_t(planes) | (ppu_background_entering[attr_latch & 3] * 0xFF & attribute_lanes);
}

// A fetched tile's eight palette indices once it is through the shifters
// (nibble i for pixel i, 0 where transparent).
[[gnu::always_inline]] inline uint32_t shown_tile(unsigned lo_plane, unsigned hi_plane, unsigned attribute) {
    return nibble_spread[lo_plane] | nibble_spread[hi_plane] << 1 | nibble_spread[lo_plane | hi_plane] * (attribute << 2);
}

// The palette's colours with the picture values they leave the pipeline
// as. Palette, greyscale and emphasis change only by register writes, which
// catch the PPU up first, so they hold over a run of tiles; where a game
// polls the PPU runs are short, so the tables are kept and built again only
// when what they come from differs.
struct TileColours {
    uint8_t palette[32];  // the entries they were built from
    uint8_t greyscale;
    unsigned emphasis_bits;  // the emphasis as the picture holds it
    unsigned colour_mask;    // greyscale
    uint8_t colour[32];
    uint16_t background_pixel[16];  // a background entry's picture value
    // Four neighbouring background pixels' picture values by their
    // attribute and their two-bit pattern values (the first pixel's at
    // bits 7-6), so a fetched tile's eight pixels take two lookups.
    uint16_t background_quad[4][256][4];
};

void build_background_quads(TileColours& colours) {
    for (unsigned attribute = 0; attribute < 4; ++attribute)
        for (unsigned pixels = 0; pixels < 256; ++pixels)
            for (unsigned i = 0; i < 4; ++i) {
                const unsigned pixel = (pixels >> (6 - 2 * i)) & 3;
                colours.background_quad[attribute][pixels][i] =
                    colours.background_pixel[pixel ? attribute * 4 + pixel : 0];
            }
}

// Runs ask for the tables far more often than the palette changes: a
// compare word by word, inline.
static_assert(sizeof ppu.palette == 32);
[[gnu::always_inline]] inline bool same_palette(const uint8_t* a, const uint8_t* b) {
    uint64_t differ = 0;
    for (size_t i = 0; i < 32; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    return differ == 0;
}

const TileColours& tile_colours() {
    static TileColours colours;
    static bool built = false;
    unsigned emphasis = ppu.emphasis & 7u;
    if (ppu_is_pal()) emphasis = (emphasis & 4) | (emphasis & 1) << 1 | ((emphasis >> 1) & 1);
    const unsigned emphasis_bits = emphasis << 6;
    if (built && colours.greyscale == ppu.greyscale && colours.emphasis_bits == emphasis_bits &&
        same_palette(colours.palette, ppu.palette))
        return colours;
    built = true;
    std::memcpy(colours.palette, ppu.palette, sizeof colours.palette);
    colours.greyscale = ppu.greyscale;
    colours.emphasis_bits = emphasis_bits;
    colours.colour_mask = ppu.greyscale ? 0x30u : 0x3Fu;
    for (unsigned i = 0; i < 32; ++i) colours.colour[i] = ppu.palette[i] & 0x3F;
    for (unsigned i = 0; i < 16; ++i)
        colours.background_pixel[i] = uint16_t((colours.colour[i] & colours.colour_mask) | emphasis_bits);
    build_background_quads(colours);
    return colours;
}

[[gnu::always_inline]] inline uint16_t picture_value(const TileColours& tables, unsigned colour) {
    return uint16_t((colour & tables.colour_mask) | tables.emphasis_bits);
}

// A colour pipeline over a tile: the three stages it holds leave first,
// then the first five of the tile's colours; the last four stay in it,
// the newest at stage 0.
[[gnu::always_inline]] inline void pipeline_out_stages(const TileColours& tables, const uint8_t* stage, uint16_t* out) {
    out[0] = picture_value(tables, stage[2]);
    out[1] = picture_value(tables, stage[1]);
    out[2] = picture_value(tables, stage[0]);
}

// The tile with no sprite showing, through a pipeline: the background
// alone (or the backdrop with the background off), straight from the
// palette entries the indices name.
[[gnu::always_inline]] inline void pipeline_background(const TileColours& tables, uint32_t indices, uint8_t* stage,
                                                       uint16_t* out) {
    pipeline_out_stages(tables, stage, out);
    for (unsigned i = 0; i < 5; ++i) out[3 + i] = tables.background_pixel[(indices >> (4 * i)) & 0xF];
    stage[3] = tables.colour[(indices >> 16) & 0xF];
    stage[2] = tables.colour[(indices >> 20) & 0xF];
    stage[1] = tables.colour[(indices >> 24) & 0xF];
    stage[0] = tables.colour[indices >> 28];
}

// The same with the tile's colours composed with its sprites.
[[gnu::always_inline]] inline void pipeline_colours(const TileColours& tables, const uint8_t colours[8], uint8_t* stage,
                                                    uint16_t* out) {
    pipeline_out_stages(tables, stage, out);
    for (unsigned i = 0; i < 5; ++i) out[3 + i] = picture_value(tables, colours[i]);
    stage[3] = colours[4];
    stage[2] = colours[5];
    stage[1] = colours[6];
    stage[0] = colours[7];
}

// The sprite slots that show pixels within the tile, lowest slot first.
// Slot i shows pixel j of the tile once its X counter c has run out
// (j >= c), bit 7 - (j - c) of its planes: shifted right by c, bit 7 - j.
struct TileSprites {
    unsigned count;
    uint8_t slot[8];
    uint8_t lo[8];
    uint8_t hi[8];
};

// The slots that show a pixel within the tile: $80 in the byte of each
// whose X counter runs out before the tile's end and whose planes hold a
// pixel.
[[gnu::always_inline]] inline uint64_t showing_slots() {
    constexpr uint64_t counter_high_bits = 0xF8F8F8F8F8F8F8F8ull;
    const uint64_t x = ppu_load_slots(ppu.spr_x);
    const uint64_t planes = ppu_load_slots(ppu.spr_lo) | ppu_load_slots(ppu.spr_hi);
    return ppu_zero_bytes(x & counter_high_bits) & ~ppu_zero_bytes(planes) & ppu_every_byte_msb;
}

// The lowest slot flagged in a word of slot flags, and its flag: slot i is
// the word's i-th byte in memory.
[[gnu::always_inline]] inline unsigned first_flagged_slot(uint64_t flags) {
    if constexpr (std::endian::native == std::endian::little) return unsigned(std::countr_zero(flags)) / 8;
    else return unsigned(std::countl_zero(flags)) / 8;
}
[[gnu::always_inline]] inline uint64_t slot_flag(unsigned slot) {
    if constexpr (std::endian::native == std::endian::little) return ppu_every_byte_msb & (uint64_t(0xFF) << 8 * slot);
    else return ppu_every_byte_msb & (uint64_t(0xFF) << 8 * (7 - slot));
}

[[gnu::always_inline]] inline TileSprites tile_sprites(uint64_t showing) {
    TileSprites sprites;
    sprites.count = 0;
    while (showing) {
        const unsigned slot = first_flagged_slot(showing);
        showing &= ~slot_flag(slot);
        const unsigned counter = ppu.spr_x[slot];
        sprites.slot[sprites.count] = uint8_t(slot);
        sprites.lo[sprites.count] = uint8_t(ppu.spr_lo[slot] >> counter);
        sprites.hi[sprites.count] = uint8_t(ppu.spr_hi[slot] >> counter);
        sprites.count += 1;
    }
    return sprites;
}

// The slots after the tile's eight shift steps: a counter of 8 or more
// counts down by 8; one below runs out and the planes shift out the rest,
// which leaves empty planes as they were.
[[gnu::always_inline]] inline void advance_sprite_slots(uint64_t showing) {
    while (showing) {
        const unsigned slot = first_flagged_slot(showing);
        showing &= ~slot_flag(slot);
        const unsigned shift = 8 - ppu.spr_x[slot];
        ppu.spr_lo[slot] = uint8_t(unsigned(ppu.spr_lo[slot]) << shift);
        ppu.spr_hi[slot] = uint8_t(unsigned(ppu.spr_hi[slot]) << shift);
    }
    ppu_count_down_sprite_x(8);
}

// The tile's colours with sprites showing: priority against the
// background and the lowest opaque slot. Returns the pixel at which sprite
// 0 hits (8: none).
unsigned compose_with_sprites(const TileColours& tables, uint32_t indices, unsigned first_x, const TileSprites& sprites,
                              uint8_t colours[8]) {
    // Bit 7 - i: some slot's pixel i is opaque; the other pixels show the
    // background alone.
    unsigned covered = 0;
    for (unsigned k = 0; k < sprites.count; ++k) covered |= sprites.lo[k] | sprites.hi[k];
    for (unsigned i = 0; i < 8; ++i) colours[i] = tables.colour[(indices >> (4 * i)) & 0xF];
    unsigned hit_at = 8;
    while (covered) {
        const unsigned bit = unsigned(std::bit_width(covered)) - 1;
        covered &= ~(1u << bit);
        const unsigned i = 7 - bit;
        unsigned index = (indices >> (4 * i)) & 0xF;
        const unsigned bg_pixel = index & 3u;
        for (unsigned k = 0; k < sprites.count; ++k) {
            const unsigned sprite_pixel = ((sprites.hi[k] >> bit) & 1u) << 1 | ((sprites.lo[k] >> bit) & 1u);
            if (!sprite_pixel) continue;
            const unsigned slot = sprites.slot[k];
            // Only the lowest opaque slot counts, even when it sits behind
            // the background.
            if (slot == 0 && ppu.cur_has_s0 && ppu.can_s0hit && bg_pixel && first_x + i <= 254) {
                hit_at = i;
                ppu.can_s0hit = 0;
            }
            if (!(bg_pixel && (ppu.spr_attr[slot] & 0x20))) index = (4 + (ppu.spr_attr[slot] & 3u)) * 4 + sprite_pixel;
            break;
        }
        colours[i] = tables.colour[index & 0x1F];
    }
    return hit_at;
}

// The background's pattern and attribute fetches of a run of tiles, with
// the scroll and the latches the fetch leaves held in locals. Within a
// visible line's tiles only coarse X moves (and the name table with it at
// the 32-tile wrap), so the fine-Y row and the table half hold.
struct TileFetch {
    unsigned v;
    uint8_t attribute;
    uint8_t lo_plane, hi_plane;
    unsigned hi_address;  // the last read's address, left on the bus
    // Coarse Y's part of the attribute byte's offset and of the quadrant's
    // shift, which hold over the run.
    unsigned attribute_row = 0x03C0 | ((v >> 4) & 0x38);
    unsigned attribute_row_shift = ((v >> 6) & 1) * 4;

    // The name-table and attribute reads of the tile at v, straight from
    // the page: the attribute, the high plane's address, and the low
    // plane's returned.
    [[gnu::always_inline]] unsigned read_names(const TileMemory& memory, unsigned pattern_base) {
        const uint8_t* nametable = memory.nametable[(v >> 10) & 3];
        const unsigned tile = nametable[v & 0x03FF];
        const unsigned attribute_byte = nametable[attribute_row | ((v >> 2) & 7)];
        attribute = uint8_t((attribute_byte >> (attribute_row_shift | (v & 2))) & 3);
        const unsigned lo_address = pattern_base | tile << 4;
        hi_address = lo_address | 0x0008u;
        return lo_address;
    }

    // The attributes of a name table's row of 32 tiles (the one of v's
    // coarse Y), two bits a tile, the first lowest. The row's eight
    // attribute bytes each hold the quadrants of four tiles' left and
    // right pairs.
    uint64_t row_attribute_bits(const uint8_t* nametable) const {
        uint64_t bytes;
        std::memcpy(&bytes, nametable + attribute_row, sizeof bytes);
        if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
        const uint64_t quadrants = (bytes >> attribute_row_shift) & 0x0F0F0F0F0F0F0F0Full;
        const uint64_t left = quadrants & 0x0303030303030303ull, right = quadrants & 0x0C0C0C0C0C0C0C0Cull;
        return left * 0x05 | right * 0x14;
    }

    // The name-table bytes of a run's tiles straight from the pages, from
    // v's on and over the wrap into the next table, and their attributes,
    // two bits a tile, v's lowest. A run of at most 31 tiles reads no
    // further than the next table's column 30, so the two rows' attributes
    // fit in one word. The names go to the caller's 64 bytes, so the record
    // stays in registers.
    const uint8_t* names = nullptr;
    uint64_t row_attributes = 0;

    void find_rows(const TileMemory& memory, uint8_t* row_names) {
        const unsigned table = (v >> 10) & 3, coarse_x = v & 0x1F;
        const uint8_t* here = memory.nametable[table];
        const uint8_t* next = memory.nametable[table ^ 1];
        std::memcpy(row_names, here + (v & 0x03E0), 32);
        std::memcpy(row_names + 32, next + (v & 0x03E0), 32);
        names = row_names + coarse_x;
        row_attributes = row_attribute_bits(here) >> 2 * coarse_x;
        if (coarse_x) row_attributes |= row_attribute_bits(next) << (64 - 2 * coarse_x);
    }

    // The four reads of a run's tile straight from the pages (its rows
    // found); v moves on once for the run.
    [[gnu::always_inline]] void plain(const TileMemory& memory, unsigned pattern_base, uint32_t tile) {
        const unsigned name = names[tile];
        attribute = uint8_t(row_attributes & 3);
        row_attributes >>= 2;
        const unsigned lo_address = pattern_base | name << 4;
        hi_address = lo_address | 0x0008u;
        const uint8_t* pattern = memory.pattern[lo_address >> 10];
        lo_plane = pattern[lo_address & 0x03FF];
        hi_plane = pattern[hi_address & 0x03FF];
    }

    // The same from a pattern table whose four pages lie one after another
    // (table_row: the table's start at the fine-Y row), the planes at one
    // offset from it. The address the reads leave on the bus is not kept:
    // only tiles that a plain fetch follows take this.
    [[gnu::always_inline]] void plain_in_table(const uint8_t* table_row, uint32_t tile) {
        const unsigned name = names[tile];
        attribute = uint8_t(row_attributes & 3);
        row_attributes >>= 2;
        lo_plane = table_row[name << 4];
        hi_plane = table_row[name << 4 | 0x0008u];
    }

    // v past a run's tiles: coarse X on, into the next table past column 31.
    void pass_tiles(uint32_t tiles) {
        const unsigned coarse_x = (v & 0x1F) + tiles;
        v = coarse_x < 32 ? v + tiles : ((v & ~0x001Fu) ^ 0x0400) | (coarse_x - 32);
    }

    // The same on a board with pattern latches, the patterns through them.
    [[gnu::always_inline]] void latched(TileMemory& memory, unsigned pattern_base) {
        const unsigned lo_address = read_names(memory, pattern_base);
        lo_plane = latch_pattern_read(uint16_t(lo_address), memory);
        hi_plane = latch_pattern_read(uint16_t(hi_address), memory);
    }

    // The same through the bus reads, which leave their latches as they go.
    [[gnu::always_inline]] void through_bus(TileMemory& memory) {
        ppu.v = uint16_t(v);
        fetch_tile_through_bus(memory);
        attribute = ppu.attribute;
        lo_plane = ppu.lo_plane;
        hi_plane = ppu.hi_plane;
    }

    // The same from the MMC5's answers to the tile's reads.
    [[gnu::always_inline]] void from_mmc5(const FetchedTileBytes& bytes, unsigned pattern_base) {
        attribute = uint8_t((bytes.attribute >> (attribute_row_shift | (v & 2))) & 3);
        lo_plane = bytes.lo_plane;
        hi_plane = bytes.hi_plane;
        hi_address = pattern_base | unsigned(bytes.nametable) << 4 | 0x0008u;
    }

    // The latches the last plain fetch leaves.
    void store_plain() const {
        ppu.attribute = attribute;
        ppu.lo_plane = lo_plane;
        ppu.hi_plane = ppu.fetch_data = hi_plane;
        ppu.par_chr = uint16_t(hi_address);
        ppu.octal_latch = uint8_t(hi_address);
        ppu.vbus = uint16_t((hi_address & 0xFF00) | hi_plane);
        ppu.commit = 0;
    }

    [[gnu::always_inline]] void coarse_x_increment() {
        v = ppu_next_tile(v);
    }
};

// A fetched tile leaves the shifters' top 16 - fine_x dots after its
// fetch began, so the tile fetched in a run's tile t shows whole from the
// run's dot 8t + 16 - fine_x on, over whichever tiles it straddles. A run
// puts each fetched tile's pixels there as it fetches it and lays the
// tiles with sprites showing over them, in a buffer from the run's first
// dot that takes what lands past the run's end, which later dots put out.
struct RunPixels {
    static constexpr unsigned max_tiles = 31;  // dots 9-256
    // Room for the tile that was in the shifters' high bytes as the run
    // began, which starts up to seven dots before it.
    static constexpr unsigned before = 8;
    uint16_t picture[before + 8 * max_tiles + 16];
    uint8_t opaque[before + 8 * max_tiles + 16];
};

// The tiles a run fetched, as it keeps them for the tiles with sprites,
// the background layer and the shifters at its end: tile k is the one
// fetched in the run's tile k - 2, the first two the ones in the shifters
// as the run begins.
struct FetchedTiles {
    uint8_t lo[RunPixels::max_tiles + 2];
    uint8_t hi[RunPixels::max_tiles + 2];
    uint8_t attribute[RunPixels::max_tiles + 2];

    void set(uint32_t k, unsigned lo_plane, unsigned hi_plane, unsigned tile_attribute) {
        lo[k] = uint8_t(lo_plane);
        hi[k] = uint8_t(hi_plane);
        attribute[k] = uint8_t(tile_attribute & 3);
    }
    // The planes as the shifters' low bytes hold them.
    uint32_t planes(uint32_t k) const { return uint32_t(lo[k]) | uint32_t(hi[k]) << 16; }
    uint32_t indices(uint32_t k) const { return shown_tile(lo[k], hi[k], attribute[k]); }
};

// A fetched tile's eight pixels and background mask.
[[gnu::always_inline]] inline void put_fetched_tile(const TileColours& tables, unsigned lo_plane, unsigned hi_plane,
                                                    unsigned attribute, uint16_t* pixels, uint8_t* opaque) {
    const auto& quads = tables.background_quad[attribute];
    const unsigned values = pair_spread[lo_plane] | pair_spread[hi_plane] << 1;
    std::memcpy(pixels, quads[values >> 8], 8);
    std::memcpy(pixels + 4, quads[values & 0xFF], 8);
    std::memcpy(opaque, byte_spread[lo_plane | hi_plane].data(), 8);
}
[[gnu::always_inline]] inline void put_fetched_tile(const TileColours& tables, unsigned lo_plane, unsigned hi_plane,
                                                    unsigned attribute, RunPixels& out, unsigned at) {
    put_fetched_tile(tables, lo_plane, hi_plane, attribute, out.picture + at, out.opaque + at);
}

// n elements, part <= n <= 2 * part, as two overlapping copies of part.
template <size_t part, typename T>
[[gnu::always_inline]] inline void copy_in_two_parts(T* to, const T* from, unsigned n) {
    std::memcpy(to, from, part * sizeof(T));
    std::memcpy(to + n - part, from + n - part, part * sizeof(T));
}

// The fine-Y row of the background's pattern table where its four pages
// lie one after another in memory, as one CHR-ROM or CHR-RAM mapped in
// order leaves them; null where they do not.
const uint8_t* in_order_table_row(const TileMemory& memory, unsigned pattern_base) {
    const unsigned first = pattern_base >> 10;
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory.pattern[first]);
    for (unsigned k = 1; k < 4; ++k)
        if (reinterpret_cast<uintptr_t>(memory.pattern[first + k]) != start + 0x400 * k) return nullptr;
    return memory.pattern[first] + (pattern_base & 0x03FF);
}

// Where a run's fetches read: straight from the pages, through the pattern
// latches, through the bus reads, or from the MMC5, which answers the
// run's reads at once.
enum class TileSource { plain, latches, bus, mmc5 };

// `tiles` whole tiles from a dot that is a multiple of 8 (first half next),
// their dots in 9-256. The sprite unit has run for them already; what a
// tile's eight dots leave that no later tile changes (the strobes, the
// vertical-blank pipeline at rest, the decay clock, the counters) is
// settled once for the run.
template <bool sprite_pixels, TileSource source>
void render_tile_run(uint32_t tiles, TileMemory memory, const TileColours& tables) {
    if (tiles == 0) __builtin_unreachable();  // callers pass at least one
    const unsigned row = ppu.scanline * unsigned(ppu_screen_width);
    const unsigned first_x = ppu.dot;
    const bool show_bg = ppu.show_bg;
    // A hidden background shows every pixel transparent. Without sprite
    // pixels the tiles are laid as fetched and the backdrop put out in
    // their place at the end.
    const unsigned shown_planes = show_bg || !sprite_pixels ? 0xFFu : 0u;
    const unsigned fine_x = ppu.fine_x & 7u;
    const bool layer = cyc_background.enabled;
    const unsigned pattern_base = (ppu.bg_table ? 0x1000u : 0u) | ((ppu.v >> 12) & 7);
    TileFetch fetch{ppu.v, ppu.attribute, ppu.lo_plane, ppu.hi_plane, 0};
    uint8_t row_names[64];
    if constexpr (source == TileSource::plain) fetch.find_rows(memory, row_names);
    // Nothing in the run but its fetches reaches the MMC5: it answers them
    // all before the pixels are laid down.
    FetchedTileBytes mmc5_tiles[RunPixels::max_tiles];
    if constexpr (source == TileSource::mmc5)
        board_mmc5_fetch_tiles(uint16_t(fetch.v), pattern_base, tiles, ppu.ciram, mmc5_tiles);
    const uint64_t lanes_at_start = ppu_load_background_lanes();
    RunPixels out;

    set_read_dot_strobes();
    // The three colours the pipeline holds leave first.
    uint16_t* const picture = ppu_picture.pixels + row + first_x;
    picture[-3] = picture_value(tables, ppu.color[2]);
    picture[-2] = picture_value(tables, ppu.color[1]);
    picture[-1] = picture_value(tables, ppu.color[0]);
    // The two tiles in the shifters as the run begins: their pattern lanes'
    // high and low bytes. The attribute lanes hold one attribute byte, the
    // older tile's, and fill from attr_latch for the newer one.
    const unsigned attribute_bits = unsigned(lanes_at_start >> 32) & 0xFF,
                   attribute_high_bits = unsigned(lanes_at_start >> 48) & 0xFF;
    FetchedTiles fetched;
    fetched.set(0, unsigned(lanes_at_start >> 8) & 0xFF, unsigned(lanes_at_start >> 24) & 0xFF,
                (attribute_bits & 1) | (attribute_high_bits & 1) << 1);
    fetched.set(1, unsigned(lanes_at_start) & 0xFF, unsigned(lanes_at_start >> 16) & 0xFF, ppu.attr_latch);
    // The older tile shows as a fetched one where its attribute bits agree,
    // as they do wherever the shifters took it whole; where they do not, the
    // run's first tile is read from the shifters pixel by pixel.
    const bool mixed_attribute = ((attribute_bits + 1) & 0xFE) != 0 || ((attribute_high_bits + 1) & 0xFE) != 0;
    uint32_t mixed_indices = 0;
    if (mixed_attribute) [[unlikely]] {
        if (show_bg)
            mixed_indices = background_indices(tile_lanes(lanes_at_start, background_low_bytes(0, ppu.attr_latch)),
                                               fine_x, out.opaque + RunPixels::before);
        else
            std::memset(out.opaque + RunPixels::before, 0, 8);
        for (unsigned i = 0; i < 8; ++i)
            out.picture[RunPixels::before + i] = tables.background_pixel[(mixed_indices >> (4 * i)) & 0xF];
    } else {
        put_fetched_tile(tables, fetched.lo[0] & shown_planes, fetched.hi[0] & shown_planes, fetched.attribute[0], out,
                         RunPixels::before - fine_x);
    }
    put_fetched_tile(tables, fetched.lo[1] & shown_planes, fetched.hi[1] & shown_planes, fetched.attribute[1], out,
                     RunPixels::before + 8 - fine_x);
    // A tile shows the two fetched before it.
    auto shown_indices = [&](uint32_t tile) -> uint32_t {
        if (!show_bg) return 0;
        if (tile == 0 && mixed_attribute) [[unlikely]]
            return mixed_indices;
        return uint32_t((uint64_t(fetched.indices(tile + 1)) << 32 | fetched.indices(tile)) >> (4 * fine_x));
    };

    // A slot shows nothing until its X counter runs out, in tile x / 8 of
    // the run, and nothing past the tile after it: by then its planes have
    // shifted out. Other tiles only count the counters down, which waits
    // for the next tile where a slot may show.
    uint64_t sprite_tiles = 0;
    uint32_t owed_countdown_tiles = 0;
    if constexpr (sprite_pixels)
        for (unsigned slot = 0; slot < 8; ++slot)
            if (ppu.spr_lo[slot] | ppu.spr_hi[slot]) sprite_tiles |= uint64_t(3) << (ppu.spr_x[slot] / 8);

    uint8_t colours[8];
    bool composed = false;
    // keep: the tile is read back after the loop (or by later tiles).
    // direct: its pixels land within the run's picture and go there.
    auto run_tile = [&](uint32_t tile, bool keep, bool direct,
                        const uint8_t* table_row) __attribute__((always_inline)) {
        const unsigned x = first_x + 8 * tile;
        if constexpr (sprite_pixels) {
            composed = false;
            if ((sprite_tiles >> tile) & 1) {
                ppu_count_down_sprite_x(8 * owed_countdown_tiles);
                owed_countdown_tiles = 0;
                unsigned hit_at = 8;
                const uint64_t showing = showing_slots();
                if (showing && ppu.show_spr) {
                    hit_at = compose_with_sprites(tables, shown_indices(tile), x, tile_sprites(showing), colours);
                    for (unsigned i = 0; i < 8; ++i)
                        out.picture[RunPixels::before + 8 * tile + i] = picture_value(tables, colours[i]);
                    composed = true;
                }
                advance_sprite_slots(showing);
                sprite0_pipeline_tile(hit_at);
            } else {
                owed_countdown_tiles += 1;
                sprite0_pipeline_tile(8);
            }
        }
        if constexpr (source == TileSource::plain) {
            if (table_row) fetch.plain_in_table(table_row, tile);
            else fetch.plain(memory, pattern_base, tile);
        } else {
            if constexpr (source == TileSource::latches) fetch.latched(memory, pattern_base);
            else if constexpr (source == TileSource::mmc5) fetch.from_mmc5(mmc5_tiles[tile], pattern_base);
            else fetch.through_bus(memory);
            fetch.coarse_x_increment();
        }
        if (keep) fetched.set(tile + 2, fetch.lo_plane, fetch.hi_plane, fetch.attribute);
        const unsigned at = 8 * tile + 16 - fine_x;
        if (direct)
            put_fetched_tile(tables, fetch.lo_plane & shown_planes, fetch.hi_plane & shown_planes,
                             fetch.attribute & 3u, picture + at, ppu_bg_mask.opaque + row + first_x + at);
        else
            put_fetched_tile(tables, fetch.lo_plane & shown_planes, fetch.hi_plane & shown_planes,
                             fetch.attribute & 3u, out, RunPixels::before + at);
    };
    // Past the loop only the last three fetched tiles are read back, but
    // for the sprites' tiles and the background layer. The others land
    // whole within the picture's part of the run (the run's first 8 * tiles
    // - 3 dots), so they go there straight; the last three and the two in
    // the shifters as the run began go through the buffer.
    const uint32_t unkept = sprite_pixels || layer || tiles < 3 ? 0 : tiles - 3;
    const uint8_t* table_row = nullptr;
    if constexpr (source == TileSource::plain)
        if (unkept) table_row = in_order_table_row(memory, pattern_base);
    if (table_row)
        for (uint32_t tile = 0; tile < unkept; ++tile) run_tile(tile, false, true, table_row);
    else
        for (uint32_t tile = 0; tile < unkept; ++tile) run_tile(tile, false, true, nullptr);
    for (uint32_t tile = unkept; tile < tiles; ++tile) run_tile(tile, true, false, nullptr);
    // The background layer's own pipeline takes the background alone, tile
    // after tile. The line's last pixel leaves past every tile, so no tile
    // completes it.
    if (layer) [[unlikely]]
        for (uint32_t tile = 0; tile < tiles; ++tile)
            pipeline_background(tables, shown_indices(tile), cyc_background.colour,
                                cyc_background.pixels + row + first_x + 8 * tile - 3);
    // All but the last tile's last three pixels leave within the run.
    if (!sprite_pixels && !show_bg) [[unlikely]] {
        std::fill_n(picture, 8 * tiles - 3, tables.background_pixel[0]);
        std::memset(ppu_bg_mask.opaque + row + first_x, 0, 8 * tiles);
    } else if (unkept == 0) {
        std::memcpy(picture, out.picture + RunPixels::before, (8 * tiles - 3) * sizeof out.picture[0]);
        std::memcpy(ppu_bg_mask.opaque + row + first_x, out.opaque + RunPixels::before, 8 * tiles);
    } else {
        // Around the tiles put straight: the shifters' two, 16 - fine_x
        // dots; the last three's from 8 * tiles - 8 - fine_x on.
        uint8_t* const opaque = ppu_bg_mask.opaque + row + first_x;
        const unsigned head = 16 - fine_x, tail = 8 * tiles - 8 - fine_x;
        copy_in_two_parts<8>(picture, out.picture + RunPixels::before, head);
        copy_in_two_parts<8>(opaque, out.opaque + RunPixels::before, head);
        if (fine_x >= 3) copy_in_two_parts<8>(picture + tail, out.picture + RunPixels::before + tail, 5 + fine_x);
        else copy_in_two_parts<4>(picture + tail, out.picture + RunPixels::before + tail, 5 + fine_x);
        copy_in_two_parts<8>(opaque + tail, out.opaque + RunPixels::before + tail, 8 + fine_x);
    }

    // The last tile's last four colours stay in the pipeline, newest at 0.
    const uint32_t last_indices = composed ? 0 : shown_indices(tiles - 1);
    for (unsigned i = 0; i < 4; ++i)
        ppu.color[3 - i] = composed ? colours[4 + i] : tables.colour[(last_indices >> (16 + 4 * i)) & 0xF];
    if constexpr (sprite_pixels) {
        ppu_count_down_sprite_x(8 * owed_countdown_tiles);
    } else {
        // No hit can start, so the sprite 0 pipeline drains within the
        // first tile; the empty slots' X counters count down, stopping at 0.
        sprite0_pipeline_tile(8);
        ppu_count_down_sprite_x(8 * tiles);
    }
    if constexpr (source == TileSource::plain) fetch.pass_tiles(tiles);
    if constexpr (source != TileSource::bus) fetch.store_plain();
    // Each tile's eight shifts move the shifters' low bytes up and fill
    // them anew (the planes it fetched, the attribute lanes from attr_latch
    // as it began), so only the last two tiles' show at the run's end.
    const uint64_t older_lanes =
        tiles >= 2 ? background_low_bytes(fetched.planes(tiles), fetched.attribute[tiles - 1]) : lanes_at_start;
    ppu_store_background_lanes(((older_lanes << 8) & 0xFF00FF00FF00FF00ull) |
                               background_low_bytes(fetched.planes(tiles + 1), fetched.attribute[tiles]));
    ppu.attr_latch = fetch.attribute;
    ppu.v = uint16_t(fetch.v);

    // The vertical-blank pipeline at rest, as every second half leaves it.
    ppu.vset = ppu.vblank_pending;
    ppu.vblank_pending = 0;
    ppu.vset_latch2 = !ppu.vset_latch1;
    ppu_io_decay_advance(8 * tiles);
    ppu_counters.class_dots[ppu_class_render] += 8 * tiles;
    ppu.dot = uint16_t(ppu.dot + 8 * tiles);
}

template <TileSource source>
void render_tile_run_from(uint32_t tiles, bool sprite_pixels, const TileMemory& memory, const TileColours& colours) {
    if (sprite_pixels) render_tile_run<true, source>(tiles, memory, colours);
    else render_tile_run<false, source>(tiles, memory, colours);
}
}  // namespace

bool ppu_tiles_allowed(bool sprite_fetches) {
    if (clock_bus.zapper.port) return false;
    // Pattern latches ask for read strobes while a pattern read waits for
    // its release: the runs tell them of their reads themselves.
    if (ppu_board_latches_patterns()) return board_plain_nametables();
    if (ppu_board_wants_read_strobe()) return false;
    if (ppu_watch_needs_each_change(sprite_fetches)) return false;
    return board_traits(cart.board).family != BoardFamily::mmc5;
}

bool ppu_fetch_runs_allowed(bool sprite_fetches) {
    // The MMC5 hears a run's reads in bus order, each with its strobe
    // (fetch_read), and answers them itself.
    if (cart.board == board_mmc5) return !clock_bus.zapper.port;
    return ppu_tiles_allowed(sprite_fetches);
}

void ppu_render_tiles(uint32_t tiles, bool sprite_pixels) {
    const TileColours& colours = tile_colours();
    sprite_unit_tiles(ppu.dot + 1u, tiles);
    if (ppu_board_latches_patterns()) {
        render_tile_run_from<TileSource::latches>(tiles, sprite_pixels, latch_tile_memory(), colours);
        return;
    }
    const TileMemory& memory = tile_memory();
    if (memory.plain) render_tile_run_from<TileSource::plain>(tiles, sprite_pixels, memory, colours);
    else if (cart.board == board_mmc5) render_tile_run_from<TileSource::mmc5>(tiles, sprite_pixels, memory, colours);
    else render_tile_run_from<TileSource::bus>(tiles, sprite_pixels, memory, colours);
}

// The pixels of a visible line's first tile (dots 1-8), the render class's
// work on them under the left-column clip: what a clipped column hides is
// hidden for the whole tile. Of its eight colours the first five leave the
// pipelines at dots 4-8; the three stages the tile starts with drop off the
// line's start unseen.
void ppu_first_tile_pixels(bool sprite_pixels) {
    const TileColours& tables = tile_colours();
    const unsigned row = ppu.scanline * unsigned(ppu_screen_width);
    const uint64_t entering = ppu_background_entering[ppu.attr_latch & 3] * 0xFF;
    const uint64_t lanes = tile_lanes(ppu_load_background_lanes(), entering);
    uint8_t* opaque = ppu_bg_mask.opaque + row;
    uint32_t indices = 0;
    if (ppu.show_bg && ppu.show_bg8) indices = background_indices(lanes, ppu.fine_x & 7u, opaque);
    else std::memset(opaque, 0, 8);
    uint16_t out[8];
    unsigned hit_at = 8;
    if (sprite_pixels) {
        const uint64_t showing = showing_slots();
        if (showing && ppu.show_spr && ppu.show_spr8) {
            uint8_t colours[8];
            hit_at = compose_with_sprites(tables, indices, 0, tile_sprites(showing), colours);
            pipeline_colours(tables, colours, ppu.color, out);
        } else {
            pipeline_background(tables, indices, ppu.color, out);
        }
        advance_sprite_slots(showing);
    } else {
        pipeline_background(tables, indices, ppu.color, out);
        ppu_count_down_sprite_x(8);
    }
    std::memcpy(ppu_picture.pixels + row, out + 3, 5 * sizeof out[0]);
    if (cyc_background.enabled) [[unlikely]] {
        pipeline_background(tables, indices, cyc_background.colour, out);
        std::memcpy(cyc_background.pixels + row, out + 3, 5 * sizeof out[0]);
    }
    sprite0_pipeline_tile(hit_at);
}
