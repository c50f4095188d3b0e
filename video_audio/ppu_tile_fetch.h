// The background tile fetch as a whole: the four reads of a tile in bus
// order, straight from the memories the board reports as plain, and the
// shifters as eight shifts and the last commit leave them. The tile engine
// and the line end's prefetch of the next line's first two tiles share it.
// Nothing outside video_audio/ppu*.cpp includes this.
#pragma once

#include <cstring>
#include <utility>

#include "video_audio/ppu_steps.h"

// The memories behind the tile fetches where the board lets them be read
// directly: the CIRAM page of each name table and the CHR page of each
// pattern slot (null: through the bus read). The board's mapping cannot
// change within a run: only CPU writes change it, and they catch the PPU up
// first.
struct TileMemory {
    const uint8_t* nametable[4];
    const uint8_t* pattern[8];
    bool plain;    // every page there: no fetch goes through the bus read
    bool latches;  // the board's pattern latches see each pattern read
};

// What the memories above come from: the board, its mirroring and its CHR
// maps. Runs of tiles ask for them once each, far more often than a board
// changes them, so they are found again only when one of these differs. The
// fields are copied as the descriptor's raw bytes (its layout is pinned),
// so telling a change takes a few word compares.
struct TileMemorySource {
    static constexpr size_t chr_fields = offsetof(CartDescriptor, prg_map) - offsetof(CartDescriptor, chr);
    static constexpr size_t words = (chr_fields + sizeof cart.chr_map) / 8 + 1;
    uint64_t word[words];
};
static_assert(offsetof(CartDescriptor, chr_map) + sizeof cart.chr_map == offsetof(CartDescriptor, header) &&
              TileMemorySource::chr_fields % 8 == 0 && sizeof cart.chr_map % 8 == 0);

// Word i of what the memories come from: the CHR fields from cart.chr up
// to the PRG map (sizes, CHR-RAM, the Namco 163's name-table slots), the
// CHR map, and the board, mirroring and four-screen flag in the last word.
[[gnu::always_inline]] inline uint64_t tile_memory_source_word(size_t i) {
    constexpr size_t chr_words = TileMemorySource::chr_fields / 8;
    uint64_t word;
    if (i < chr_words) {
        std::memcpy(&word, reinterpret_cast<const uint8_t*>(&cart) + offsetof(CartDescriptor, chr) + 8 * i, 8);
    } else if (i + 1 < TileMemorySource::words) {
        std::memcpy(&word, reinterpret_cast<const uint8_t*>(cart.chr_map) + 8 * (i - chr_words), 8);
    } else {
        word = uint64_t(cart.board) | uint64_t(cart.mirroring) << 16 | uint64_t(cart.header.four_screen) << 24;
    }
    return word;
}

inline TileMemorySource tile_memory_source() {
    TileMemorySource source;
    for (size_t i = 0; i < TileMemorySource::words; ++i) source.word[i] = tile_memory_source_word(i);
    return source;
}

// Whether the board still stands where `source` was taken, read in place:
// a lookup that finds no change (nearly all) copies nothing.
template <size_t... I>
[[gnu::always_inline]] inline bool source_unchanged(const TileMemorySource& source, std::index_sequence<I...>) {
    return ((tile_memory_source_word(I) ^ source.word[I]) | ...) == 0;
}

// The memories last found and what they were found for.
struct FoundTileMemory {
    TileMemory memory;
    TileMemorySource source;
    bool found;
};
inline FoundTileMemory found_tile_memory{};

// Out of line, so that the common case above it keeps to a few registers.
[[gnu::noinline]] inline const TileMemory& find_tile_memory(const TileMemorySource& source) {
    TileMemory& memory = found_tile_memory.memory;
    found_tile_memory.found = true;
    found_tile_memory.source = source;
    memory = {};
    if (board_plain_nametables())
        for (unsigned table = 0; table < 4; ++table)
            memory.nametable[table] = ppu.ciram + ppu_ciram_page(uint16_t(0x2000 | table << 10));
    memory.plain = memory.nametable[0] != nullptr;
    for (unsigned slot = 0; slot < 8; ++slot) {
        memory.pattern[slot] = board_plain_chr_page(slot);
        memory.plain = memory.plain && memory.pattern[slot];
    }
    return memory;
}

inline const TileMemory& tile_memory() {
    if (found_tile_memory.found &&
        source_unchanged(found_tile_memory.source, std::make_index_sequence<TileMemorySource::words>{})) [[likely]]
        return found_tile_memory.memory;
    return find_tile_memory(tile_memory_source());
}

// Boards whose latches switch CHR on the patterns fetched (MMC2, MMC4) see
// every pattern read of a run in bus order: each read releases the one
// before it, whose strobe stepping would have released on the dot between,
// and waits for its own release, which the dot after the run gives it. The
// pages are the board's CHR map, found again whenever a release maps it
// again.
inline void find_latch_pages(TileMemory& memory) {
    for (unsigned slot = 0; slot < 8; ++slot) memory.pattern[slot] = board_latch_chr_page(slot);
}

inline TileMemory latch_tile_memory() {
    TileMemory memory = tile_memory();
    find_latch_pages(memory);
    memory.latches = true;
    return memory;
}

// The memories of a run's fetches on this board.
inline TileMemory run_tile_memory() { return ppu_board_latches_patterns() ? latch_tile_memory() : tile_memory(); }

[[gnu::always_inline]] inline void tell_pattern_latches(uint16_t address, TileMemory& memory) {
    if (board_pattern_fetched(address)) [[unlikely]]
        find_latch_pages(memory);
}

[[gnu::always_inline]] inline uint8_t latch_pattern_read(uint16_t address, TileMemory& memory) {
    tell_pattern_latches(address, memory);
    const uint8_t* page = memory.pattern[(address >> 10) & 7];
    // With this read waiting for its release the board's own read is a
    // plain one.
    return page ? page[address & 0x03FF] : board_chr_read(address);
}

// The strobes as every read dot of a tile leaves them (read high, the
// write strobe long down), which the bus reads see.
[[gnu::always_inline]] inline void set_read_dot_strobes() {
    ppu.blnk_latch = 0;
    ppu.pal_enable = 0;
    ppu.rd = 1;
    ppu.ale = 0;
    ppu.wr = 0;
    ppu.copy_v = 0;
}

// The bus read of a fetch on the MMC5, which answers it itself or leaves
// it to CIRAM. Inline: out of line, the call reshapes the runs' code
// around the plain reads that every other board takes.
[[gnu::always_inline]] inline uint8_t fetch_read_mmc5(uint16_t address) {
    uint8_t byte;
    uint16_t ciram_page;
    if (!board_mmc5_fetch(address, byte, ciram_page)) byte = ppu.ciram[(ciram_page & 0x0C00) | (address & 0x03FF)];
    ppu.vbus = uint16_t((address & 0xFF00) | byte);
    return byte;
}

// A tile fetch read: the address goes out on an odd dot (and into the
// address latch) and is read on the even dot after it, the byte landing on
// the bus. Straight from the page when there is one; the write strobe is
// down and the read strobe up, so the bus read would do the same.
[[gnu::always_inline]] inline uint8_t fetch_read(uint16_t address, const uint8_t* page) {
    ppu.octal_latch = uint8_t(address);
    if (!page) {
        // The MMC5 hears the read's strobe fall on the address dot and rise
        // on the read dot, and counts the read it sees after the rise.
        if (cart.board == board_mmc5) return fetch_read_mmc5(address);
        ppu.vbus = address;
        return ppu_bus_read();
    }
    const uint8_t byte = page[address & 0x03FF];
    ppu.vbus = uint16_t((address & 0xFF00) | byte);
    return byte;
}

// A pattern read of a fetch: through the pattern latches where the board
// has them, out of line so that the plain reads keep their registers.
[[gnu::noinline]] inline uint8_t fetch_latched_pattern(uint16_t address, TileMemory& memory) {
    tell_pattern_latches(address, memory);
    return fetch_read(address, memory.pattern[(address >> 10) & 7]);
}

[[gnu::always_inline]] inline uint8_t fetch_pattern(uint16_t address, TileMemory& memory) {
    if (memory.latches) [[unlikely]]
        return fetch_latched_pattern(address, memory);
    return fetch_read(address, memory.pattern[(address >> 10) & 7]);
}

// The four fetches of dots 1-8 of a tile, each committed at the end of its
// read dot. The name-table commit takes the byte left on the bus; the last
// commit loads the shifters (after their shift) and moves v to the next tile.
[[gnu::always_inline]] inline void fetch_tile_through_bus(TileMemory& memory) {
    const uint16_t v = ppu.v;
    const uint8_t* nametable = memory.nametable[(v >> 10) & 3];
    const uint8_t tile = fetch_read(ppu_tile_nametable_address(v), nametable);
    ppu.par_chr = uint16_t((ppu.par_chr & 0x100F) | tile << 4);
    const uint8_t attribute_byte = fetch_read(ppu_tile_attribute_address(v), nametable);
    ppu.attribute = (attribute_byte >> (((v >> 1) & 1) * 2 + ((v >> 6) & 1) * 4)) & 3;
    ppu.par_chr = uint16_t(ppu_background_pattern_address() & ~0x0008u);
    ppu.lo_plane = fetch_pattern(ppu.par_chr, memory);
    ppu.par_chr = uint16_t(ppu_background_pattern_address() | 0x0008u);
    ppu.hi_plane = ppu.fetch_data = fetch_pattern(ppu.par_chr, memory);
    ppu.commit = 0;
}

// The same with every page there: only the last read's address and byte
// stay on the bus and in the address latch.
[[gnu::always_inline]] inline void fetch_tile(TileMemory& memory) {
    if (!memory.plain) {
        fetch_tile_through_bus(memory);
        return;
    }
    const unsigned v = ppu.v;
    const uint8_t* nametable = memory.nametable[(v >> 10) & 3];
    const unsigned tile = nametable[v & 0x03FF];
    const unsigned attribute_byte = nametable[0x03C0 | ((v >> 4) & 0x38) | ((v >> 2) & 7)];
    ppu.attribute = uint8_t((attribute_byte >> (((v >> 1) & 1) * 2 + ((v >> 6) & 1) * 4)) & 3);
    const unsigned lo_address = (ppu.bg_table ? 0x1000u : 0u) | tile << 4 | ((v >> 12) & 7);
    const unsigned hi_address = lo_address | 0x0008u;
    const uint8_t* pattern = memory.pattern[lo_address >> 10];
    ppu.lo_plane = pattern[lo_address & 0x03FF];
    const uint8_t hi_plane = pattern[hi_address & 0x03FF];
    ppu.hi_plane = ppu.fetch_data = hi_plane;
    ppu.par_chr = uint16_t(hi_address);
    ppu.octal_latch = uint8_t(hi_address);
    ppu.vbus = uint16_t((hi_address & 0xFF00) | hi_plane);
    ppu.commit = 0;
}

// The shifters after the tile's eight shifts and the last commit: the old
// low bytes move up, the attribute lanes fill from the old attr_latch and
// the pattern lanes take the new planes.
[[gnu::always_inline]] inline void reload_shifters(uint64_t lanes_before) {
    constexpr uint64_t high_bytes = 0xFF00FF00FF00FF00ull;
    const uint64_t entering = ppu_background_entering[ppu.attr_latch & 3] * 0xFF;
    const uint64_t shifted = ((lanes_before << 8) & high_bytes) | entering;
    const uint64_t planes = uint64_t(ppu.lo_plane) | uint64_t(ppu.hi_plane) << 16;
    ppu_store_background_lanes((shifted & ~0x00000000FF00FFull) | planes);
    ppu.attr_latch = ppu.attribute;
    ppu_coarse_x_increment();
}
