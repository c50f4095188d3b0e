// The MMC5's view of the PPU bus: it has no scanline input, so it counts
// lines by watching fetches (three reads of one name-table address end a
// line), and it answers name-table and pattern fetches itself for the
// split region, extended attributes, ExRAM and fill mode.
#include <cstdio>

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "cartridge/board_mmc5.h"
#include "records/cart.h"
#include "cartridge/mmc5_state.h"

namespace {

Mmc5State& state() { return mmc5_state(); }

constexpr uint8_t last_split_row = 239;
constexpr uint8_t sprite_fetches_begin = 128;  // fetch counts 128-159 are the sprites'
constexpr uint8_t next_line_fetches_begin = 160;

bool rendering_enabled() { return state().ppu_mask & 0x18; }
bool is_nametable(uint16_t ppu_address) { return ppu_address & 0x2000; }
bool is_attribute(uint16_t ppu_address) { return (ppu_address & 0x3FF) >= 0x3C0; }

uint8_t next_split_row(uint8_t row) { return row == last_split_row ? 0 : uint8_t(row + 1); }

[[gnu::noinline, gnu::cold]] void trace_fetch(uint16_t ppu_address) {
    const Mmc5State& s = state();
    std::fprintf(stderr, "M5 %04x fetch=%u line=%u frame=%u repeats=%u split=%u y=%u nt=%u\n", ppu_address,
                 s.fetch_count, s.scanline, s.in_frame, s.repeats, s.in_split, s.split_y, s.split_index);
}

void start_line() {
    Mmc5State& s = state();
    if (!s.in_frame) {
        s.in_frame = 1;
        s.scanline = 0;
        s.irq_pending = 0;
        s.split_y = s.split_scroll;
    } else if (++s.scanline == 240) {
        s.scanline = 0;
        s.last_nametable_address = 0xFFFF;
        s.irq_pending = 0;
        s.in_frame = 0;
        s.split_y = next_split_row(s.split_scroll);
    } else {
        if (s.irq_scanline && s.irq_scanline == s.scanline) s.irq_pending = 1;
        s.split_y = next_split_row(s.split_y);
    }
    s.repeats = 0;
    s.fetch_count = 1;
}

// The split region and the extended attributes apply tile by tile: a
// name-table fetch decides for the attribute and pattern fetches after it.
// Inline in the watch, as every fetch asks.
[[gnu::always_inline]] inline void update_tile_extras(uint16_t ppu_address) {
    Mmc5State& s = state();
    if (!rendering_enabled() || !s.in_frame ||
        (s.fetch_count >= sprite_fetches_begin && s.fetch_count < next_line_fetches_begin)) {
        s.tile_extra = 0;
        return;
    }
    if (!is_nametable(ppu_address) || is_attribute(ppu_address)) return;
    s.extended_attribute = cart.exram[ppu_address & 0x3FF];
    const bool next_line = s.fetch_count >= next_line_fetches_begin || s.fetch_count == 0;
    const unsigned column = s.fetch_count >= next_line_fetches_begin ? s.fetch_count / 4u - 40u
                                                                      : (s.fetch_count / 4u + 2u) & 0x1F;
    const unsigned edge = s.split_mode & 0x1F;
    s.in_split = (s.split_mode & 0x80) && s.exram_mode < 2 && ((s.split_mode & 0x40) ? column >= edge : column < edge);
    unsigned row_base;
    if (!next_line) row_base = (s.split_y >> 3) * 32u;
    else if (s.split_y == last_split_row) row_base = 0;
    else row_base = (((s.split_y + 1u) >> 3) & 0x1F) * 32u;
    s.split_index = uint16_t((row_base + column) & 0x3FF);
    s.split_tile = cart.exram[s.split_index];
    s.tile_extra = 1;
}

// Runs once per read-strobe pulse, on its first read. Inline in each read:
// the fetch runs call it for every read of a frame.
[[gnu::always_inline]] inline void watch_fetch(uint16_t ppu_address) {
    Mmc5State& s = state();
    if (s.fetch_seen) return;
    s.fetch_seen = 1;
    if (board_options.trace_mmc5_fetches) [[unlikely]]
        trace_fetch(ppu_address);
    if (s.repeats == 3) start_line();
    else if (s.in_frame) s.fetch_count += 1;
    if (is_nametable(ppu_address) && ppu_address == s.last_nametable_address) {
        if (++s.repeats == 3) s.fetch_count = 0;
    } else {
        s.repeats = is_nametable(ppu_address) ? 1 : 0;
        s.last_nametable_address = ppu_address;
    }
    update_tile_extras(ppu_address);
}

// The split region's 2-bit palette from the attribute area of ExRAM.
uint8_t split_attribute() {
    const Mmc5State& s = state();
    const unsigned row = s.split_index >> 5, column = s.split_index & 0x1F;
    const uint8_t byte = cart.exram[0x3C0 + (row >> 2) * 8 + (column >> 2)];
    const unsigned shift = ((row & 2) << 1) | (column & 2);
    return uint8_t(((byte >> shift) & 3) * 0x55);
}

unsigned nametable_source(uint16_t ppu_address) {
    return (state().nametable_mapping >> (((ppu_address >> 10) & 3) * 2)) & 3;
}

constexpr unsigned source_exram = 2;
constexpr unsigned source_fill = 3;

[[gnu::always_inline]] inline uint32_t chr_page(uint16_t ppu_address) {
    const Mmc5State& s = state();
    const unsigned slot = (ppu_address >> 10) & 7;
    if (s.tile_extra && s.in_split) return s.split_bank * 4u + (slot & 3);
    if (s.tile_extra && s.exram_mode == 1)
        return ((uint32_t(s.chr_upper) << 6) | (s.extended_attribute & 0x3Fu)) * 4u + (slot & 3);
    const unsigned per_bank = 8u >> s.chr_mode;  // 1 KB pages per bank
    const bool sprites_8x16 = s.ppu_ctrl & 0x20;
    const bool rendering = s.in_frame && rendering_enabled();
    const bool background_set =
        sprites_8x16 && (rendering ? s.tile_extra != 0 : s.last_set_background != 0);
    const uint16_t reg = background_set ? s.chr[8 + (((slot & 3) | (per_bank - 1)) & 3)]
                                        : s.chr[(slot & 7) | (per_bank - 1)];
    return (slot & (per_bank - 1)) | (reg & ~(per_bank - 1));
}

}  // namespace

void mmc5_restart_frame() {
    Mmc5State& s = state();
    s.repeats = 0;
    s.irq_pending = 0;
    s.in_frame = 0;
    s.scanline = 0;
    s.last_nametable_address = 0xFFFF;
    s.split_y = s.split_scroll;
}

void mmc5_leave_frame() {
    Mmc5State& s = state();
    s.in_frame = 0;
    s.in_split = 0;
    s.tile_extra = 0;
    s.repeats = 0;
    s.last_nametable_address = 0xFFFF;
    s.split_y = s.split_scroll;
}

void mmc5_read_strobe(uint8_t level) {
    Mmc5State& s = state();
    s.read_strobe = level ? 1 : 0;
    if (!level) s.fetch_seen = 0;
}

namespace {

// Every pattern fetch of a frame asks for it: kept inline in the read.
[[gnu::always_inline]] inline uint32_t chr_offset(uint16_t ppu_address) {
    const uint32_t pages = cart.chr_pages_1k ? cart.chr_pages_1k : 1;
    uint32_t offset = ((pages - 1) & chr_page(ppu_address)) * 1024u + (ppu_address & 0x3FFu);
    if (cart.chr_is_ram && cart.chr_size) offset %= cart.chr_size;
    return offset;
}

// A pattern read after its watch.
[[gnu::always_inline]] inline uint8_t chr_byte(uint16_t ppu_address) {
    const uint32_t offset = chr_offset(ppu_address);
    // Inside the CHR pages no offset needs the buffer's wrap.
    if (cart.chr && offset < (cart.chr_pages_1k << 10)) return cart.chr[offset];
    return chr_buffer_read(offset);
}

// A name-table read after its watch; false where CIRAM answers.
[[gnu::always_inline]] inline bool nametable_byte(uint16_t ppu_address, uint8_t& value) {
    const Mmc5State& s = state();
    const bool attribute = is_attribute(ppu_address);
    if (s.tile_extra && s.in_split) {
        value = attribute ? split_attribute() : s.split_tile;
        return true;
    }
    if (s.tile_extra && s.exram_mode == 1 && attribute) {
        value = uint8_t((s.extended_attribute >> 6) * 0x55);
        return true;
    }
    switch (nametable_source(ppu_address)) {
    case source_exram: value = s.exram_mode >= 2 ? 0 : cart.exram[ppu_address & 0x3FF]; return true;
    case source_fill: value = attribute ? uint8_t(s.fill_attribute * 0x55) : s.fill_tile; return true;
    default: return false;  // CIRAM, page by mmc5_nametable_page
    }
}

}  // namespace

bool mmc5_heard_read_strobe_fall() { return !(state().read_strobe | state().fetch_seen); }

uint32_t mmc5_chr_offset(uint16_t ppu_address) { return chr_offset(ppu_address); }

// Out of line: inlined into the board's dispatch it would weigh on every
// other board's pattern reads.
[[gnu::noinline]] uint8_t mmc5_chr_read(uint16_t ppu_address) {
    watch_fetch(ppu_address);
    return chr_byte(ppu_address);
}

uint16_t mmc5_nametable_page(uint16_t ppu_address) {
    return uint16_t((nametable_source(ppu_address) & 1) << 10);
}

bool mmc5_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value) {
    if (!read_strobe) return true;
    watch_fetch(ppu_address);
    return nametable_byte(ppu_address, value);
}

bool mmc5_fetch(uint16_t ppu_address, uint8_t& value, uint16_t& ciram_page) {
    Mmc5State& s = state();
    // The fall starts a pulse that no read has been watched in yet.
    s.read_strobe = 1;
    s.fetch_seen = 0;
    watch_fetch(ppu_address);
    if (!is_nametable(ppu_address)) {
        value = chr_byte(ppu_address);
        return true;
    }
    if (nametable_byte(ppu_address, value)) return true;
    ciram_page = mmc5_nametable_page(ppu_address);
    return false;
}

bool mmc5_nametable_write(uint16_t ppu_address, uint8_t value) {
    switch (nametable_source(ppu_address)) {
    case source_exram:
        if (state().exram_mode < 2) cart.exram[ppu_address & 0x3FF] = value;
        return true;
    case source_fill: return true;
    default: return false;
    }
}
