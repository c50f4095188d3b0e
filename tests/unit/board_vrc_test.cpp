#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "board_case_table.h"
#include "cart_test_image.h"
#include "cartridge/board_vrc7.h"
#include "cartridge/cart_state.h"
#include "core/bus.h"
#include "core/clock.h"

namespace {

void write(uint16_t address, uint8_t value) {
    clock_bus.hw.cycles += 2;
    bus_write(address, value);
}

struct Write {
    uint16_t address;
    uint8_t value;
};

// CPU cycles from now until the board raises its IRQ (bounded).
int cycles_to_irq(int limit = 100000) {
    for (int n = 1; n <= limit; ++n) {
        clock_bus.hw.cycles += 1;
        board_cpu_cycle();
        if (board_irq_line()) return n;
    }
    return -1;
}

}  // namespace

// Which CHR nibble a write reaches, by board, submapper and address lines.
TEST(VrcBoards, Vrc2And4RegisterWiringBySubmapper) {
    struct Case {
        uint16_t board;
        uint8_t submapper;
        uint16_t address;
        int reg;       // vrc_chr index
        bool high;     // high part (bits 4-8)
    } cases[] = {
        {21, 0, 0xB002, 0, true}, {21, 0, 0xB040, 0, true}, {21, 1, 0xB002, 0, true}, {21, 1, 0xB004, 1, false},
        {21, 2, 0xB040, 0, true}, {21, 2, 0xB002, 0, false}, {23, 0, 0xB001, 0, true}, {23, 0, 0xB004, 0, true},
        {23, 2, 0xB004, 0, true}, {23, 2, 0xB008, 1, false}, {25, 0, 0xB002, 0, true}, {25, 1, 0xB001, 1, false},
        {25, 2, 0xB008, 0, true}, {25, 2, 0xB004, 1, false}, {22, 0, 0xB002, 0, true}, {22, 0, 0xB001, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.board << "/" << int(c.submapper) << " $" << std::hex << c.address);
        power_on_board(c.board, 256, 256, c.submapper);
        write(c.address, 0x13);
        const bool vrc2 = c.board == 22 || (c.board != 21 && c.submapper == 3);
        const uint16_t expected = c.high ? uint16_t((vrc2 ? 0x3 : 0x13) << 4) : 0x3;
        EXPECT_EQ(cart.regs.vrc_chr[c.reg], expected);
    }
}

TEST(VrcBoards, Vrc4PrgModesMirroringAndChr) {
    power_on_board(21, 256, 256, 1);
    EXPECT_EQ(prg_pages(), pages_8k(0, 1, 30, 31));
    write(0x8000, 0x23);  // masked to 5 bits
    write(0xA000, 4);
    EXPECT_EQ(prg_pages(), pages_8k(3, 4, 30, 31));
    write(0x9004, 2);  // N 2: PRG swap
    EXPECT_EQ(prg_pages(), pages_8k(30, 4, 3, 31));
    write(0x9000, 3);
    EXPECT_EQ(cart.mirroring, mirroring_one_screen_1);
    write(0xC000, 0x05);  // vrc_chr 2 low
    write(0xC002, 0x01);  // vrc_chr 2 high: bank 0x15
    EXPECT_EQ(chr_pages()[2], 0x15);
}

TEST(VrcBoards, Vrc2ChrHalvesAndItsLatchWithoutPrgRam) {
    power_on_board(22, 128, 128, 0, 0);
    write(0xB000, 5);
    EXPECT_EQ(chr_pages()[0], 2);  // VRC2a drops the lowest CHR line
    write(0x9000, 1);
    EXPECT_EQ(cart.mirroring, mirroring_horizontal);
    write(0x6000, 0xFF);
    uint8_t value = 0x40;
    EXPECT_TRUE(board_cpu_read(0x6123, value));
    EXPECT_EQ(value, 0x41);
    value = 0x40;
    EXPECT_FALSE(board_cpu_read(0x7000, value));
}

TEST(VrcBoards, Vrc4With2KbPrgRamAnswersOnlyBelow7000) {
    power_on_board(25, 128, 128, 1, 5);  // 64 << 5 = 2 KB
    write(0x9001, 1);  // N 2 on board 25 submapper 1 is A0: PRG-RAM on
    write(0x6001, 0xAB);
    uint8_t value = 0;
    EXPECT_TRUE(board_cpu_read(0x6001, value));
    EXPECT_EQ(value, 0xAB);
    write(0x7001, 0xCD);
    EXPECT_FALSE(board_cpu_read(0x7001, value));
    EXPECT_TRUE(board_cpu_read(0x6001, value));
    EXPECT_EQ(value, 0xAB);
}

TEST(VrcBoards, ScanlinePrescalerClocksAfter114114And113Cycles) {
    power_on_board(21, 256, 256, 1);
    write(0xF000, 0x0F);  // latch 0xFF: every counter clock raises the IRQ
    write(0xF002, 0x0F);
    write(0xF004, 0x03);  // scanline mode, enabled, re-enabled by acknowledge
    std::vector<int> periods;
    for (int i = 0; i < 4; ++i) {
        periods.push_back(cycles_to_irq());
        board_cpu_write(0xF006, 0);  // acknowledge on the same cycle; bit 0 of the mode keeps it enabled
    }
    // 114, 114, 113 from the prescaler's start at 341; the first period also
    // holds the cycle right after the control write, which does not count.
    EXPECT_EQ(periods, (std::vector<int>{1 + 114, 114, 113, 114}));
}

TEST(VrcBoards, CycleModeCountsFromTheLatch) {
    power_on_board(23, 256, 256, 2);
    write(0xF000, 0x0C);  // latch 0xFC (A2/A3 select on submapper 2)
    write(0xF004, 0x0F);
    write(0xF008, 0x06);  // cycle mode, enabled
    EXPECT_EQ(cycles_to_irq(), 5);  // 0xFC..0xFF then the reload, after the skipped cycle
    write(0xF00C, 0);  // acknowledge
    EXPECT_FALSE(board_irq_line());
}

TEST(VrcBoards, Vrc1Banks) {
    power_on_board(75, 128, 128, 0);
    EXPECT_EQ(prg_pages(), pages_8k(0, 1, 2, 15));
    EXPECT_EQ(cart.mirroring, mirroring_vertical);
    write(0x8000, 0x13);
    write(0xE000, 3);
    write(0xF000, 5);
    write(0x9000, 0x05);  // horizontal, CHR high bit for the $1000 half only
    EXPECT_EQ(prg_pages(), pages_8k(3, 1, 2, 15));
    EXPECT_EQ(chr_pages(), chr_4k(3, 5 + 16));
    EXPECT_EQ(cart.mirroring, mirroring_horizontal);
}

TEST(VrcBoards, Vrc3SixteenAndEightBitCounters) {
    power_on_board(73, 128, 8, 0);
    write(0xF000, 0x0B);
    EXPECT_EQ(prg_pages(), pages_16k(3, 7));
    for (uint16_t a : {0x8000, 0x9000, 0xA000, 0xB000}) write(a, 0x0F);  // latch 0xFFFF
    write(0xA000, 0x0C);                                                 // latch 0xFCFF
    write(0xC000, 0x02);                                                 // 16-bit mode
    EXPECT_EQ(cart.regs.irq_counter16, 0xFCFF);
    EXPECT_EQ(cycles_to_irq(1 << 20), 0x10000 - 0xFCFF + 1);
    write(0xD000, 0);
    write(0xC000, 0x06);  // 8-bit mode: only the low byte wraps
    EXPECT_EQ(cycles_to_irq(), 2);
    EXPECT_EQ(cart.regs.irq_counter16, 0xFCFF);
}

TEST(VrcBoards, Vrc6BanksAndChrModes) {
    struct Case {
        const char* name;
        uint8_t ctrl;
        std::array<int, 8> chr;
    } cases[] = {
        {"1 KB", 0x00, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}},
        {"2 KB", 0x01, {0x10, 0x10, 0x11, 0x11, 0x12, 0x12, 0x13, 0x13}},
        {"2 KB, A10 from bit 0", 0x21, {0x10, 0x11, 0x10, 0x11, 0x12, 0x13, 0x12, 0x13}},
        {"mixed", 0x02, {0x10, 0x11, 0x12, 0x13, 0x14, 0x14, 0x15, 0x15}},
        {"mixed, A10 from bit 0", 0x22, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x14, 0x15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power_on_board(24, 256, 256);
        for (int i = 0; i < 8; ++i) write(uint16_t(0xD000 + (i / 4) * 0x1000 + (i & 3)), uint8_t(0x10 + i));
        write(0xB003, c.ctrl);
        EXPECT_EQ(chr_pages(), c.chr);
    }
    power_on_board(26, 256, 256);
    write(0x8000, 3);
    write(0xC000, 9);
    EXPECT_EQ(prg_pages(), pages_8k(6, 7, 9, 31));
    write(0xD002, 0x21);  // board 26: A0/A1 swapped, so register 1
    EXPECT_EQ(cart.regs.vrc_chr[1], 0x21);
}

TEST(VrcBoards, Vrc6NameTablesFromChr) {
    power_on_board(24, 256, 256);
    write(0xE002, 0x40);  // vrc_chr 6
    write(0xE003, 0x41);  // vrc_chr 7
    write(0xB003, 0x10);  // mode 0, CHR name tables: $2000/$2400 bank R6, $2800/$2C00 R7
    uint8_t value = 0;
    ASSERT_TRUE(board_nametable_read(0x2400, true, value));
    EXPECT_EQ(value, 0x40);
    ASSERT_TRUE(board_nametable_read(0x2800, true, value));
    EXPECT_EQ(value, 0x41);
    EXPECT_TRUE(board_nametable_write(0x2800, 0x99));  // CHR-ROM swallows it
    ASSERT_TRUE(board_nametable_read(0x2800, true, value));
    EXPECT_EQ(value, 0x41);
    write(0xB003, 0x00);
    EXPECT_FALSE(board_nametable_read(0x2800, true, value));
    EXPECT_EQ(board_nametable_page(0x2800), 0x400);  // R7 bit 0 selects CIRAM page 1
}

TEST(VrcBoards, Vrc7BanksAndFmRegisterPort) {
    power_on_board(85, 256, 256, 2);
    EXPECT_EQ(prg_pages(), pages_8k(0, 1, 2, 31));
    write(0x8000, 0x45);  // masked to 6 bits
    write(0x8010, 6);     // submapper 2: A4 selects
    write(0x9000, 7);
    EXPECT_EQ(prg_pages(), pages_8k(5, 6, 7, 31));
    write(0xA010, 0x22);
    EXPECT_EQ(chr_pages()[1], 0x22);
    write(0x9010, 0x30);  // FM address
    write(0x9030, 0x4F);  // FM data
    const Vrc7Regs& v = *reinterpret_cast<const Vrc7Regs*>(cart.regs.vrc7);
    EXPECT_EQ(v.fm_registers[0x30], 0x4F);
    write(0x9010, 0x36);  // channel 6 does not exist on the VRC7
    write(0x9030, 0x11);
    EXPECT_EQ(v.fm_registers[0x36], 0);
    write(0xE000, 0x40);  // sound reset: the mirror clears and the port is shut
    EXPECT_EQ(v.fm_registers[0x30], 0);
    write(0x9010, 0x31);
    EXPECT_EQ(v.fm_address, 0);
    EXPECT_EQ(board_fm_state_size(), 3640u);
}

namespace {

// Keys a VRC7 note on channel 0 (VRC7 instrument 3 at 440 Hz).
void vrc7_key_on() {
    const std::pair<uint8_t, uint8_t> fm[] = {{0x30, 0x30}, {0x10, 0x22}, {0x20, 0x19}};
    for (const auto& [reg, value] : fm) {
        write(0x9010, reg);
        write(0x9030, value);
    }
}

// The board's hash and expansion-audio values over a run of CPU cycles.
std::pair<uint64_t, std::vector<double>> vrc7_run(int cycles) {
    std::vector<double> audio;
    for (int i = 0; i < cycles; ++i) {
        clock_bus.hw.cycles += 1;
        board_cpu_cycle();
        if (i % 36 == 0) audio.push_back(board_mix_expansion_audio());
    }
    return {board_state_hash(0), audio};
}

}  // namespace

TEST(VrcBoards, Vrc7NoteSoundsAndResumesFromItsStateBlock) {
    power_on_board(85, 256, 256, 0);
    vrc7_key_on();
    vrc7_run(20000);
    std::vector<uint8_t> block(cart_block_size);
    cart_block_save(block.data());
    std::vector<uint8_t> fm(board_fm_state_size());
    ASSERT_TRUE(board_fm_state_save(fm.data(), fm.size()));
    const uint64_t at = clock_bus.hw.cycles;
    const auto straight = vrc7_run(40000);
    double peak = 0;
    for (double v : straight.second) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01);  // the note sounds

    // An in-memory snapshot copies the core: the same samples as running on.
    clock_bus.hw.cycles = at;
    ASSERT_TRUE(cart_block_load(block.data(), block.size(), true));
    ASSERT_TRUE(board_fm_state_load(fm.data(), fm.size(), true));
    EXPECT_EQ(vrc7_run(40000), straight);

    // A file load rebuilds the core from the register mirror; two loads of
    // the same state resume to the same hash and samples.
    std::pair<uint64_t, std::vector<double>> resumed[2];
    for (auto& run : resumed) {
        clock_bus.hw.cycles = at;
        ASSERT_TRUE(cart_block_load(block.data(), block.size(), true));
        board_vrc7_rebuild_core();
        run = vrc7_run(40000);
    }
    EXPECT_EQ(resumed[0], resumed[1]);
}
