// The MMC5 answers a run of background tiles at once (mmc5_fetch_tiles):
// its bytes and everything it leaves in the board's state must be what
// the same reads leave taken one by one, each with its strobe, from any
// state a run can start in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board_case_table.h"
#include "cartridge/board_mmc5.h"
#include "cartridge/mmc5_state.h"
#include "records/ppu_addresses.h"

namespace {

// What the board remembers of the PPU's reads when a run begins. start() lays these over the
// registers that the case's writes left, so a run can begin in states that those writes alone
// would not give.
struct WatchStart {
    uint8_t in_frame, fetch_count, repeats;
    uint16_t last_nametable_address;
    uint8_t tile_extra;  // left from the tile before the run
};

// One run of tiles: the writes go over the bus in order after power-on, then the watch is set, and
// `tiles` background tiles are fetched from `v`.
struct TileRunCase {
    const char* name;
    bool chr_ram;
    std::vector<Write> writes;
    WatchStart watch;
    uint16_t v;
    uint32_t tiles;
};

// Builds the PPU's address in its own bit layout, fine Y in the top bits: v_at(0, 5, 3) is 5 << 12
// | 5 << 5 | 3 = 0x50A3.
constexpr uint16_t v_at(unsigned table, unsigned coarse_y, unsigned coarse_x, unsigned fine_y = 5) {
    return uint16_t(fine_y << 12 | table << 10 | coarse_y << 5 | coarse_x);
}

// In the frame with 8 reads counted. The last address, 0x1F0D, lies in the pattern tables, so the
// run's first name read can't pass for a repeat of it.
constexpr WatchStart mid_line{1, 8, 0, 0x1F0D, 1};

// Registers: $5104 ExRAM mode, $5105 name-table sources (CIRAM 0/1,
// ExRAM, fill), $5106/$5107 fill, $5200-$5202 the split, $5101/$512x CHR
// banks, $2000 8x16 sprites and the background table.
const std::vector<Write> extended_attributes = {{0x5104, 1}, {0x5130, 1}};
// $5200 = 0x80 | 12 turns the split on (bit 7) on the left side (bit 6 clear) with its edge at
// tile 12. $5201 is its scroll and $5202 its CHR bank.
const std::vector<Write> split_left = {{0x5104, 0}, {0x5200, 0x80 | 12}, {0x5201, 37}, {0x5202, 5}};
// 0xC0 | 9 sets bit 6 too, which puts the split on the right. $2000 = $30 selects 8x16 sprites and
// the background table at $1000, and $5101 = 3 selects 1 KB CHR banks, with $5128-$512B filling
// the background's set.
const std::vector<Write> split_right_8x16 = {{0x2000, 0x30}, {0x5104, 1},  {0x5200, 0xC0 | 9},
                                             {0x5201, 200},  {0x5202, 3}, {0x5101, 3},
                                             {0x5128, 21},   {0x5129, 22}, {0x512A, 23}, {0x512B, 24}};
// $5105 holds two bits a table, lowest table first: 0xE4 is 11 10 01 00, so tables 0 to 3 take
// sources 0 to 3.
const std::vector<Write> every_source = {{0x5105, 0xE4}, {0x5106, 0x77}, {0x5107, 2}, {0x5104, 1}};

// A tile takes four reads, so 8 tiles from count 95 end at 95 + 32 = 127 and from 96 at 128, one
// on each side of the boundary, while a start at 100 crosses it within the run. Coarse Y 30 puts
// the name address at offset 0x3C0 or above, where the attributes lie.
TileRunCase cases[] = {
    {"extended attributes mid-line", false, extended_attributes, mid_line, v_at(0, 5, 3), 20},
    {"split on the left, crossing its edge", false, split_left, mid_line, v_at(0, 9, 4), 24},
    {"split on the right, 8x16 background set", false, split_right_8x16, mid_line, v_at(1, 2, 0), 31},
    {"run into the sprites' fetch counts", false, extended_attributes, {1, 100, 0, 0x0FFF, 1}, v_at(0, 7, 20), 8},
    {"run ending at count 127", false, extended_attributes, {1, 95, 0, 0x0FFF, 1}, v_at(0, 7, 22), 8},
    {"run ending at count 128", false, extended_attributes, {1, 96, 0, 0x0FFF, 1}, v_at(0, 7, 22), 8},
    {"next line's counts", false, split_left, {1, 158, 0, 0x1000, 0}, v_at(0, 3, 0), 3},
    {"coarse Y 30: names in the attribute area", false, extended_attributes, {1, 8, 0, 0x1000, 1}, v_at(0, 30, 2),
     12},
    {"coarse Y 31 to X 31: names read as attributes", false, split_left, {1, 84, 0, 0x1000, 1}, v_at(2, 31, 24),
     8},
    {"a third read of one name", false, extended_attributes, {1, 40, 2, uint16_t((v_at(0, 4, 6) & 0x0FFF) | 0x2000), 1},
     v_at(0, 4, 6), 4},
    {"after two reads of another name", false, split_left, {1, 40, 2, 0x2345, 1}, v_at(0, 4, 6), 12},
    {"a line starts at the first read", false, split_left, {1, 0, 3, 0x2000, 0}, v_at(0, 0, 2), 10},
    {"the frame's first line", false, split_left, {0, 0, 3, 0x2000, 0}, v_at(0, 0, 2), 10},
    {"out of the frame", false, extended_attributes, {0, 12, 0, 0xFFFF, 0}, v_at(0, 8, 2), 10},
    {"rendering off in the board's copy", false, {{0x2001, 0}, {0x5104, 1}}, mid_line, v_at(0, 8, 2), 10},
    {"every name-table source, wrapping into the next table", false, every_source, mid_line, v_at(1, 11, 26), 14},
    {"CHR-RAM with extended attributes", true, extended_attributes, mid_line, v_at(3, 14, 9), 16},
};

struct RunResult {
    std::vector<FetchedTileBytes> bytes;
    Mmc5State state;
};

// Four 1 KB pages. i * 37 alone repeats every 256 bytes; the second term shifts each block by 11,
// so byte 0x100 is 11 where byte 0 is 0, and a read from the wrong block shows.
std::vector<uint8_t> test_ciram() {
    std::vector<uint8_t> ciram(4096);
    for (size_t i = 0; i < ciram.size(); ++i) ciram[i] = uint8_t(i * 37 + (i >> 8) * 11);
    return ciram;
}

// Resets the whole board state before laying the watch over it, because the run before has changed
// it. Both ways of fetching must begin from equal bytes for the final memcmp to mean anything.
void start(const TileRunCase& c, const Mmc5State& registers) {
    Mmc5State& s = mmc5_state();
    s = registers;
    s.in_frame = c.watch.in_frame;
    s.fetch_count = c.watch.fetch_count;
    s.repeats = c.watch.repeats;
    s.last_nametable_address = c.watch.last_nametable_address;
    s.tile_extra = c.watch.tile_extra;
    s.in_split = c.watch.tile_extra;
    s.extended_attribute = 0xC5;
    s.scanline = 120;
    s.split_y = 61;
    s.read_strobe = 0;
    s.fetch_seen = 0;
}

RunResult at_once(const TileRunCase& c, const std::vector<uint8_t>& ciram) {
    RunResult r{std::vector<FetchedTileBytes>(c.tiles), {}};
    // Bit 4 of $2000 picks the table and the top bits of v give the row in the tile: with the bit
    // set and fine Y 5 the base is 0x1005.
    const unsigned pattern_base = (mmc5_state().ppu_ctrl & 0x10 ? 0x1000u : 0u) | (c.v >> 12);
    mmc5_fetch_tiles(c.v, pattern_base, c.tiles, ciram.data(), r.bytes.data());
    r.state = mmc5_state();
    return r;
}

// The reference: each tile's four reads in the PPU's order. The name must come first, since its
// byte forms both pattern addresses: base 0x1005 and name 0x21 read 0x1215, then 0x121D.
RunResult one_by_one(const TileRunCase& c, const std::vector<uint8_t>& ciram) {
    RunResult r{std::vector<FetchedTileBytes>(c.tiles), {}};
    const unsigned pattern_base = (mmc5_state().ppu_ctrl & 0x10 ? 0x1000u : 0u) | (c.v >> 12);
    const auto read = [&](uint16_t address) {
        uint8_t value = 0;
        uint16_t page = 0;
        // When the board doesn't supply the byte itself, `page` is the start of the CIRAM page to
        // read, and the address's low ten bits pick the byte in it.
        return mmc5_fetch(address, value, page) ? value : ciram[page | (address & 0x03FF)];
    };
    uint16_t v = c.v;
    for (FetchedTileBytes& tile : r.bytes) {
        tile.nametable = read(ppu_tile_nametable_address(v));
        tile.attribute = read(ppu_tile_attribute_address(v));
        tile.lo_plane = read(uint16_t(pattern_base | tile.nametable << 4));
        tile.hi_plane = read(uint16_t(pattern_base | tile.nametable << 4 | 8));
        v = uint16_t(ppu_next_tile(v));
    }
    r.state = mmc5_state();
    return r;
}

}  // namespace

TEST(Mmc5TileFetch, RunAtOnceLeavesWhatTheReadsOneByOneLeave) {
    const std::vector<uint8_t> ciram = test_ciram();
    for (const TileRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image = board(5, 128, c.chr_ram ? 0 : 512);
        image.prg_ram_shift = 10;
        load_and_power_on(image);
        // The image carries no CHR when the board has CHR-RAM, so the patterns are written here,
        // straight into the memory.
        if (c.chr_ram)
            for (uint32_t i = 0; i < cart.chr_size; ++i) cart.chr[i] = uint8_t(i ^ (i >> 7) * 29);
        for (unsigned i = 0; i < 1024; ++i) cart.exram[i] = uint8_t(i * 53 + 7);
        clock_bus.hw.cycles = 1000;
        // Rendering is turned on before the case's own writes, so that the case writing 0 to $2001
        // can turn it off again.
        bus_write(0x2001, 0x18);
        for (const Write& w : c.writes) {
            clock_bus.hw.cycles += 2;
            bus_write(w.address, w.value);
        }
        // Taken once, after the writes, so both runs start from the same registers.
        const Mmc5State registers = mmc5_state();

        start(c, registers);
        const RunResult expected = one_by_one(c, ciram);
        start(c, registers);
        const RunResult got = at_once(c, ciram);
        for (uint32_t t = 0; t < c.tiles; ++t) {
            SCOPED_TRACE("tile " + std::to_string(t));
            EXPECT_EQ(got.bytes[t].nametable, expected.bytes[t].nametable);
            EXPECT_EQ(got.bytes[t].attribute, expected.bytes[t].attribute);
            EXPECT_EQ(got.bytes[t].lo_plane, expected.bytes[t].lo_plane);
            EXPECT_EQ(got.bytes[t].hi_plane, expected.bytes[t].hi_plane);
        }
        // Compares the state byte for byte. The message prints only some fields, so a failure with
        // equal pairs means that another field differs.
        EXPECT_EQ(std::memcmp(&got.state, &expected.state, sizeof got.state), 0)
            << "fetch count " << int(got.state.fetch_count) << " / " << int(expected.state.fetch_count)
            << ", repeats " << int(got.state.repeats) << " / " << int(expected.state.repeats) << ", last name "
            << got.state.last_nametable_address << " / " << expected.state.last_nametable_address << ", extra "
            << int(got.state.tile_extra) << " / " << int(expected.state.tile_extra);
    }
}
