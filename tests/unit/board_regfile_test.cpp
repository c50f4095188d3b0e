/*
 * Drives cartridge boards through their registers and compares what comes out: PRG and CHR pages,
 * mirroring, work RAM access, and the IRQ counter and line. Cases are table rows pairing an image
 * with a list of writes and the state expected afterwards, so covering another register usually
 * means adding a row. Writes are replayed in list order, which matters because a later write can
 * swap banks, lock RAM or start a counter set up by earlier ones. The machine is one global cart,
 * so the RAM and counter loops load and power on a fresh board for each row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board_case_table.h"

namespace {

// Slot order follows the PPU address, one entry for each 1 KB of $0000-$1FFF, so a 2 KB register
// accounts for two neighbouring entries.
std::array<int, 8> chr_pages_of(int a, int b, int c, int d, int e, int f, int g, int h) {
    return {a, b, c, d, e, f, g, h};
}

// $7EF0 and $7EF1 each select a 2 KB pair and drop bit 0: the odd 0x0B must give pages 10 and 11,
// and 0x20 gives 32 and 33. $7EF2-$7EF5 each select a single 1 KB page.
const std::vector<Write> x1_chr_registers = {{0x7EF0, 0x0B}, {0x7EF1, 0x20}, {0x7EF2, 1},
                                             {0x7EF3, 2},    {0x7EF4, 3},    {0x7EF5, 4}};

// Takes its list by value, so a shared setup list stays unchanged for the next row. The extra
// writes go last, which lets a control write act on registers that are already loaded.
std::vector<Write> with(std::vector<Write> writes, std::initializer_list<Write> more) {
    writes.insert(writes.end(), more);
    return writes;
}

}  // namespace

// Every board's PRG and CHR banking and mirroring; the power-on maps fix the
// last 8 KB at $E000, where the reset vector lives.
TEST(RegisterFileBoards, Banking) {
    // Page numbers come from register pieces. For SS88006, 0x0A then 0x01 joins to 0x1A, page 26,
    // and 0xF2 in a high half counts as 2, giving 0x20. X1-017 shifts PRG values right by two, so
    // 0x0C is page 3. Board 552 reverses six bits, so 0x01 becomes 32 and 0x02 becomes 16. A 128
    // KB PRG has sixteen 8 KB pages, which makes the fixed last one 15; with 512 KB it is 63.
    const BoardCase cases[] = {
        {"SS88006 power-on", board(18, 128, 128), {}, pages_8k(0, 0, 0, 15)},
        {"SS88006 PRG nibbles", board(18, 128, 128),
         {{0x8000, 5}, {0x8001, 0}, {0x8002, 6}, {0x9000, 7}, {0x9001, 0x10}}, pages_8k(5, 6, 7, 15)},
        {"SS88006 CHR nibbles", board(18, 128, 128), {{0xA000, 0x0A}, {0xA001, 0x01}, {0xD002, 3}, {0xB001, 0xF2}},
         std::nullopt, chr_pages_of(26, 0, 0x20, 0, 0, 0, 0, 3)},
        {"SS88006 one-screen page 0", board(18, 128, 128), {{0xF002, 2}}, std::nullopt, std::nullopt,
         mirroring_one_screen_0},
        {"SS88006 vertical", board(18, 128, 128), {{0xF002, 1}}, std::nullopt, std::nullopt, mirroring_vertical},
        {"G-101 power-on", board(32, 128, 128), {}, pages_8k(0, 0, 14, 15), std::nullopt, mirroring_vertical},
        {"G-101 PRG", board(32, 128, 128), {{0x8000, 3}, {0xA000, 5}}, pages_8k(3, 5, 14, 15)},
        {"G-101 PRG swap", board(32, 128, 128), {{0x8000, 3}, {0x9000, 2}}, pages_8k(14, 0, 3, 15)},
        {"G-101 submapper 1: no swap, one screen", board(32, 128, 128, 1), {{0x8000, 3}, {0x9000, 3}},
         pages_8k(3, 0, 14, 15), std::nullopt, mirroring_one_screen_1},
        {"G-101 CHR", board(32, 128, 128), {{0xB000, 7}, {0xB007, 9}}, std::nullopt,
         chr_pages_of(7, 1, 2, 3, 4, 5, 6, 9)},
        {"G-101 horizontal", board(32, 128, 128), {{0x9000, 1}}, std::nullopt, std::nullopt, mirroring_horizontal},
        {"H3001 power-on", board(65, 128, 128), {}, pages_8k(0, 1, 14, 15), std::nullopt, mirroring_vertical},
        {"H3001 PRG", board(65, 128, 128), {{0x8000, 4}, {0xA000, 6}}, pages_8k(4, 6, 14, 15)},
        {"H3001 PRG swap", board(65, 128, 128), {{0x8000, 4}, {0xA000, 6}, {0x9000, 0x80}}, pages_8k(14, 6, 4, 15)},
        {"H3001 $C000 changes nothing", board(65, 128, 128), {{0xC000, 5}}, pages_8k(0, 1, 14, 15)},
        {"H3001 CHR", board(65, 128, 128), {{0xB003, 0x11}}, std::nullopt, chr_pages_of(0, 1, 2, 17, 4, 5, 6, 7)},
        {"H3001 one screen", board(65, 128, 128), {{0x9001, 0x80}}, std::nullopt, std::nullopt,
         mirroring_one_screen_0},
        {"H3001 horizontal", board(65, 128, 128), {{0x9001, 0xC0}}, std::nullopt, std::nullopt,
         mirroring_horizontal},
        {"X1-005 power-on", board(80, 128, 128), {}, pages_8k(0, 0, 0, 15), chr_pages_of(0, 1, 0, 1, 0, 0, 0, 0),
         mirroring_horizontal},
        {"X1-005 PRG", board(80, 128, 128), {{0x7EFA, 3}, {0x7EFD, 4}, {0x7EFE, 5}}, pages_8k(3, 4, 5, 15)},
        {"X1-005 CHR", board(80, 128, 128), x1_chr_registers, std::nullopt,
         chr_pages_of(10, 11, 32, 33, 1, 2, 3, 4)},
        {"X1-005 vertical", board(80, 128, 128), {{0x7EF6, 1}}, std::nullopt, std::nullopt, mirroring_vertical},
        {"X1-005 (207): bit 7 is not a CHR bit", board(207, 128, 128), {{0x7EF0, 0x8B}}, std::nullopt,
         chr_pages_of(10, 11, 0, 1, 0, 0, 0, 0)},
        {"X1-017 PRG", board(82, 128, 128), {{0x7EFA, 0x0C}, {0x7EFB, 0x10}, {0x7EFC, 0x14}},
         pages_8k(3, 4, 5, 15)},
        {"X1-017 CHR inversion", board(82, 128, 128), with(x1_chr_registers, {{0x7EF6, 2}}), std::nullopt,
         chr_pages_of(1, 2, 3, 4, 10, 11, 32, 33), mirroring_horizontal},
        {"X1-017 (552): reversed PRG bits", board(552, 512, 128), {{0x7EFA, 0x01}, {0x7EFB, 0x02}},
         pages_8k(32, 16, 0, 63)},
    };
    for (const BoardCase& c : cases) run_case(c);
}

// Board 207: each nametable's CIRAM page is bit 7 of its 2 KB CHR register.
TEST(RegisterFileBoards, X1005ChrMirroring) {
    load_and_power_on(board(207, 128, 128));
    // Bit 7 set sends $2000 and $2400 to the second CIRAM page, expected as byte offset 0x400, not
    // as page number 1.
    bus_write(0x7EF0, 0x80);
    // A nonzero value with bit 7 clear: the bank bits must not leak into the nametable choice, so
    // $2800 and $2C00 stay at offset 0.
    bus_write(0x7EF1, 0x02);
    EXPECT_EQ(board_nametable_page(0x2000), 0x400);
    EXPECT_EQ(board_nametable_page(0x2400), 0x400);
    EXPECT_EQ(board_nametable_page(0x2800), 0);
    EXPECT_EQ(board_nametable_page(0x2C00), 0);
}

// The RAM behind the Taito write-enable values and the SS88006's control.
TEST(RegisterFileBoards, PrgRamEnables) {
    TestImage ss = board(18, 128, 128);
    // The size is 64 << 7 bytes, or 8 KB. The SS88006 rows share this image, while the Taito rows
    // use the plain one.
    ss.prg_ram_shift = 7;
    const struct {
        const char* name;
        TestImage image;
        std::vector<Write> setup;
        // Separate write and read addresses let a row prove mirroring: a byte stored at $7F80 has
        // to come back from $7F00.
        uint16_t write_at;
        uint16_t read_at;
        // False means the board must not answer the read at all; the row's value is then not
        // compared.
        bool driven;
        uint8_t value;
    } cases[] = {
        {"X1-005: $7F80 and $7F00 are the same byte", board(80, 128, 128), {{0x7EF8, 0xA3}}, 0x7F80, 0x7F00, true,
         0x5A},
        {"X1-005: $7EF9 enables too", board(80, 128, 128), {{0x7EF9, 0xA3}}, 0x7FFF, 0x7F7F, true, 0x5A},
        {"X1-005: other values keep it shut", board(80, 128, 128), {{0x7EF8, 0xA2}}, 0x7F00, 0x7F00, false, 0},
        {"X1-005: $6000 is not RAM", board(80, 128, 128), {{0x7EF8, 0xA3}}, 0x6000, 0x6000, false, 0},
        {"X1-017: 0xCA opens $6000", board(82, 128, 128), {{0x7EF7, 0xCA}}, 0x6000, 0x6000, true, 0x5A},
        {"X1-017: $6800 needs its own value", board(82, 128, 128), {{0x7EF7, 0xCA}}, 0x6800, 0x6800, false, 0},
        {"X1-017: 0x69 opens $6800", board(82, 128, 128), {{0x7EF8, 0x69}}, 0x6FFF, 0x6FFF, true, 0x5A},
        {"X1-017: 0x84 opens $7000", board(82, 128, 128), {{0x7EF9, 0x84}}, 0x73FF, 0x73FF, true, 0x5A},
        {"X1-017: $7400 is outside the RAM", board(82, 128, 128), {{0x7EF9, 0x84}}, 0x7400, 0x7400, false, 0},
        {"SS88006: enabled and writable", ss, {{0x9002, 3}}, 0x6000, 0x6000, true, 0x5A},
        {"SS88006: bit 1 clear protects", ss, {{0x9002, 3}, {0x6000, 0x22}, {0x9002, 1}}, 0x6000, 0x6000, true,
         0x22},
        {"SS88006: bit 0 clear disables", ss, {{0x9002, 2}}, 0x6000, 0x6000, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_and_power_on(c.image);
        for (const Write& w : c.setup) bus_write(w.address, w.value);
        // This store is attempted in every row, even where RAM should be shut or protected. The
        // write-protect row therefore puts 0x22 in RAM first: reading 0x22 back shows that 0x5A
        // was refused while reads still work.
        bus_write(c.write_at, 0x5A);
        uint8_t value = 0;
        EXPECT_EQ(board_cpu_read(c.read_at, value), c.driven);
        if (c.driven) {
            EXPECT_EQ(value, c.value);
        }
    }
}

namespace {

// The counter sits in two register bytes, low byte first: 0x30 in [18] and 0x12 in [19] read as
// 0x1230.
uint16_t ss88006_counter() { return uint16_t(cart.regs.ss88006[18] | cart.regs.ss88006[19] << 8); }

struct CounterCase {
    const char* name;
    uint16_t mapper;
    std::vector<Write> writes;
    // Number of board clocks after the last entry in writes. The counter and irq fields describe
    // the state right after them, before the after list is applied.
    int cycles;
    uint16_t counter;
    uint8_t irq;
    std::vector<Write> after = {};  // then these writes, and the IRQ line is irq_after
    uint8_t irq_after = 0;
};

}  // namespace

// SS88006's 4/8/12/16-bit counter sizes and H3001's stop at 0.
TEST(RegisterFileBoards, IrqCounters) {
    // Four nibbles, lowest first, build the reload value 0x1230, and $F000 then copies it into the
    // counter. Counting waits for the $F001 value that each row appends.
    const std::vector<Write> ss_1230 = {{0xE000, 0}, {0xE001, 3}, {0xE002, 2}, {0xE003, 1}, {0xF000, 0}};
    // $9005 is the high byte and $9006 the low byte of the reload value 3. $9004 copies it to the
    // counter, and bit 7 of $9003 starts the count, so that write comes last.
    const std::vector<Write> h3001_3 = {{0x9005, 0}, {0x9006, 3}, {0x9004, 0}, {0x9003, 0x80}};
    // SS88006 raises its IRQ on the step below 0, not on reaching it: in 12-bit mode 0x230 cycles
    // leave 0x1000 with the line low, and one more gives 0x1FFF and raises it. Bits above the
    // chosen size never borrow. H3001 instead raises on arriving at 0, so 3 takes three cycles,
    // and seven further cycles change nothing.
    const CounterCase cases[] = {
        {"SS88006 4-bit: 0x1230 raises at once and wraps to 0x123F", 18, with(ss_1230, {{0xF001, 0x09}}), 1, 0x123F,
         1},
        {"SS88006 8-bit keeps the high byte", 18, with(ss_1230, {{0xF001, 0x05}}), 0x31, 0x12FF, 1},
        {"SS88006 12-bit", 18, with(ss_1230, {{0xF001, 0x03}}), 0x230, 0x1000, 0},
        {"SS88006 12-bit wraps inside its bits", 18, with(ss_1230, {{0xF001, 0x03}}), 0x231, 0x1FFF, 1},
        {"SS88006 16-bit", 18, with(ss_1230, {{0xF001, 0x01}}), 0x1230, 0, 0},
        {"SS88006 disabled does not count", 18, with(ss_1230, {{0xF001, 0x00}}), 50, 0x1230, 0},
        {"SS88006 $F001 acknowledges", 18, with(ss_1230, {{0xF001, 0x09}}), 1, 0x123F, 1, {{0xF001, 0x09}}, 0},
        {"SS88006 $F000 acknowledges", 18, with(ss_1230, {{0xF001, 0x09}}), 1, 0x123F, 1, {{0xF000, 0}}, 0},
        {"H3001 counts down", 65, h3001_3, 2, 1, 0},
        {"H3001 raises at 0", 65, h3001_3, 3, 0, 1},
        {"H3001 stops at 0", 65, h3001_3, 10, 0, 1},
        {"H3001 $9004 reloads and acknowledges", 65, h3001_3, 3, 0, 1, {{0x9004, 0}}, 0},
        {"H3001 $9003 acknowledges", 65, h3001_3, 3, 0, 1, {{0x9003, 0x80}}, 0},
        {"H3001 disabled does not count", 65, with(h3001_3, {{0x9003, 0}}), 3, 3, 0},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.name);
        load_and_power_on(board(c.mapper, 128, 128));
        for (const Write& w : c.writes) bus_write(w.address, w.value);
        for (int i = 0; i < c.cycles; ++i) board_cpu_cycle();
        // The two boards keep their counters in different places: board 18 in its own register
        // bytes, board 65 in the shared 16-bit field.
        EXPECT_EQ(c.mapper == 18 ? ss88006_counter() : cart.regs.irq_counter16, c.counter);
        EXPECT_EQ(board_irq_line(), c.irq);
        // Rows without follow-up writes end here. Their irq_after is only the default 0, which
        // would wrongly fail a row whose IRQ is still raised.
        if (c.after.empty()) continue;
        for (const Write& w : c.after) bus_write(w.address, w.value);
        EXPECT_EQ(board_irq_line(), c.irq_after);
    }
}
