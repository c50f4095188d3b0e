// The sprite unit's dispatch and its pattern fetch, and the two corruption
// effects of switching rendering off mid-line: OAM corruption and palette
// corruption. Secondary OAM clear and evaluation (with the chip's byte-by-
// byte timing and overflow-search defect), the shifters and the pixel
// compose are per-dot steps in ppu_steps.h.
#include <array>
#include <bit>
#include <cstring>

#include "video_audio/ppu_tile_fetch.h"

namespace {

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

constexpr std::array<uint8_t, 256> bit_reversed = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i) table[b] |= uint8_t(((b >> i) & 1) << (7 - i));
    return table;
}();

inline uint8_t bit_reverse(uint8_t b) { return bit_reversed[b]; }

// A sprite row's pattern address from the pattern address register (the
// tile in bits 4-11), the sprite's attributes and its row; plane 1 sets
// bit 3.
[[gnu::always_inline]] inline uint16_t sprite_pattern_address(unsigned par_chr, unsigned attributes,
                                                              unsigned sprite_row, unsigned plane) {
    unsigned row = sprite_row & 7u;
    if (attributes & 0x80) row = 7 - row;
    unsigned address;
    if (!ppu.sprite16) {
        address = (ppu.sprite_table ? 0x1000u : 0u) | (par_chr & 0x0FF8u) | row;
    } else {
        address = (ppu.load_tile & 1u) << 12 | (par_chr & 0x0FE8u) | ((sprite_row ^ (attributes >> 4)) & 8u) << 1 | row;
    }
    return uint16_t(plane ? (address | 8u) : (address & ~8u));
}

uint16_t sprite_pattern_address(unsigned plane) {
    return sprite_pattern_address(ppu.par_chr, ppu.load_attr, ppu.sprite_row, plane);
}

// The two dummy name-table fetches of a sprite slot; their commit puts
// load_tile into the pattern address register. Settled (rendering on and
// settled, no OAM corruption in flight) the strobes are the rendering ones:
// rd on even dots, ale on odd dots.
template <bool settled>
void sprite_dummy_nametable_read() {
    if (!settled && ppu.ale && ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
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
    return ppu.sprite_row < ppu_sprite_height() ? byte : 0;
}

// Dots 257-320: eight slots of two dummy name-table reads and two pattern
// reads each, fed from secondary OAM.
template <bool settled>
void fetch_step(unsigned dot) {
    ppu.cur_has_s0 = ppu.next_has_s0;
    if (!settled && !ppu_eval_view()) {
        ppu_corruption_conversion_a();
        if (ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
        ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        if (ppu.ale && !ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
        return;
    }
    ppu.oam_addr = 0;
    if (!settled) ppu_corruption_conversion_a();
    if (settled ? !(dot & 1) : ppu.rd) ppu.octal_latch = uint8_t(ppu.vbus);
    ppu.oam_buffer_in = ppu_oam2_at_addr();
    const unsigned slot = ((dot - 1) >> 3) & 7;
    switch ((dot - 1) & 7) {
    case 0:
        ppu.vbus = uint16_t(0x2000 | (ppu.v & 0x0FFF));
        if (!ppu.oam2_full) ppu_oam2_advance();
        break;
    case 1:
        ppu.sprite_row = uint16_t((ppu.scanline & 0xFFu) - ppu.oam_buffer);
        sprite_dummy_nametable_read<settled>();
        if (!ppu.oam2_full) ppu_oam2_advance();
        break;
    case 2:
        ppu.load_tile = ppu.oam_buffer;
        ppu.vbus = uint16_t(0x2000 | (ppu.v & 0x0FFF));
        if (!ppu.oam2_full) ppu_oam2_advance();
        break;
    case 3:
        ppu.spr_attr[slot] = ppu.load_attr = ppu.oam_buffer;
        sprite_dummy_nametable_read<settled>();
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
        if (!ppu.oam2_full) ppu_oam2_advance();
        break;
    }
    if (settled ? (dot & 1) != 0 : (ppu.ale && !ppu.rd)) ppu.octal_latch = uint8_t(ppu.vbus);
}

void tail_step(unsigned dot) {
    ppu_corruption_conversion_b();
    if (ppu_rendering()) {
        ppu.oam_buffer_in = ppu_oam2_at_addr();
    } else {
        ppu.oam_buffer_in = ppu.oam[ppu.oam_addr];
        if (dot == 339) std::memset(ppu.spr_x, 0, sizeof ppu.spr_x);
    }
}

}  // namespace

// Switching rendering off (or $2006 leaving the palette) mid-line at clock
// alignment 2 rewrites background palette entries from the ones the chip's
// palette address lines were mixing: f is the pixel value, h the low nibble
// of v. Sprite entries are never touched.
void ppu_palette_corruption(unsigned f) {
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

void ppu_sprite_step() {
    restart_check();
    const unsigned dot = ppu.dot;
    const bool refresh = ppu_pal_oam_refresh_line();
    const bool pre = ppu_prerender();
    if (dot <= 64) {
        ppu_clear_step<false>(dot, pre, refresh);
    } else if (dot <= 256) {
        ppu_evaluation_step<false>(dot, pre, refresh);
    } else if (refresh) {
        // PAL's refresh lines only hold the OAM address at 0 here.
        if (dot <= 320) ppu.oam_addr = 0;
    } else if (dot <= 320) {
        fetch_step<false>(dot);
    } else {
        tail_step(dot);
    }
}

// A whole slot of the fetch at once: secondary OAM gives Y, tile,
// attribute and X in the order the dots read them (each read advancing the
// secondary address as its dot does), the two dummy name-table reads go
// out with the address the first dot leaves in the latch, and the two
// pattern reads come straight from the CHR page. What the slot's sixteen
// half-dots leave: the OAM buffers and latch on X, the pattern address on
// the high plane, the bus on its raw byte and the latch on its address.
// Slot 0's first dot is dot 257, after which v takes t's horizontal bits.
void ppu_sprite_fetch_slot(unsigned slot, TileMemory& memory) {
    const uint8_t first_latch = uint8_t(ppu.v);
    if (slot == 0) ppu.v = uint16_t((ppu.v & ~0x041Fu) | (ppu.t & 0x041Fu));
    const uint16_t v = ppu.v;
    // The two name-table reads leave only the bus and the address latch,
    // which the pattern reads replace when every page is there.
    if (!memory.plain) {
        const uint8_t* nametable = memory.nametable[(v >> 10) & 3];
        fetch_read(uint16_t(0x2000 | (v & 0x0F00) | first_latch), nametable);
        fetch_read(uint16_t(0x2000 | (v & 0x0FFF)), nametable);
    }

    // Secondary OAM's address as the slot's reads move it.
    unsigned oam2_addr = ppu.oam2_addr;
    bool oam2_full = ppu.oam2_full;
    auto read_oam2 = [&](bool advance) {
        const uint8_t byte = ppu.oam2[oam2_addr & 31];
        if (advance && !oam2_full) {
            oam2_full = oam2_addr >= 31;
            oam2_addr = oam2_full ? 0 : oam2_addr + 1;
        }
        return byte;
    };
    const uint8_t y = read_oam2(true);
    const uint8_t tile = read_oam2(true);
    const uint8_t attributes = read_oam2(true);
    const uint8_t x = read_oam2(true);
    ppu.oam2_addr = uint8_t(oam2_addr);
    ppu.oam2_full = oam2_full;
    ppu.load_tile = tile;
    ppu.spr_attr[slot] = ppu.load_attr = attributes;
    ppu.spr_x[slot] = ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = x;
    const uint16_t sprite_row = uint16_t((ppu.scanline & 0xFFu) - y);
    ppu.sprite_row = sprite_row;
    const unsigned par_chr = (ppu.par_chr & 0x100Fu) | unsigned(tile) << 4;

    const bool in_range = sprite_row < ppu_sprite_height();
    const bool flip = attributes & 0x40;
    uint16_t address = 0;
    // So does the high plane's read the low plane's, whose byte an empty
    // slot drops, unless the board's latches see it.
    const bool low_plane_unseen = !in_range && memory.plain && !memory.latches;
    if (low_plane_unseen) ppu.spr_lo[slot] = 0;
    for (unsigned plane = low_plane_unseen ? 1 : 0; plane < 2; ++plane) {
        address = sprite_pattern_address(par_chr, attributes, sprite_row, plane);
        uint8_t byte = fetch_pattern(address, memory);
        if (flip) byte = bit_reverse(byte);
        (plane ? ppu.spr_hi : ppu.spr_lo)[slot] = in_range ? byte : 0;
    }
    ppu.par_chr = address;
    ppu.commit = 0;
    ppu.oam_addr = 0;
    ppu.cur_has_s0 = ppu.next_has_s0;
}

bool ppu_sprite_fetch_line(TileMemory& memory) {
    if (!memory.plain || memory.latches || ppu.oam2_addr != 0 || ppu.oam2_full) return false;
    ppu.v = uint16_t((ppu.v & ~0x041Fu) | (ppu.t & 0x041Fu));
    const unsigned line = ppu.scanline & 0xFFu;
    const unsigned height = ppu_sprite_height();
    // Of the pattern address register a slot's address keeps only bit 3,
    // which the plane sets: the tile alone stands for it.
    auto read_plane = [&](unsigned tile, unsigned attributes, unsigned row, unsigned plane) {
        const uint16_t address = sprite_pattern_address(tile << 4, attributes, row, plane);
        const uint8_t byte = fetch_read(address, memory.pattern[(address >> 10) & 7]);
        return (attributes & 0x40) ? bit_reverse(byte) : byte;
    };
    for (unsigned slot = 0; slot < 8; ++slot) {
        const uint8_t* entry = ppu.oam2 + 4 * slot;
        const uint16_t row = uint16_t(line - entry[0]);
        ppu.spr_attr[slot] = entry[2];
        ppu.spr_x[slot] = entry[3];
        uint8_t lo = 0, hi = 0;
        if (row < height) {
            // An 8x16 sprite's pattern table is its tile's bit 0, which
            // the address takes from load_tile.
            ppu.load_tile = entry[1];
            lo = read_plane(entry[1], entry[2], row, 0);
            hi = read_plane(entry[1], entry[2], row, 1);
        }
        ppu.spr_lo[slot] = lo;
        ppu.spr_hi[slot] = hi;
    }
    // The last slot's registers, its high plane's read on the bus.
    const uint8_t* last = ppu.oam2 + 28;
    const uint16_t row = uint16_t(line - last[0]);
    ppu.load_tile = last[1];
    ppu.load_attr = last[2];
    ppu.oam_buffer_in = ppu.oam_buffer = ppu.oam_latch = last[3];
    ppu.sprite_row = row;
    const uint16_t address = sprite_pattern_address(unsigned(last[1]) << 4, last[2], row, 1);
    fetch_read(address, memory.pattern[(address >> 10) & 7]);
    ppu.par_chr = address;
    // Thirty-two reads from address 0 wrap it and mark secondary OAM full.
    ppu.oam2_addr = 0;
    ppu.oam2_full = 1;
    ppu.commit = 0;
    ppu.oam_addr = 0;
    ppu.cur_has_s0 = ppu.next_has_s0;
    return true;
}

unsigned ppu_sprite_empty_slots(unsigned slot, unsigned count, const TileMemory& memory) {
    // The slot before read an entry of $FF bytes (a Y of $FF puts the row
    // out of range on every visible line), and its pattern reads came
    // straight from the pages.
    const uint16_t empty_row = uint16_t((ppu.scanline & 0xFFu) - 0xFFu);
    if (slot == 0 || !memory.plain || memory.latches || ppu.load_tile != 0xFF || ppu.load_attr != 0xFF ||
        ppu.oam_latch != 0xFF || ppu.sprite_row != empty_row)
        return 0;
    unsigned done = 0;
    for (; done < count && slot + done < 8; ++done) {
        // Four reads that neither wrap secondary OAM's address nor find it full.
        const unsigned at = ppu.oam2_addr;
        if (ppu.oam2_full || at > 27) break;
        const uint8_t* entry = ppu.oam2 + at;
        if ((entry[0] & entry[1] & entry[2] & entry[3]) != 0xFF) break;
        ppu.oam2_addr = uint8_t(at + 4);
        ppu.spr_attr[slot + done] = ppu.spr_x[slot + done] = 0xFF;
        ppu.spr_lo[slot + done] = ppu.spr_hi[slot + done] = 0;
    }
    return done;
}

void ppu_sprite_late_step(unsigned dot) {
    if (dot <= 320) fetch_step<true>(dot);
    else ppu.oam_buffer_in = ppu_oam2_at_addr();  // the tail, rendering on
}
