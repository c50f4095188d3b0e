// The MMC5's view of the PPU bus: it has no scanline input, so it counts
// lines by watching fetches (three reads of one name-table address end a
// line), and it answers name-table and pattern fetches itself for the
// split region, extended attributes, ExRAM and fill mode.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cartridge/board.h"
#include "cartridge/board_maps.h"
#include "cartridge/board_mmc5.h"
#include "records/cart.h"
#include "records/ppu_addresses.h"
#include "cartridge/mmc5_state.h"

namespace {

Mmc5State& state() { return mmc5_state(); }

constexpr uint8_t last_split_row = 239;
constexpr uint8_t sprite_fetches_begin = 128;  // fetch counts 128-159 are the sprites'
constexpr uint8_t next_line_fetches_begin = 160;

bool rendering_enabled(const Mmc5State& s) { return s.ppu_mask & 0x18; }
bool is_nametable(uint16_t ppu_address) { return ppu_address & 0x2000; }
bool is_attribute(uint16_t ppu_address) { return (ppu_address & 0x3FF) >= 0x3C0; }

uint8_t next_split_row(uint8_t row) { return row == last_split_row ? 0 : uint8_t(row + 1); }

[[gnu::noinline, gnu::cold]] void trace_fetch(uint16_t ppu_address) {
    const Mmc5State& s = state();
    std::fprintf(stderr, "M5 %04x fetch=%u line=%u frame=%u repeats=%u split=%u y=%u nt=%u\n", ppu_address,
                 s.fetch_count, s.scanline, s.in_frame, s.repeats, s.in_split, s.split_y, s.split_index);
}

// What the fetch watch changes, kept in locals through a run of tiles: in
// the state they share their bytes' aliasing with every byte a read
// touches, and would be stored and loaded again at each fetch. The names
// are the state's, so that one watch serves both.
struct FetchWatch {
    uint8_t in_frame, scanline, irq_pending, split_y, repeats, fetch_count, tile_extra, in_split,
        extended_attribute, split_tile;
    uint16_t last_nametable_address, split_index;

    explicit FetchWatch(const Mmc5State& s)
        : in_frame(s.in_frame), scanline(s.scanline), irq_pending(s.irq_pending), split_y(s.split_y),
          repeats(s.repeats), fetch_count(s.fetch_count), tile_extra(s.tile_extra), in_split(s.in_split),
          extended_attribute(s.extended_attribute), split_tile(s.split_tile),
          last_nametable_address(s.last_nametable_address), split_index(s.split_index) {}

    void store(Mmc5State& s) const {
        s.in_frame = in_frame;
        s.scanline = scanline;
        s.irq_pending = irq_pending;
        s.split_y = split_y;
        s.repeats = repeats;
        s.fetch_count = fetch_count;
        s.tile_extra = tile_extra;
        s.in_split = in_split;
        s.extended_attribute = extended_attribute;
        s.split_tile = split_tile;
        s.last_nametable_address = last_nametable_address;
        s.split_index = split_index;
    }
};

template <class Watch>
void start_line(Watch& w, const Mmc5State& s) {
    if (!w.in_frame) {
        w.in_frame = 1;
        w.scanline = 0;
        w.irq_pending = 0;
        w.split_y = s.split_scroll;
    } else if (++w.scanline == 240) {
        w.scanline = 0;
        w.last_nametable_address = 0xFFFF;
        w.irq_pending = 0;
        w.in_frame = 0;
        w.split_y = next_split_row(s.split_scroll);
    } else {
        if (s.irq_scanline && s.irq_scanline == w.scanline) w.irq_pending = 1;
        w.split_y = next_split_row(w.split_y);
    }
    w.repeats = 0;
    w.fetch_count = 1;
}

// A name-table read's extras for its tile (in frame, rendering on, the
// read's count outside the sprites'): its ExRAM byte, and whether it lies
// in the split region, where.
template <class Watch>
[[gnu::always_inline]] inline void set_tile_extras(Watch& w, const Mmc5State& s, uint16_t ppu_address) {
    w.extended_attribute = cart.exram[ppu_address & 0x3FF];
    const bool next_line = w.fetch_count >= next_line_fetches_begin || w.fetch_count == 0;
    const unsigned column = w.fetch_count >= next_line_fetches_begin ? w.fetch_count / 4u - 40u
                                                                      : (w.fetch_count / 4u + 2u) & 0x1F;
    const unsigned edge = s.split_mode & 0x1F;
    w.in_split = (s.split_mode & 0x80) && s.exram_mode < 2 && ((s.split_mode & 0x40) ? column >= edge : column < edge);
    unsigned row_base;
    if (!next_line) row_base = (w.split_y >> 3) * 32u;
    else if (w.split_y == last_split_row) row_base = 0;
    else row_base = (((w.split_y + 1u) >> 3) & 0x1F) * 32u;
    w.split_index = uint16_t((row_base + column) & 0x3FF);
    w.split_tile = cart.exram[w.split_index];
    w.tile_extra = 1;
}

// The split region and the extended attributes apply tile by tile: a
// name-table fetch decides for the attribute and pattern fetches after it.
// Inline in the watch, as every fetch asks.
template <class Watch>
[[gnu::always_inline]] inline void update_tile_extras(Watch& w, const Mmc5State& s, uint16_t ppu_address) {
    if (!rendering_enabled(s) || !w.in_frame ||
        (w.fetch_count >= sprite_fetches_begin && w.fetch_count < next_line_fetches_begin)) {
        w.tile_extra = 0;
        return;
    }
    if (!is_nametable(ppu_address) || is_attribute(ppu_address)) return;
    set_tile_extras(w, s, ppu_address);
}

// The count of a read-strobe pulse's first read: the line's fetches, the
// name-table reads in a row that end it, the tile's extras.
template <class Watch>
[[gnu::always_inline]] inline void count_fetch(Watch& w, const Mmc5State& s, uint16_t ppu_address) {
    if (w.repeats == 3) [[unlikely]]
        start_line(w, s);
    else if (w.in_frame) w.fetch_count += 1;
    if (is_nametable(ppu_address) && ppu_address == w.last_nametable_address) {
        if (++w.repeats == 3) w.fetch_count = 0;
    } else {
        w.repeats = is_nametable(ppu_address) ? 1 : 0;
        w.last_nametable_address = ppu_address;
    }
    update_tile_extras(w, s, ppu_address);
}

// Runs once per read-strobe pulse, on its first read. Inline in each read:
// the fetches call it for every read of a frame.
[[gnu::always_inline]] inline void watch_fetch(uint16_t ppu_address) {
    Mmc5State& s = state();
    if (s.fetch_seen) return;
    s.fetch_seen = 1;
    if (board_options.trace_mmc5_fetches) [[unlikely]]
        trace_fetch(ppu_address);
    count_fetch(s, s, ppu_address);
}

// The split region's 2-bit palette from the attribute area of ExRAM.
uint8_t split_attribute(uint16_t split_index) {
    const unsigned row = split_index >> 5, column = split_index & 0x1F;
    const uint8_t byte = cart.exram[0x3C0 + (row >> 2) * 8 + (column >> 2)];
    const unsigned shift = ((row & 2) << 1) | (column & 2);
    return uint8_t(((byte >> shift) & 3) * 0x55);
}

unsigned nametable_source(const Mmc5State& s, uint16_t ppu_address) {
    return (s.nametable_mapping >> (((ppu_address >> 10) & 3) * 2)) & 3;
}

constexpr unsigned source_exram = 2;
constexpr unsigned source_fill = 3;

template <class Watch>
[[gnu::always_inline]] inline uint32_t chr_page(const Watch& w, const Mmc5State& s, uint16_t ppu_address) {
    const unsigned slot = (ppu_address >> 10) & 7;
    if (w.tile_extra && w.in_split) return s.split_bank * 4u + (slot & 3);
    if (w.tile_extra && s.exram_mode == 1)
        return ((uint32_t(s.chr_upper) << 6) | (w.extended_attribute & 0x3Fu)) * 4u + (slot & 3);
    const unsigned per_bank = 8u >> s.chr_mode;  // 1 KB pages per bank
    const bool sprites_8x16 = s.ppu_ctrl & 0x20;
    const bool rendering = w.in_frame && rendering_enabled(s);
    const bool background_set =
        sprites_8x16 && (rendering ? w.tile_extra != 0 : s.last_set_background != 0);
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
template <class Watch>
[[gnu::always_inline]] inline uint32_t chr_offset(const Watch& w, const Mmc5State& s, uint16_t ppu_address) {
    const uint32_t pages = cart.chr_pages_1k ? cart.chr_pages_1k : 1;
    uint32_t offset = ((pages - 1) & chr_page(w, s, ppu_address)) * 1024u + (ppu_address & 0x3FFu);
    if (cart.chr_is_ram && cart.chr_size) offset %= cart.chr_size;
    return offset;
}

// A pattern read after its watch.
template <class Watch>
[[gnu::always_inline]] inline uint8_t chr_byte(const Watch& w, const Mmc5State& s, uint16_t ppu_address) {
    const uint32_t offset = chr_offset(w, s, ppu_address);
    // Inside the CHR pages no offset needs the buffer's wrap.
    if (cart.chr && offset < (cart.chr_pages_1k << 10)) return cart.chr[offset];
    return chr_buffer_read(offset);
}

// A name-table read after its watch; false where CIRAM answers.
template <class Watch>
[[gnu::always_inline]] inline bool nametable_byte(const Watch& w, const Mmc5State& s, uint16_t ppu_address,
                                                  uint8_t& value) {
    const bool attribute = is_attribute(ppu_address);
    if (w.tile_extra && w.in_split) {
        value = attribute ? split_attribute(w.split_index) : w.split_tile;
        return true;
    }
    if (w.tile_extra && s.exram_mode == 1 && attribute) {
        value = uint8_t((w.extended_attribute >> 6) * 0x55);
        return true;
    }
    switch (nametable_source(s, ppu_address)) {
    case source_exram: value = s.exram_mode >= 2 ? 0 : cart.exram[ppu_address & 0x3FF]; return true;
    case source_fill: value = attribute ? uint8_t(s.fill_attribute * 0x55) : s.fill_tile; return true;
    default: return false;  // CIRAM, page by mmc5_nametable_page
    }
}

uint16_t ciram_page_of(const Mmc5State& s, uint16_t ppu_address) {
    return uint16_t((nametable_source(s, ppu_address) & 1) << 10);
}

// A name-table read of a tile fetch after its count, CIRAM's bytes from
// `ciram`.
[[gnu::always_inline]] inline uint8_t read_nametable(const FetchWatch& w, const Mmc5State& s, uint16_t ppu_address,
                                                     const uint8_t* ciram) {
    uint8_t value;
    if (nametable_byte(w, s, ppu_address, value)) return value;
    return ciram[ciram_page_of(s, ppu_address) | (ppu_address & 0x03FF)];
}

// The four reads of each of `tiles` tiles from v in bus order, taken by
// `read_name` and `read_pattern`.
template <class ReadName, class ReadPattern>
[[gnu::always_inline]] inline void read_tiles(uint16_t v, unsigned pattern_base, uint32_t tiles,
                                              FetchedTileBytes* fetched, ReadName read_name,
                                              ReadPattern read_pattern) {
    for (uint32_t tile = 0; tile < tiles; ++tile) {
        FetchedTileBytes& out = fetched[tile];
        out.nametable = read_name(ppu_tile_nametable_address(v));
        out.attribute = read_name(ppu_tile_attribute_address(v));
        const unsigned pattern = pattern_base | unsigned(out.nametable) << 4;
        out.lo_plane = read_pattern(uint16_t(pattern));
        out.hi_plane = read_pattern(uint16_t(pattern | 8));
        v = uint16_t(ppu_next_tile(v));
    }
}

// A run of tile fetches that can neither end a line nor reach the sprites'
// fetch counts, in frame with rendering on: every name-table read sets its
// tile's extras, and the same name-table address is never read three
// times in a row.
bool counts_plainly(const FetchWatch& w, const Mmc5State& s, uint16_t v, uint32_t tiles) {
    return rendering_enabled(s) && w.in_frame && w.repeats != 3 && w.fetch_count + 4u * tiles < sprite_fetches_begin &&
           w.last_nametable_address != ppu_tile_nametable_address(v);
}

// The fetches of such a run: each tile's reads count four, and the last
// pattern read is the address left for the next.
[[gnu::always_inline]] inline void fetch_tiles_counting_plainly(FetchWatch& w, const Mmc5State& s, uint16_t v,
                                                                unsigned pattern_base, uint32_t tiles,
                                                                const uint8_t* ciram, FetchedTileBytes* fetched) {
    unsigned pattern = 0;
    for (uint32_t tile = 0; tile < tiles; ++tile) {
        FetchedTileBytes& out = fetched[tile];
        w.fetch_count += 1;
        const uint16_t names = ppu_tile_nametable_address(v);
        if (!is_attribute(names)) set_tile_extras(w, s, names);
        out.nametable = read_nametable(w, s, names, ciram);
        out.attribute = read_nametable(w, s, ppu_tile_attribute_address(v), ciram);
        pattern = pattern_base | unsigned(out.nametable) << 4;
        out.lo_plane = chr_byte(w, s, uint16_t(pattern));
        out.hi_plane = chr_byte(w, s, uint16_t(pattern | 8));
        w.fetch_count += 3;
        v = uint16_t(ppu_next_tile(v));
    }
    w.repeats = 0;
    w.last_nametable_address = uint16_t(pattern | 8);
}

// The same for any run, each read counted as it comes.
[[gnu::always_inline]] inline void fetch_tiles_counting_each(FetchWatch& w, const Mmc5State& s, uint16_t v,
                                                             unsigned pattern_base, uint32_t tiles,
                                                             const uint8_t* ciram, FetchedTileBytes* fetched) {
    read_tiles(
        v, pattern_base, tiles, fetched,
        [&](uint16_t address) {
            count_fetch(w, s, address);
            return read_nametable(w, s, address, ciram);
        },
        [&](uint16_t address) {
            count_fetch(w, s, address);
            return chr_byte(w, s, address);
        });
}

}  // namespace

bool mmc5_heard_read_strobe_fall() { return !(state().read_strobe | state().fetch_seen); }

uint32_t mmc5_chr_offset(uint16_t ppu_address) { return chr_offset(state(), state(), ppu_address); }

// Out of line: inlined into the board's dispatch it would weigh on every
// other board's pattern reads.
[[gnu::noinline]] uint8_t mmc5_chr_read(uint16_t ppu_address) {
    watch_fetch(ppu_address);
    return chr_byte(state(), state(), ppu_address);
}

uint16_t mmc5_nametable_page(uint16_t ppu_address) { return ciram_page_of(state(), ppu_address); }

bool mmc5_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value) {
    if (!read_strobe) return true;
    watch_fetch(ppu_address);
    return nametable_byte(state(), state(), ppu_address, value);
}

bool mmc5_fetch(uint16_t ppu_address, uint8_t& value, uint16_t& ciram_page) {
    Mmc5State& s = state();
    // The fall starts a pulse that no read has been watched in yet.
    s.read_strobe = 1;
    s.fetch_seen = 0;
    watch_fetch(ppu_address);
    if (!is_nametable(ppu_address)) {
        value = chr_byte(s, s, ppu_address);
        return true;
    }
    if (nametable_byte(s, s, ppu_address, value)) return true;
    ciram_page = mmc5_nametable_page(ppu_address);
    return false;
}

void mmc5_fetch_tiles(uint16_t v, unsigned pattern_base, uint32_t tiles, const uint8_t* ciram,
                      FetchedTileBytes* fetched) {
    Mmc5State& s = state();
    if (board_options.trace_mmc5_fetches) [[unlikely]] {
        // One read at a time through the state, which the trace shows.
        const auto read = [&](uint16_t address) {
            uint8_t value;
            uint16_t page = 0;
            return mmc5_fetch(address, value, page) ? value : ciram[page | (address & 0x03FF)];
        };
        read_tiles(v, pattern_base, tiles, fetched, read, read);
        return;
    }
    // The bytes gather in a local array: stored to the caller's, each would
    // make the state's and the cartridge's fields be loaded again.
    constexpr uint32_t max_tiles = 32;
    FetchedTileBytes bytes[max_tiles];
    tiles = std::min(tiles, max_tiles);
    FetchWatch w(s);
    if (counts_plainly(w, s, v, tiles)) fetch_tiles_counting_plainly(w, s, v, pattern_base, tiles, ciram, bytes);
    else fetch_tiles_counting_each(w, s, v, pattern_base, tiles, ciram, bytes);
    w.store(s);
    std::memcpy(fetched, bytes, tiles * sizeof bytes[0]);
    // The last read leaves its pulse up and watched.
    s.read_strobe = 1;
    s.fetch_seen = 1;
}

bool mmc5_nametable_write(uint16_t ppu_address, uint8_t value) {
    switch (nametable_source(state(), ppu_address)) {
    case source_exram:
        if (state().exram_mode < 2) cart.exram[ppu_address & 0x3FF] = value;
        return true;
    case source_fill: return true;
    default: return false;
    }
}
