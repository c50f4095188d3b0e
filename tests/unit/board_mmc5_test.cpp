// MMC5 on stamped images: PRG and PRG-RAM banking in every mode, CHR banking
// with the 8x16 background set, the name-table sources (CIRAM, ExRAM, fill),
// ExRAM modes, extended attributes, the vertical split, the scanline counter
// fed by simulated PPU fetches, the multiplier, the timer and register
// values kept inside the memories they index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board_case_table.h"
#include "cartridge/board_maps.h"
#include "cartridge/mmc5_sound.h"
#include "cartridge/mmc5_state.h"
#include "cartridge/save_regions.h"
#include "core/cpu.h"
#include "core/cpu_read.h"
#include "core/frame_runner.h"
#include "video_audio/ppu.h"

namespace {

TestImage mmc5(uint32_t prg_kb = 128, uint32_t chr_kb = 512, uint8_t prg_ram_shift = 10,
               uint8_t prg_nvram_shift = 0) {
    TestImage t = board(5, prg_kb, chr_kb);
    t.prg_ram_shift = prg_ram_shift;  // 64 << n bytes; 10 = 64 KB
    t.prg_nvram_shift = prg_nvram_shift;
    return t;
}

void write(uint16_t address, uint8_t value) {
    clock_bus.hw.cycles += 2;
    bus_write(address, value);
}

uint8_t read(uint16_t address) {
    uint8_t value = 0x5A;  // the open-bus byte
    board_cpu_read(address, value);
    return value;
}

// One read-strobe pulse of the PPU at an address: a name-table or a
// pattern fetch, as the PPU makes it.
uint8_t fetch(uint16_t ppu_address) {
    board_ppu_read_strobe(1);
    uint8_t value = 0xEE;  // what CIRAM would give
    if (ppu_address & 0x2000) board_nametable_read(ppu_address, true, value);
    else value = board_chr_read(ppu_address);
    board_ppu_read_strobe(0);
    return value;
}

// The 1 KB CHR page a pattern fetch reaches: its two stamp bytes, read as
// two fetches.
int pattern_stamp(uint16_t ppu_address) { return fetch(ppu_address) | fetch(uint16_t(ppu_address + 1)) << 8; }

// The PPU's fetches for the screen: background row y's tiles in the order
// the PPU fetches them, sprites in between, and the two dummy fetches.
struct FrameFetches {
    uint16_t bg_table = 0x0000;
    std::vector<uint8_t> tile_values;  // name-table reads of the last line, by column

    static uint16_t nametable(int y, int x) { return uint16_t(0x2000 + ((y >> 3) & 31) * 32 + (x & 31)); }
    static uint16_t attribute(int y, int x) { return uint16_t(0x23C0 + ((y >> 5) & 7) * 8 + ((x & 31) >> 2)); }

    void tile(int y, int x) {
        tile_values[size_t(x & 31)] = fetch(nametable(y, x));
        fetch(attribute(y, x));
        fetch(uint16_t(bg_table + (y & 7)));
        fetch(uint16_t(bg_table + 8 + (y & 7)));
    }
    // A line that draws row y (y = -1: the pre-render line).
    void line(int y) {
        tile_values.assign(32, 0);
        for (int x = 2; x < 34; ++x) tile(y, x);
        for (int sprite = 0; sprite < 8; ++sprite) {
            fetch(nametable(y, 0));
            fetch(nametable(y, 0));
            fetch(0x1000);
            fetch(0x1008);
        }
        tile(y + 1, 0);
        tile(y + 1, 1);
        fetch(nametable(y + 1, 2));
        fetch(nametable(y + 1, 2));
    }
    // Vertical blank: no fetches for a while.
    static void idle(int cycles) {
        for (int i = 0; i < cycles; ++i) {
            clock_bus.hw.cycles += 1;
            board_cpu_cycle();
        }
    }
};

void rendering_on() {
    write(0x2001, 0x18);
    board_ppu_read_strobe(0);  // the next read starts a pulse
}

}  // namespace

TEST(Mmc5, PrgBankingInEveryMode) {
    const BoardCase cases[] = {
        {"power-on: mode 3, $E000 the last bank", mmc5(), {}, pages_8k(0, 1, 2, 15)},
        {"mode 0: 32 KB by $5117", mmc5(), {{0x5100, 0}, {0x5117, 0x86}}, pages_8k(4, 5, 6, 7)},
        {"mode 1: 16 KB by $5115 and $5117", mmc5(), {{0x5100, 1}, {0x5115, 0x83}, {0x5117, 0x85}},
         pages_8k(2, 3, 4, 5)},
        {"mode 2: 16 KB, 8 KB, 8 KB", mmc5(), {{0x5100, 2}, {0x5115, 0x85}, {0x5116, 0x89}, {0x5117, 0x8B}},
         pages_8k(4, 5, 9, 11)},
        {"mode 3: four 8 KB banks", mmc5(), {{0x5114, 0x83}, {0x5115, 0x84}, {0x5116, 0x85}, {0x5117, 0x86}},
         pages_8k(3, 4, 5, 6)},
        {"a bank beyond the ROM wraps", mmc5(), {{0x5114, 0xFF}, {0x5117, 0x93}}, pages_8k(15, 1, 2, 3)},
        {"$5117 is ROM even without bit 7", mmc5(), {{0x5117, 0x04}}, pages_8k(0, 1, 2, 4)},
    };
    for (const BoardCase& c : cases) run_case(c);
}

TEST(Mmc5, PrgRamBanksWritesOnlyWhenUnlocked) {
    load_and_power_on(mmc5());
    write(0x5113, 5);
    write(0x6000, 0xAB);
    EXPECT_EQ(cart.prg_ram[5 * 8192], 0) << "locked at power-on";
    write(0x5102, 2);
    write(0x5103, 1);
    write(0x6000, 0xAB);
    EXPECT_EQ(cart.prg_ram[5 * 8192], 0xAB);
    EXPECT_EQ(read(0x6000), 0xAB);
    // The same bank at $8000 (mode 3, bit 7 clear): readable and writable.
    write(0x5114, 0x05);
    EXPECT_EQ(prg_page_at(0x8000), 0xAB);
    write(0x8001, 0xCD);
    EXPECT_EQ(cart.prg_ram[5 * 8192 + 1], 0xCD);
    // ROM is never written; a lock other than 2/1 keeps reads working.
    write(0xA000, 0x77);
    EXPECT_EQ(prg_page_at(0xA000), 2);
    write(0x5102, 3);
    write(0x6002, 0x11);
    EXPECT_EQ(cart.prg_ram[5 * 8192 + 2], 0);
    EXPECT_EQ(read(0x6001), 0xCD);
}

// Which PRG-RAM offset a register value reaches, by the RAM sizes in the
// header; -1 is open bus.
TEST(Mmc5, PrgRamEntryBySize) {
    struct Case {
        const char* name;
        uint8_t ram_shift, nvram_shift;
        uint8_t value;
        int offset_kb;
    } cases[] = {
        {"8 KB, bank 3 is bank 0", 7, 0, 3, 0},      {"8 KB, bit 2 open", 7, 0, 4, -1},
        {"16 KB by bit 2", 8, 0, 6, 8},              {"16 KB low chip", 8, 0, 3, 0},
        {"32 KB by bits 0-1", 9, 0, 2, 16},          {"32 KB, bit 2 open", 9, 0, 5, -1},
        {"64 KB wraps bits 0-3", 10, 0, 0x0A, 16},   {"128 KB", 11, 0, 0x0F, 120},
        {"8 KB + 32 KB NV: NV chip", 7, 9, 3, 32},   {"8 KB + 32 KB NV: volatile chip", 7, 9, 6, 0},
        {"32 KB + 8 KB NV: NV wraps", 9, 7, 1, 32},  {"no PRG-RAM", 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_and_power_on(mmc5(128, 512, c.ram_shift, c.nvram_shift));
        write(0x5102, 2);
        write(0x5103, 1);
        write(0x5113, c.value);
        write(0x6123, 0x99);
        uint8_t value = 0x5A;
        const bool driven = board_cpu_read(0x6123, value);
        ASSERT_EQ(driven, c.offset_kb >= 0);
        if (c.offset_kb >= 0) {
            EXPECT_EQ(cart.prg_ram[size_t(c.offset_kb) * 1024 + 0x123], 0x99);
            EXPECT_EQ(value, 0x99);
        }
    }
}

TEST(Mmc5, ChrBankingInEveryMode) {
    std::vector<Write> one_kb = {{0x5101, 3}};
    for (uint8_t i = 0; i < 8; ++i) one_kb.push_back({uint16_t(0x5120 + i), uint8_t(10 + i)});
    const BoardCase cases[] = {
        {"8 KB", mmc5(), {{0x5101, 0}, {0x5127, 3}}, std::nullopt, chr_8k(3)},
        {"4 KB", mmc5(), {{0x5101, 1}, {0x5123, 2}, {0x5127, 5}}, std::nullopt, chr_4k(2, 5)},
        {"2 KB", mmc5(), {{0x5101, 2}, {0x5121, 1}, {0x5123, 2}, {0x5125, 3}, {0x5127, 4}}, std::nullopt,
         std::array<int, 8>{2, 3, 4, 5, 6, 7, 8, 9}},
        {"1 KB", mmc5(), one_kb, std::nullopt, std::array<int, 8>{10, 11, 12, 13, 14, 15, 16, 17}},
        {"upper bits from $5130", mmc5(), {{0x5101, 3}, {0x5130, 1}, {0x5120, 5}}, std::nullopt,
         std::array<int, 8>{0x105, 0, 0, 0, 0, 0, 0, 0}},
        {"a 4 KB register keeps its meaning in 1 KB mode", mmc5(), {{0x5101, 1}, {0x5123, 2}, {0x5101, 3}},
         std::nullopt, std::array<int, 8>{0, 0, 0, 8, 0, 0, 0, 0}},
        {"a bank beyond the CHR ROM wraps", mmc5(128, 8), {{0x5101, 3}, {0x5120, 0xFD}}, std::nullopt,
         std::array<int, 8>{5, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const BoardCase& c : cases) run_case(c);
}

// A pattern fetch reads the byte at the CHR offset the board reports, which
// the generic buffer read wraps into the CHR memory: on a large and a small
// CHR ROM and on CHR-RAM filled with its own pattern, with banks beyond each
// memory, the background set, the split and extended attributes.
TEST(Mmc5, PatternFetchesReadTheReportedOffset) {
    struct Memory {
        const char* name;
        TestImage image;
    };
    const Memory memories[] = {{"512 KB CHR ROM", mmc5()}, {"8 KB CHR ROM", mmc5(128, 8)}, {"CHR-RAM", mmc5(32, 0, 7)}};
    for (const Memory& m : memories) {
        SCOPED_TRACE(m.name);
        load_and_power_on(m.image);
        if (cart.chr_is_ram)
            for (uint32_t i = 0; i < cart.chr_size; ++i) cart.chr[i] = uint8_t(i * 7 + (i >> 10));
        write(0x5101, 3);
        for (uint8_t i = 0; i < 12; ++i) write(uint16_t(0x5120 + i), uint8_t(i * 37 + 3));
        write(0x2000, 0x20);
        write(0x5C00, 0x3F);
        write(0x5202, 0xC9);
        rendering_on();
        FrameFetches frame;
        frame.line(-1);
        for (const uint8_t exram_mode : {0, 1}) {
            write(0x5104, exram_mode);
            for (const uint8_t split : {0x00, 0x84}) {
                write(0x5200, split);
                frame.line(0);
                fetch(FrameFetches::nametable(1, 2));
                fetch(FrameFetches::attribute(1, 2));
                for (uint16_t address = 0; address < 0x2000; address += 0x155) {
                    SCOPED_TRACE(testing::Message() << "mode " << int(exram_mode) << " split " << int(split)
                                                    << " address " << address);
                    const uint8_t fetched = board_chr_read(address);
                    EXPECT_EQ(fetched, chr_buffer_read(board_mmc5_chr_offset(address)));
                }
                board_ppu_read_strobe(0);
            }
        }
    }
}

// With 8x16 sprites, outside rendering the set written last is the one seen;
// while rendering, background fetches use $5128-$512B and sprite fetches
// $5120-$5127.
TEST(Mmc5, EightBySixteenSpritesHaveTheirOwnSet) {
    load_and_power_on(mmc5());
    write(0x5101, 3);
    for (uint8_t i = 0; i < 8; ++i) write(uint16_t(0x5120 + i), i);
    for (uint8_t i = 0; i < 4; ++i) write(uint16_t(0x5128 + i), uint8_t(20 + i));
    EXPECT_EQ(chr_pages(), (std::array<int, 8>{0, 1, 2, 3, 4, 5, 6, 7})) << "8x8 sprites: one set";
    write(0x2000, 0x20);
    EXPECT_EQ(chr_pages(), (std::array<int, 8>{20, 21, 22, 23, 20, 21, 22, 23}));
    write(0x5127, 7);
    EXPECT_EQ(chr_pages(), (std::array<int, 8>{0, 1, 2, 3, 4, 5, 6, 7}));

    rendering_on();
    FrameFetches frame;
    frame.line(-1);
    frame.line(0);
    // A background pattern fetch: the background set.
    fetch(FrameFetches::nametable(1, 2));
    fetch(FrameFetches::attribute(1, 2));
    EXPECT_EQ(fetch(0x0400), 21);
    fetch(0x0408);
    // Sprite fetches (the line's fetches 128-159): the sprite set.
    for (int x = 3; x < 34; ++x) frame.tile(1, x);
    fetch(FrameFetches::nametable(1, 0));
    fetch(FrameFetches::nametable(1, 0));
    EXPECT_EQ(fetch(0x0400), 1);
}

TEST(Mmc5, NametableSourcesAndExramModes) {
    load_and_power_on(mmc5());
    write(0x5105, 0xE4);  // $2000 CIRAM 0, $2400 CIRAM 1, $2800 ExRAM, $2C00 fill
    write(0x5106, 0x42);
    write(0x5107, 0x06);  // masked to 2
    EXPECT_EQ(board_nametable_page(0x2000), 0);
    EXPECT_EQ(board_nametable_page(0x2400), 0x400);
    uint8_t value = 0;
    EXPECT_FALSE(board_nametable_read(0x2400, true, value)) << "CIRAM is the PPU's";
    EXPECT_TRUE(board_nametable_read(0x2C05, true, value));
    EXPECT_EQ(value, 0x42);
    EXPECT_TRUE(board_nametable_read(0x2FC5, true, value));
    EXPECT_EQ(value, 0xAA);
    EXPECT_TRUE(board_nametable_write(0x2C05, 1)) << "fill drops writes";

    struct Case {
        uint8_t mode;
        bool cpu_reads, cpu_writes, ppu_sees;
    } modes[] = {{0, false, false, true}, {1, false, false, true}, {2, true, true, false}, {3, true, false, false}};
    for (const Case& c : modes) {
        SCOPED_TRACE(int(c.mode));
        cart.exram[0x10] = 0x33;
        write(0x5104, c.mode);
        write(0x5C10, 0x44);  // outside rendering: modes 0 and 1 store 0
        const uint8_t expected_exram = c.cpu_writes ? 0x44 : c.mode < 2 ? 0 : 0x33;
        EXPECT_EQ(cart.exram[0x10], expected_exram);
        uint8_t cpu = 0x5A;
        EXPECT_EQ(board_cpu_read(0x5C10, cpu), c.cpu_reads);
        EXPECT_EQ(cpu, c.cpu_reads ? expected_exram : 0x5A);
        EXPECT_TRUE(board_nametable_read(0x2810, true, value));
        EXPECT_EQ(value, c.ppu_sees ? expected_exram : 0);
        board_nametable_write(0x2811, 0x55);
        EXPECT_EQ(cart.exram[0x11] == 0x55, c.mode < 2);
        cart.exram[0x11] = 0;
    }
}

// Three reads of one name-table address start a line; the counter matches
// $5203 at the start of that line; reading $5204 clears the flag but not the
// in-frame bit; the frame ends when the fetches stop.
TEST(Mmc5, ScanlineDetectionAndIrq) {
    for (int target : {0, 1, 100, 239}) {
        SCOPED_TRACE(target);
        load_and_power_on(mmc5());
        write(0x5203, uint8_t(target));
        write(0x5204, 0x80);
        rendering_on();
        FrameFetches frame;
        frame.line(-1);
        EXPECT_EQ(read(0x5204) & 0x40, 0) << "not in frame before line 0";
        int raised_at = -1;
        for (int y = 0; y < 240; ++y) {
            frame.line(y);
            if (raised_at < 0 && board_irq_line()) raised_at = y;
        }
        EXPECT_EQ(raised_at, target == 0 ? -1 : target);
        if (target) {
            EXPECT_EQ(read(0x5204), 0xC0);
            EXPECT_EQ(read(0x5204), 0x40);
            EXPECT_FALSE(board_irq_line());
        }
        board_ppu_read_strobe(0);
        FrameFetches::idle(3);
        EXPECT_EQ(read(0x5204), 0x00) << "three idle cycles leave the frame";
    }
}

// The same counter fed by the machine's own PPU: a program that only loops
// (interrupts masked) with rendering on; the IRQ flag rises on the PPU line
// that $5203 names, early in the line.
TEST(Mmc5, ScanlineIrqOnThePpusLine) {
    for (int target : {1, 50, 239}) {
        SCOPED_TRACE(target);
        std::vector<uint8_t> image = build_image(mmc5());
        const size_t last_bank = 16 + 128 * 1024 - 8192;  // at $E000
        const uint8_t loop[] = {0x4C, 0x10, 0xE0};       // $E010: JMP $E010
        std::copy(std::begin(loop), std::end(loop), image.begin() + long(last_bank + 0x10));
        image[last_bank + 0x1FFC] = 0x10;  // reset vector $E010
        image[last_bank + 0x1FFD] = 0xE0;
        char message[200] = "";
        ASSERT_TRUE(cart_load_image(image.data(), image.size(), message, sizeof message)) << message;
        machine_power_on(0);
        cpu_reset_sequence();
        bus_write(0x5203, uint8_t(target));
        bus_write(0x5204, 0x80);
        bus_write(0x2001, 0x18);
        int frames = 0, raised_line = -1, raised_dot = -1;
        bool was_high = false;
        while (frames < 3) {
            const unsigned line_before = ppu.scanline;
            cpu_interpret_one();
            if (ppu.scanline < line_before) ++frames;
            const bool high = board_irq_line();
            if (high && !was_high && frames >= 1) {
                raised_line = int(ppu.scanline);
                raised_dot = int(ppu.dot);
                break;
            }
            was_high = high;
            if (high) bus_read(0x5204);  // acknowledge the first frame's
        }
        EXPECT_EQ(raised_line, target);
        EXPECT_LT(raised_dot, 20);
    }
}

TEST(Mmc5, ExtendedAttributes) {
    load_and_power_on(mmc5());
    write(0x5104, 1);
    write(0x5130, 1);
    rendering_on();
    FrameFetches frame;
    frame.line(-1);
    frame.line(0);
    // Line 1 (tile row 0), column 3: its ExRAM byte picks the 4 KB CHR bank
    // (with $5130) and the palette.
    cart.exram[3] = 0xC5;
    fetch(FrameFetches::nametable(1, 2));
    fetch(FrameFetches::attribute(1, 2));
    fetch(FrameFetches::nametable(1, 3));
    EXPECT_EQ(fetch(FrameFetches::attribute(1, 3)), 0xFF);
    EXPECT_EQ(pattern_stamp(0x0000), ((1 << 6) | 5) * 4);
    EXPECT_EQ(pattern_stamp(0x0C00), ((1 << 6) | 5) * 4 + 3);
}

// A split on the left two columns: its tiles come from ExRAM by the split
// row, its patterns from the $5202 bank; the rest of the line is untouched.
TEST(Mmc5, VerticalSplit) {
    load_and_power_on(mmc5());
    write(0x5104, 0);
    write(0x5200, 0x82);  // left of column 2
    write(0x5201, 16);    // split rows start at row 2 (y = 16)
    write(0x5202, 9);
    for (int i = 0; i < 0x3C0; ++i) cart.exram[i] = uint8_t(i);
    cart.exram[0x3C0] = 0xE4;  // attribute of rows 0-3, columns 0-3: quadrants 0, 1, 2, 3
    rendering_on();
    FrameFetches frame;
    frame.line(-1);
    frame.line(0);
    // Line 0's prefetch for line 1 sees split row 17 (row 2); the split tiles
    // are columns 0 and 1, the others CIRAM.
    frame.line(1);
    EXPECT_EQ(frame.tile_values[0], 2 * 32 + 0);
    EXPECT_EQ(frame.tile_values[1], 2 * 32 + 1);
    EXPECT_EQ(frame.tile_values[2], 0xEE);
    EXPECT_EQ(frame.tile_values[31], 0xEE);
    // Line 2 up to its split tiles at the end, fetch by fetch: the split
    // tile's attribute and patterns come from the split as well.
    fetch(FrameFetches::nametable(2, 2));
    fetch(FrameFetches::attribute(2, 2));
    fetch(0x0000);
    fetch(0x0008);
    for (int x = 3; x < 32; ++x) frame.tile(2, x);
    EXPECT_EQ(fetch(FrameFetches::nametable(2, 32)), 2 * 32 + 0);
    EXPECT_EQ(fetch(FrameFetches::attribute(2, 32)), 0xAA) << "row 2 of the attribute's rows: lower left";
    EXPECT_EQ(fetch(0x0400), 9 * 4 + 1) << "the $5202 bank";
    fetch(0x0408);
    write(0x5200, 0xC2);  // from now on right of column 2
    EXPECT_EQ(fetch(FrameFetches::nametable(2, 33)), 0xEE);
    fetch(FrameFetches::attribute(2, 33));
    EXPECT_EQ(fetch(0x0400), 1) << "the normal set again";
}

// With a battery, the save holds the PRG-NVRAM and then ExRAM; both outlive
// a power cycle and come back through the board's own windows.
TEST(Mmc5, BatterySaveHoldsNvRamThenExram) {
    TestImage t = mmc5(128, 512, 0, 9);  // 32 KB of PRG-NVRAM
    t.battery = true;
    load_and_power_on(t);
    write(0x5102, 2);
    write(0x5103, 1);
    write(0x5113, 2);
    write(0x6005, 0x77);
    write(0x5104, 2);
    write(0x5C07, 0x99);
    std::vector<uint8_t> bytes(cart_save_size(0));
    ASSERT_EQ(bytes.size(), 32768u + 1024u);
    ASSERT_TRUE(cart_save_export(0, bytes.data(), bytes.size()));
    EXPECT_EQ(bytes[16384 + 5], 0x77);
    EXPECT_EQ(bytes[32768 + 7], 0x99);

    machine_power_on(0);
    EXPECT_EQ(cart.prg_ram[16384 + 5], 0x77);
    EXPECT_EQ(cart.exram[7], 0x99);
    bytes[16384 + 6] = 0x12;
    bytes[32768 + 8] = 0x34;
    ASSERT_TRUE(cart_save_import(0, bytes.data(), bytes.size()));
    write(0x5113, 2);
    EXPECT_EQ(read(0x6006), 0x12);
    write(0x5104, 2);
    EXPECT_EQ(read(0x5C08), 0x34);
}

TEST(Mmc5, MultiplierAndTimer) {
    load_and_power_on(mmc5());
    const int products[][2] = {{0, 0}, {3, 7}, {255, 255}, {16, 16}, {200, 1}};
    for (const auto& p : products) {
        write(0x5205, uint8_t(p[0]));
        write(0x5206, uint8_t(p[1]));
        EXPECT_EQ(read(0x5205) | read(0x5206) << 8, p[0] * p[1]);
    }
    write(0x520A, 0);
    write(0x5209, 10);
    int cycles = 0;
    while (!board_irq_line() && cycles < 100) {
        ++cycles;
        clock_bus.hw.cycles += 1;
        board_cpu_cycle();
    }
    EXPECT_EQ(cycles, 11) << "ten counts; the cycle after the write does not count";
    EXPECT_EQ(read(0x5209), 0x80);
    EXPECT_FALSE(board_irq_line()) << "reading $5209 acknowledges";
    EXPECT_EQ(read(0x5209), 0x00);
}

TEST(Mmc5, PcmWriteAndReadModes) {
    load_and_power_on(mmc5());
    EXPECT_DOUBLE_EQ(board_mix_expansion_audio(), -(0xFF * 0.004420049150665695)) << "PCM starts at $FF";
    write(0x5011, 0x40);
    EXPECT_DOUBLE_EQ(board_mix_expansion_audio(), -(0x40 * 0.004420049150665695));
    write(0x5010, 0x80);  // IRQ on, write mode
    write(0x5011, 0);     // a zero keeps the level and raises the IRQ
    EXPECT_DOUBLE_EQ(board_mix_expansion_audio(), -(0x40 * 0.004420049150665695));
    EXPECT_TRUE(board_irq_line());
    EXPECT_EQ(read(0x5010), 0x81);
    EXPECT_FALSE(board_irq_line());
    write(0x5010, 0x01);  // read mode: reads of $8000-$BFFF play
    bus_read(0x9000);     // page 1's stamp
    EXPECT_DOUBLE_EQ(board_mix_expansion_audio(), -(1 * 0.004420049150665695));
    bus_read(0xE000);  // above $BFFF: not heard
    EXPECT_DOUBLE_EQ(board_mix_expansion_audio(), -(1 * 0.004420049150665695));
    write(0x5011, 0x80);  // ignored in read mode
    EXPECT_DOUBLE_EQ(board_mix_expansion_audio(), -(1 * 0.004420049150665695));
}

// The CPU reads plain PRG ROM without the bus where the MMC5's snoop does
// nothing. Each read through the CPU's own path must leave the board as the
// bus read does: the NMI vector's reads restart the frame and, in PCM read
// mode, reads of $8000-$BFFF play.
TEST(Mmc5, CpuPrgReadsLeaveTheBoardAsBusReadsDo) {
    struct Case {
        uint16_t address;
        bool pcm_read_mode;
    };
    const Case cases[] = {{0x8000, false}, {0x9000, true}, {0xBFFF, true}, {0xC000, true},
                          {0xE123, false}, {0xFFF0, false}, {0xFFFA, false}, {0xFFFB, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        load_and_power_on(mmc5());
        if (c.pcm_read_mode) write(0x5010, 0x01);
        Mmc5State& s = mmc5_state();
        s.in_frame = 1;
        s.scanline = 7;
        s.repeats = 2;
        const Mmc5State before = s;
        const uint8_t by_bus = bus_read(c.address);
        const Mmc5State after_bus = s;
        s = before;
        EXPECT_EQ(cpu_read(c.address), by_bus);
        EXPECT_EQ(std::memcmp(&s, &after_bus, sizeof s), 0);
    }
}

// An instruction whose operand bytes reach the NMI vector is read through
// the bus: its operand fetch at $FFFA restarts the frame.
TEST(Mmc5, InstructionReadingTheNmiVectorRestartsTheFrame) {
    std::vector<uint8_t> image = build_image(mmc5());
    const size_t last_bank = 16 + 128 * 1024 - 8192;  // at $E000
    const uint8_t lda_0300[] = {0xAD, 0x00, 0x03};    // $FFF8: LDA $0300, its high byte at $FFFA
    std::copy(std::begin(lda_0300), std::end(lda_0300), image.begin() + long(last_bank + 0x1FF8));
    char message[200] = "";
    ASSERT_TRUE(cart_load_image(image.data(), image.size(), message, sizeof message)) << message;
    machine_power_on(0);
    cpu_reset_sequence();
    mmc5_state().in_frame = 1;
    cpu.pc = 0xFFF8;
    cpu_interpret_one();
    EXPECT_EQ(cpu.pc, 0xFFFB);
    EXPECT_EQ(mmc5_state().in_frame, 0);
}

// Whatever a program writes, every bank map entry, CHR offset and ExRAM
// index stays inside its memory: each register takes every value on a small
// image with 8 KB of CHR-RAM and 8 KB of PRG-RAM.
TEST(Mmc5, EveryRegisterValueStaysInsideItsMemory) {
    TestImage t = mmc5(32, 0, 7);
    load_and_power_on(t);
    const uint32_t prg_bytes = cart.prg_pages_4k << 12;
    const auto check_maps = [&](uint16_t address, int value) {
        SCOPED_TRACE(testing::Message() << std::hex << address << "=" << value);
        for (uint32_t entry : cart.prg_map) {
            if (entry & prg_map_open_bus) continue;
            if (entry & prg_map_ram_bit) EXPECT_LE((entry & ~prg_map_ram_bit) + 0x1000, cart.prg_ram_size);
            else EXPECT_LT(entry, prg_bytes);
        }
        for (uint16_t ppu = 0; ppu < 0x2000; ppu += 0x3FF) EXPECT_LT(board_mmc5_chr_offset(ppu), cart.chr_size);
        EXPECT_LT(mmc5_state().split_index, 0x400);
        EXPECT_GE(mmc5_sound_mix(mmc5_state()), -(255 * 0.004420049150665695 + 30 * 0.00992));
    };
    const uint16_t registers[] = {0x5000, 0x5003, 0x5004, 0x5007, 0x5010, 0x5011, 0x5015, 0x5100, 0x5101,
                                  0x5104, 0x5105, 0x5107, 0x5113, 0x5114, 0x5115, 0x5116, 0x5117, 0x5120,
                                  0x5127, 0x5128, 0x512B, 0x5130, 0x5200, 0x5201, 0x5202};
    rendering_on();
    FrameFetches frame;
    for (uint16_t address : registers) {
        for (int value = 0; value < 256; ++value) {
            write(address, uint8_t(value));
            check_maps(address, value);
        }
        write(0x2000, 0x20);
        frame.line(-1);
        frame.line(0);
        frame.line(238);
        frame.line(239);
        for (uint16_t ppu = 0; ppu < 0x2000; ppu += 0x3FF) EXPECT_LT(board_mmc5_chr_offset(ppu), cart.chr_size);
    }
}

// The fetch trace prints one line per fetch the MMC5 watches while its
// switch is on, and nothing when it is off.
TEST(Mmc5, FetchTraceFollowsItsSwitch) {
    load_and_power_on(mmc5());
    rendering_on();
    board_options.trace_mmc5_fetches = true;
    testing::internal::CaptureStderr();
    fetch(0x2000);
    fetch(0x2000);
    board_options.trace_mmc5_fetches = false;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "M5 2000 fetch=0 line=0 frame=0 repeats=0 split=0 y=0 nt=0\n"
              "M5 2000 fetch=0 line=0 frame=0 repeats=1 split=0 y=0 nt=0\n");
    testing::internal::CaptureStderr();
    fetch(0x2000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
