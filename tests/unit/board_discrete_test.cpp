/*
 * Checks how the simple latch boards map PRG and CHR, set mirroring and raise interrupts. Most
 * boards are rows of a table: run_case powers on an image whose pages carry their own numbers,
 * sends the row's writes over the bus and compares the pages then visible. The remaining tests
 * drive a board by hand where a row cannot express the check, such as patched ROM bytes, PPU
 * addresses, CHR reads or a cycle count. They all work on the shared cart, so each loads its own
 * image first, and the steps within a test depend on their order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "board_case_table.h"
#include "core/bus.h"
#include "core/clock.h"

// Power-on maps of each board: no writes yet.
TEST(DiscreteBoards, PowerOnMaps) {
    // Page helpers count in their own unit: 128 KB holds eight 16 KB banks, so the last one is 7.
    // The NSF row lists 4 KB pages, and the last of 64 KB is 15. A row that leaves out PRG, CHR or
    // mirroring does not check it. Oeka Kids needs a CHR-RAM shift of 9, which is 64 << 9 = 32 KB,
    // in place of the 8 KB that board() gives.
    const BoardCase cases[] = {
        {"NROM-128 mirrors its 16 KB", board(0, 16, 8), {}, pages_16k(0, 0), chr_8k(0)},
        {"UxROM", board(2, 128, 0), {}, pages_16k(0, 7), chr_8k(0)},
        {"Camerica", board(71, 256, 0), {}, pages_16k(0, 15)},
        {"AxROM", board(7, 256, 0), {}, pages_32k(0), std::nullopt, mirroring_one_screen_0},
        {"CPROM", ines_board(13, 32, 0), {}, pages_32k(0), chr_4k(0, 0), mirroring_vertical},
        {"NSF", board(31, 64, 8), {}, std::array<int, 8>{0, 0, 0, 0, 0, 0, 0, 15}},
        {"NTDEC 2722", board(40, 64, 8), {}, pages_8k(4, 5, 0, 7)},
        {"Caltron", board(41, 256, 64), {}, pages_32k(0), chr_8k(0), mirroring_vertical},
        {"Bandai 74161 one-screen", board(152, 128, 128), {}, pages_16k(0, 7), chr_8k(0), mirroring_one_screen_0},
        {"Jaleco JF-17", board(72, 128, 128), {}, pages_16k(0, 7)},
        {"Sunsoft-2 (3R board) fixes the last 16 KB", board(93, 128, 0), {}, pages_16k(0, 7)},
        {"Oeka Kids", [] { TestImage t = board(96, 128, 0); t.chr_ram_shift = 9; return t; }(), {}, pages_32k(0),
         chr_4k(0, 3)},
        {"Irem TAM-S1", board(97, 256, 0), {}, pages_16k(15, 0)},
        {"Crazy Climber", board(180, 128, 0), {}, pages_16k(0, 0)},
        {"Sunsoft-1", board(184, 32, 32), {}, pages_32k(0), chr_4k(0, 4)},
        {"Active Enterprises", board(228, 512, 256), {}, pages_32k(0), chr_8k(0), mirroring_vertical},
        {"Camerica Quattro", board(232, 256, 0), {}, pages_16k(0, 3)},
    };
    for (const BoardCase& c : cases) run_case(c);
}

// LROG017: slots 0-1 are CHR ROM, 2-7 the writable CHR-RAM behind it.
TEST(DiscreteBoards, Lrog017ChrRamAbove0800) {
    // Built by hand because this board has CHR ROM and CHR-RAM together, and a table row compares
    // one kind or the other.
    TestImage t = board(77, 128, 32);
    t.four_screen = true;
    t.chr_ram_shift = 7;
    load_and_power_on(t);
    EXPECT_EQ(chr_pages()[0], 0);
    EXPECT_EQ(chr_pages()[1], 1);
    for (unsigned slot = 2; slot < 8; ++slot) {
        // The map holds byte offsets into the CHR memory, and slot n keeps RAM kilobyte n: slot 7
        // points 7168 bytes past the start of the RAM.
        EXPECT_EQ(cart.chr_map[slot], cart.chr_ram_offset + slot * 1024u) << slot;
        EXPECT_EQ(cart.chr_slot_writable[slot], 1) << slot;
    }
    EXPECT_EQ(cart.chr_slot_writable[0], 0);
    // The high digit, 2, selects a 2 KB CHR bank, which starts at 1 KB page 4.
    bus_write(0x8002, 0x21);
    EXPECT_EQ(chr_pages()[0], 4);
    // The bank switch must leave the RAM slots where they were.
    EXPECT_EQ(cart.chr_map[7], cart.chr_ram_offset + 7 * 1024u);
}

// Many rows write to $8002 because $8000 holds the page number of its 4 KB page. On a board with
// bus conflicts that number is ANDed with the value: CNROM submapper 2 writes 3 at $8000, reads 0
// there and stays on CHR bank 0.
TEST(DiscreteBoards, LatchWrites) {
    // Some rows carry data in the address. Caltron's $602C has 4 in bits 0-2 for PRG, 1 in bits
    // 3-4 for the outer CHR bank and bit 5 for horizontal mirroring; the later 3 gives CHR bank 1
    // * 4 + 3 = 7. For Active Enterprises, $80E5 gives PRG bank 3 from bits 6-10, 16 KB mode from
    // bit 5, and CHR bank 5 * 4 + 2 = 22 from the low four bits and the value.
    const BoardCase cases[] = {
        {"UxROM 16 KB bank", board(2, 128, 0), {{0x8002, 3}}, pages_16k(3, 7)},
        {"UxROM bank beyond the ROM wraps", board(2, 128, 0), {{0x8002, 9}}, pages_16k(1, 7)},
        // $9000 holds page 5 once bank 1 is in: 0x07 AND 0x05 selects bank 5.
        {"UxROM bus conflict (submapper 2)", board(2, 128, 0, 2), {{0x8002, 1}, {0x9000, 7}}, pages_16k(5, 7)},
        {"UxROM without conflicts", board(2, 128, 0, 1), {{0x8002, 1}, {0x9000, 7}}, pages_16k(7, 7)},
        {"Camerica bank at $C000", board(71, 256, 0), {{0xC000, 0x13}}, pages_16k(3, 15)},
        {"Camerica iNES: $9000 selects the screen", ines_board(71, 128, 0), {{0x9000, 0x10}}, std::nullopt,
         std::nullopt, mirroring_one_screen_1},
        {"Camerica iNES: $8000 does not", ines_board(71, 128, 0), {{0x8000, 0x10}}, pages_16k(0, 7), std::nullopt,
         mirroring_horizontal},
        {"Camerica NES 2.0 submapper 1 decodes $8000", board(71, 128, 0, 1), {{0x8000, 0x10}}, std::nullopt,
         std::nullopt, mirroring_one_screen_1},
        {"Camerica NES 2.0 submapper 0 has no screen select", board(71, 128, 0), {{0x9000, 0x10}}, std::nullopt,
         std::nullopt, mirroring_horizontal},
        {"CNROM", board(3, 32, 32), {{0x8002, 2}}, std::nullopt, chr_8k(2)},
        {"CNROM without conflicts", board(3, 32, 32), {{0x8000, 3}}, std::nullopt, chr_8k(3)},
        {"CNROM with conflicts (submapper 2)", board(3, 32, 32, 2), {{0x8000, 3}}, std::nullopt, chr_8k(0)},
        {"AxROM", board(7, 256, 0), {{0x8002, 0x13}}, pages_32k(3), std::nullopt, mirroring_one_screen_1},
        {"Color Dreams", board(11, 128, 128), {{0x8002, 0x20}}, pages_32k(0), chr_8k(2)},
        {"Death Race holds PRG bit 0", board(144, 128, 128), {{0x8002, 0x20}}, pages_32k(1), chr_8k(2)},
        {"CPROM", ines_board(13, 32, 0), {{0x8002, 2}}, std::nullopt, chr_4k(0, 2)},
        {"NSF 4 KB slot", board(31, 64, 8), {{0x5003, 9}}, std::array<int, 8>{0, 0, 0, 9, 0, 0, 0, 15}},
        {"BNROM (8 KB CHR)", board(34, 128, 0), {{0x8002, 2}}, pages_32k(2)},
        {"NINA-001 (16 KB CHR)", board(34, 64, 16), {{0x7FFD, 1}, {0x7FFE, 3}, {0x7FFF, 2}}, pages_32k(1),
         chr_4k(3, 2)},
        {"NTDEC 2722 bank at $C000", board(40, 64, 8), {{0xE000, 2}}, pages_8k(4, 5, 2, 7)},
        {"Caltron outer and inner bank", board(41, 256, 64), {{0x602C, 0}, {0x8002, 3}}, pages_32k(4), chr_8k(7),
         mirroring_horizontal},
        {"Caltron ignores $8000 without PRG bit 2", board(41, 256, 64), {{0x6008, 0}, {0x8002, 3}}, pages_32k(0),
         chr_8k(4)},
        {"GxROM", board(66, 128, 32), {{0x8000, 0x21}}, pages_32k(2), chr_8k(1)},
        {"Bandai 74161", board(70, 128, 128), {{0x8002, 0x35}}, pages_16k(3, 7), chr_8k(5)},
        {"Bandai 74161 one-screen", board(152, 128, 128), {{0x8002, 0xB5}}, pages_16k(3, 7), chr_8k(5),
         mirroring_one_screen_1},
        {"JF-17 switches on the rising edge", board(72, 128, 128), {{0x8002, 0x82}, {0x8002, 0x83}}, pages_16k(2, 7)},
        {"JF-17 again after a falling edge", board(72, 128, 128), {{0x8002, 0x82}, {0x8002, 0x03}, {0x8002, 0x83}},
         pages_16k(3, 7)},
        {"JF-17 CHR on bit 6", board(72, 128, 128), {{0x8002, 0x45}}, pages_16k(0, 7), chr_8k(5)},
        {"JF-19 switches $C000", board(92, 256, 128), {{0x8002, 0x82}}, pages_16k(0, 2)},
        {"LROG017", [] { TestImage t = board(77, 128, 32); t.four_screen = true; t.chr_ram_shift = 7; return t; }(),
         {{0x8002, 0x21}}, pages_32k(1)},
        {"Holy Diver (submapper 3)", board(78, 128, 128, 3), {{0x8002, 0x2B}}, pages_16k(3, 7), chr_8k(2),
         mirroring_vertical},
        {"JF-16 (submapper 1)", board(78, 128, 128, 1), {{0x8002, 0x2B}}, pages_16k(3, 7), chr_8k(2),
         mirroring_one_screen_1},
        {"NINA-003", board(79, 64, 64), {{0x4100, 0x0D}}, pages_32k(1), chr_8k(5)},
        {"NINA-003 ignores A8 clear", board(79, 64, 64), {{0x4200, 0x0D}}, pages_32k(0), chr_8k(0)},
        {"Sachen 3015", board(146, 64, 64), {{0x5F00, 0x0D}}, pages_32k(1), chr_8k(5)},
        {"JF-13", board(86, 128, 64), {{0x6000, 0x61}}, pages_32k(2), chr_8k(5)},
        {"J87 swaps its two bits", board(87, 32, 32), {{0x6000, 1}}, std::nullopt, chr_8k(2)},
        {"Sunsoft-2 (Sunsoft-3 board)", board(89, 128, 128), {{0x8002, 0x9A}}, pages_16k(1, 7), chr_8k(10),
         mirroring_one_screen_1},
        {"Sunsoft-2 (3R board)", board(93, 128, 0), {{0x8002, 0x21}}, pages_16k(2, 7)},
        {"UN1ROM", board(94, 128, 0), {{0x8002, 0x0C}}, pages_16k(3, 7)},
        {"Oeka Kids", [] { TestImage t = board(96, 128, 0); t.chr_ram_shift = 9; return t; }(), {{0x8002, 0x05}},
         pages_32k(1), chr_4k(4, 7)},
        {"Irem TAM-S1", board(97, 256, 0), {{0x8000, 0x83}}, pages_16k(15, 3), std::nullopt, mirroring_vertical},
        {"JF-10", board(101, 32, 32), {{0x6000, 3}}, std::nullopt, chr_8k(3)},
        {"HES", board(113, 256, 128), {{0x4100, 0xCA}}, pages_32k(1), chr_8k(10), mirroring_vertical},
        {"JF-11/14", board(140, 128, 128), {{0x6000, 0x23}}, pages_32k(2), chr_8k(3)},
        {"Sachen SA-008-A", board(148, 64, 64), {{0x8002, 0x0D}}, pages_32k(1), chr_8k(5)},
        {"Crazy Climber", board(180, 128, 0), {{0x8002, 3}}, pages_16k(0, 3)},
        {"Sunsoft-1", board(184, 32, 32), {{0x6000, 0x23}}, std::nullopt, chr_4k(3, 6)},
        {"Active Enterprises 16 KB mode", board(228, 512, 256), {{0x80E5, 2}}, pages_16k(3, 3), chr_8k(22),
         mirroring_vertical},
        {"Active Enterprises 32 KB mode", board(228, 512, 256), {{0xA0C0, 0}}, pages_16k(2, 3), chr_8k(0),
         mirroring_horizontal},
        {"Quattro outer bank", board(232, 256, 0), {{0x8000, 0x08}, {0xC000, 2}}, pages_16k(6, 7)},
        {"Quattro Aladdin (submapper 1)", board(232, 256, 0, 1), {{0x8000, 0x10}, {0xC000, 1}}, pages_16k(5, 7)},
        // Writes that reach no register leave the power-on maps and mirroring.
        {"Irem TAM-S1 ignores $C000 and PRG-RAM", [] { TestImage t = board(97, 256, 0); t.vertical = true; return t; }(),
         {{0xC000, 0x83}, {0x6000, 0x00}}, pages_16k(15, 0), std::nullopt, mirroring_vertical},
        {"Camerica submapper 1 ignores PRG-RAM", board(71, 128, 0, 1), {{0x6000, 0x10}, {0x7000, 0x10}},
         pages_16k(0, 7), std::nullopt, mirroring_horizontal},
        {"JF-17 ignores PRG-RAM", board(72, 128, 128), {{0x6000, 0x82}, {0x8002, 0x83}}, pages_16k(3, 7)},
    };
    // Each row starts from its own power-on, so a latch bit left high by one JF-17 row cannot hide
    // the rising edge in the next.
    for (const BoardCase& c : cases) run_case(c);
}

// The latch takes the one ROM byte of the write cycle: Color Dreams and
// Death Race take their CHR bits from the bank mapped while the write is
// made, not from the bank it switches in.
TEST(DiscreteBoards, BusConflictTakesTheByteOfTheWriteCycle) {
    for (uint16_t mapper : {11, 144}) {
        SCOPED_TRACE(mapper);
        load_and_power_on(board(mapper, 128, 128));
        cart.prg_rom[0x0002] = 0xF1;  // $8002 in bank 0: every CHR bit and PRG bit 0 pass
        cart.prg_rom[0x8002] = 0x01;  // $8002 in bank 1: no CHR bit passes
        // With the byte of bank 0 the latch gets 0x31 AND 0xF1 = 0x31, so PRG bank 1 and CHR bank
        // 3. With the byte of bank 1 it would get 0x01 and CHR bank 0.
        bus_write(0x8002, 0x31);
        // Both patched bytes let PRG bit 0 through, so this holds either way; the CHR check below
        // tells the two apart.
        EXPECT_EQ(prg_pages(), pages_32k(1));
        EXPECT_EQ(chr_pages(), chr_8k(3));
    }
}

TEST(DiscreteBoards, ActiveEnterprisesThirdChipIsMissing) {
    // 1536 KB is three chips of 512 KB, while the address can select four. Chips 0, 1 and 3 are
    // present.
    TestImage t = board(228, 1536, 128);
    load_and_power_on(t);
    bus_write(0x9000, 0);  // chip 2
    // A page of -1 stands for a slot with no ROM behind it.
    EXPECT_EQ(prg_pages(), (std::array<int, 8>{-1, -1, -1, -1, -1, -1, -1, -1}));
    bus_write(0x9800, 0);  // chip 3 reads the last 512 KB
    // The last 512 KB begin at 1024 KB, which is 32 KB bank 32.
    EXPECT_EQ(prg_pages(), pages_32k(32));
}

TEST(DiscreteBoards, NtdecCounterRaisesItsIrqAfter4096Cycles) {
    load_and_power_on(board(40, 64, 8));
    uint8_t value = 0;
    ASSERT_TRUE(board_cpu_read(0x6000, value));
    // The page numbers count 4 KB, so 8 KB bank 6 begins with page 12.
    EXPECT_EQ(value, 12);  // 8 KB bank 6 of the ROM
    EXPECT_TRUE(cart.clocked);

    clock_bus.hw.cycles = 100;
    bus_write(0xA000, 0);
    int cycles_to_irq = 0;
    // The bound of 5000 ends the loop when no interrupt comes, and the count below then fails the
    // test.
    while (!board_irq_line() && cycles_to_irq < 5000) {
        clock_bus.hw.cycles += 1;
        board_cpu_cycle();
        cycles_to_irq += 1;
    }
    EXPECT_EQ(cycles_to_irq, 4097);  // the cycle after the write does not count
    // Once the interrupt is raised the counter stands still: ten more cycles leave it at 4096.
    for (int i = 0; i < 10; ++i) board_cpu_cycle();
    EXPECT_EQ(cart.regs.irq_counter16, 4096);
    // A write to $8000 both drops the interrupt line and clears the counter, so the next count
    // starts from zero.
    bus_write(0x8000, 0);
    EXPECT_FALSE(board_irq_line());
    EXPECT_EQ(cart.regs.irq_counter16, 0);
}

TEST(DiscreteBoards, CnromProtection) {
    load_and_power_on(board(185, 32, 8));
    EXPECT_EQ(board_chr_read(0x0100), 0x01);  // locked: the address low byte | 1
    board_note_ppudata_read();
    board_note_ppudata_read();
    EXPECT_EQ(board_chr_read(0x0100), 0x01);
    board_note_ppudata_read();
    // Address 0 tells the two states apart: locked it would read 0 | 1 = 1, unlocked it reads page
    // number 0. The read at $0400 gives 1 in both.
    EXPECT_EQ(board_chr_read(0x0000), 0x00);  // unlocked after the third $2007 read
    EXPECT_EQ(board_chr_read(0x0400), 0x01);

    // Submapper 6 opens CHR by the latched value and not by counting reads: 2 unlocks it, and 1
    // locks it again.
    load_and_power_on(board(185, 32, 8, 6));
    // $0402 lies past the page number, where the ROM holds 0xFF; locked, the same address gives
    // 0x02 | 1 = 0x03.
    EXPECT_EQ(board_chr_read(0x0402), 0x03);
    bus_write(0x8002, 2);
    EXPECT_EQ(board_chr_read(0x0402), 0xFF);
    bus_write(0x8002, 1);
    EXPECT_EQ(board_chr_read(0x0402), 0x03);
}

TEST(DiscreteBoards, Sunsoft2ChrEnable) {
    load_and_power_on(board(93, 128, 0));
    // The stored byte differs from the address low byte 0x23, so a read shows whether it came from
    // the RAM.
    cart.chr[0x123] = 0x5A;
    EXPECT_EQ(board_chr_read(0x0123), 0x5A);
    EXPECT_EQ(cart.chr_slot_writable[0], 1);
    // Clearing bit 0 of the latch turns the CHR-RAM off for reads and writes alike; it is on at
    // power-on.
    bus_write(0x8002, 0x00);
    EXPECT_EQ(board_chr_read(0x0123), 0x23);
    EXPECT_EQ(cart.chr_slot_writable[0], 0);
}

TEST(DiscreteBoards, OekaKidsFollowsNameTableFetches) {
    TestImage t = board(96, 128, 0);
    t.chr_ram_shift = 9;
    load_and_power_on(t);
    // Address bits 8-9 choose the lower 4 KB bank, so $2100 gives bank 1. The upper half stays on
    // bank 3.
    board_ppu_addr_watch(0x2100);
    EXPECT_EQ(chr_map_pages(), chr_4k(1, 3));
    board_ppu_addr_watch(0x2300);  // still in the name tables: no change
    EXPECT_EQ(chr_map_pages(), chr_4k(1, 3));
    // The address has to leave the name tables first: the board switches on entry, so the same
    // $2300 that did nothing above now selects bank 3.
    board_ppu_addr_watch(0x0000);
    board_ppu_addr_watch(0x2300);
    EXPECT_EQ(chr_map_pages(), chr_4k(3, 3));
}
