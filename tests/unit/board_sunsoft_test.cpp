#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board_case_table.h"
#include "cart_test_image.h"
#include "cartridge/board_sunsoft.h"
#include "cartridge/cart_state.h"
#include "cartridge/sunsoft5b_sound.h"
#include "core/bus.h"
#include "core/clock.h"

namespace {

TestImage sunsoft(uint16_t mapper, uint32_t prg_ram_shift = 0) {
    TestImage t = board(mapper, 256, 256);
    t.prg_ram_shift = uint8_t(prg_ram_shift);
    return t;
}

void write(uint16_t address, uint8_t value) {
    clock_bus.hw.cycles += 2;
    bus_write(address, value);
}

// CPU cycles from now until the board raises its IRQ (bounded).
int cycles_to_irq(int limit = 200000) {
    for (int n = 1; n <= limit; ++n) {
        board_cpu_cycle();
        if (board_irq_line()) return n;
    }
    return -1;
}

std::array<int, 8> chr_2k(int a, int b, int c, int d) {
    return {a * 2, a * 2 + 1, b * 2, b * 2 + 1, c * 2, c * 2 + 1, d * 2, d * 2 + 1};
}

}  // namespace

TEST(SunsoftBoards, BankingAndMirroring) {
    const std::vector<BoardCase> cases = {
        {"S3 power-on", sunsoft(67), {}, pages_16k(0, 15)},
        {"S3 PRG and CHR",
         sunsoft(67),
         {{0xF800, 0x13}, {0x8800, 5}, {0x9800, 6}, {0xA800, 7}, {0xB800, 0x88}},
         pages_16k(3, 15),
         chr_2k(5, 6, 7, 0x08)},
        {"S3 horizontal", sunsoft(67), {{0xE800, 1}}, std::nullopt, std::nullopt, mirroring_horizontal},
        {"S3 one-screen 1", sunsoft(67), {{0xE800, 3}}, std::nullopt, std::nullopt, mirroring_one_screen_1},
        {"S4 PRG and CHR",
         sunsoft(68),
         {{0xF000, 0x1A}, {0x8000, 1}, {0x9000, 2}, {0xA000, 3}, {0xB000, 4}},
         pages_16k(10, 15),
         chr_2k(1, 2, 3, 4)},
        {"S4 one-screen 0", sunsoft(68), {{0xE000, 2}}, std::nullopt, std::nullopt, mirroring_one_screen_0},
        {"FME-7 power-on", sunsoft(69), {}, pages_8k(0, 0, 0, 31), std::array<int, 8>{}, mirroring_vertical},
        {"FME-7 PRG banks masked to 6 bits",
         sunsoft(69),
         {{0x8000, 9}, {0xA000, 0x45}, {0x8000, 10}, {0xA000, 6}, {0x8000, 11}, {0xA000, 7}},
         pages_8k(5, 6, 7, 31)},
        {"FME-7 CHR banks",
         sunsoft(69),
         {{0x8000, 0}, {0xA000, 0x20}, {0x8000, 7}, {0xA000, 0x27}, {0x8000, 0x13}, {0xA000, 0x23}},
         std::nullopt,
         std::array<int, 8>{0x20, 0, 0, 0x23, 0, 0, 0, 0x27}},
        {"FME-7 one-screen 1", sunsoft(69), {{0x8000, 12}, {0xA000, 3}}, std::nullopt, std::nullopt,
         mirroring_one_screen_1},
    };
    for (const BoardCase& c : cases) run_case(c);
}

TEST(SunsoftBoards, Sunsoft4RamEnableAndChrRomNameTables) {
    TestImage t = sunsoft(68, 7);
    load_and_power_on(t);
    EXPECT_FALSE(cart.regs.wram_readable);
    write(0xF000, 0x10);
    EXPECT_TRUE(cart.regs.wram_readable && cart.regs.wram_writable);
    write(0xC000, 0x01);  // name-table banks: 0x81 and 0x82 (the upper 128 KB)
    write(0xD000, 0x02);
    uint8_t value = 0;
    EXPECT_FALSE(board_nametable_read(0x2400, true, value));  // bit 4 clear: CIRAM
    struct Case {
        uint8_t ctrl;
        uint16_t address;
        int bank;
    } cases[] = {
        {0x10, 0x2000, 0x81}, {0x10, 0x2400, 0x82}, {0x10, 0x2800, 0x81},  // vertical: by A10
        {0x11, 0x2400, 0x81}, {0x11, 0x2800, 0x82},                        // horizontal: by A11
        {0x12, 0x2C00, 0x81}, {0x13, 0x2000, 0x82},                        // one-screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.ctrl) << " " << std::hex << c.address);
        write(0xE000, c.ctrl);
        ASSERT_TRUE(board_nametable_read(c.address, true, value));
        EXPECT_EQ(value, c.bank & 0xFF);
        EXPECT_TRUE(board_nametable_write(c.address, 0));  // CHR-ROM swallows it
    }
    // The loader refuses four-screen Sunsoft-4 headers; the board still
    // follows the flag when a record carries it.
    cart.header.four_screen = 1;
    write(0xC000, 0x01);
    write(0xD000, 0x02);
    write(0xE000, 0x10);
    for (uint16_t a : {0x2000, 0x2400, 0x2800, 0x2C00}) {
        ASSERT_TRUE(board_nametable_read(a, true, value));
        EXPECT_EQ(value, a == 0x2000 ? 0x81 : 0x82);
    }
}

TEST(SunsoftBoards, SixteenBitIrqCounters) {
    // Sunsoft-3: high byte first after $D800; counter 0 fires after one cycle
    // and stops counting.
    load_and_power_on(sunsoft(67));
    write(0xD800, 0x00);
    write(0xC800, 0x01);
    write(0xC800, 0x02);
    EXPECT_EQ(cart.regs.irq_counter16, 0x0102);
    write(0xD800, 0x10);
    EXPECT_EQ(cycles_to_irq(), 0x0103);
    EXPECT_FALSE(cart.regs.irq_enable);
    EXPECT_EQ(cart.regs.irq_counter16, 0xFFFF);
    write(0x8000, 0);
    EXPECT_FALSE(board_irq_line());
    write(0xD800, 0x00);
    write(0xC800, 0x00);
    write(0xC800, 0x00);
    write(0xD800, 0x10);
    EXPECT_EQ(cycles_to_irq(), 1);

    // FME-7: counts while bit 7, fires on the step from 0 when bit 0 is set.
    load_and_power_on(sunsoft(69));
    write(0x8000, 14);
    write(0xA000, 0x10);
    write(0x8000, 15);
    write(0xA000, 0x00);
    write(0x8000, 13);
    write(0xA000, 0x80);  // counting, no IRQ
    EXPECT_EQ(cycles_to_irq(0x20), -1);
    write(0xA000, 0x81);  // acknowledges and enables
    EXPECT_EQ(cycles_to_irq(), 0xFFF1);  // 0x10 - 0x20 wrapped to 0xFFF0, then down to 0 and past it
    const Fme7Regs& f = *reinterpret_cast<const Fme7Regs*>(cart.regs.fme7);
    write(0xA000, 0x81);
    EXPECT_FALSE(board_irq_line());
    write(0x8000, 14);
    write(0xA000, 0x00);
    write(0x8000, 15);
    write(0xA000, 0x00);
    write(0x8000, 13);
    write(0xA000, 0x81);
    EXPECT_EQ(cycles_to_irq(), 1);
    EXPECT_EQ(f.counter, 0xFFFF);
}

TEST(SunsoftBoards, Fme7RomOrRamAt6000) {
    load_and_power_on(sunsoft(69, 9));  // 32 KB PRG-RAM
    write(0x8000, 8);
    write(0xA000, 0x05);  // ROM bank 5
    uint8_t value = 0;
    ASSERT_TRUE(board_cpu_read(0x6000, value));
    EXPECT_EQ(value, 10);  // the stamp of 4 KB page 10
    write(0x6000, 0x77);   // ROM: no store
    write(0xA000, 0xC5);   // RAM, enabled: 5 * 8 KB mod 32 KB = bank 1
    EXPECT_EQ(cart.prg_ram_window, 0x2000u);
    write(0x6003, 0x99);
    EXPECT_EQ(cart.prg_ram[0x2003], 0x99);
    ASSERT_TRUE(board_cpu_read(0x6003, value));
    EXPECT_EQ(value, 0x99);
    write(0xA000, 0x45);  // RAM selected, not enabled: undriven
    EXPECT_FALSE(board_cpu_read(0x6003, value));
}

TEST(SunsoftBoards, Fme7SoundThroughItsPorts) {
    load_and_power_on(sunsoft(69));
    const Sunsoft5bSound& s = *reinterpret_cast<const Sunsoft5bSound*>(cart.regs.sunsoft5b);
    EXPECT_EQ(s.noise, 1u);
    write(0xC000, 0x00);
    write(0xE000, 0x10);  // tone A period 16
    write(0xC000, 0x07);
    write(0xE000, 0x3E);  // tone A only
    write(0xC000, 0x08);
    write(0xE000, 0x0F);  // full volume
    write(0xC000, 0x10);  // no register: ignored
    write(0xE000, 0x55);
    int toggles = 0;
    double last = board_mix_expansion_audio(), peak = 0;
    for (int i = 0; i < 16 * 16 * 8; ++i) {
        board_cpu_cycle();
        const double now = board_mix_expansion_audio();
        if (now != last) ++toggles;
        last = now;
        peak = std::max(peak, now);
    }
    EXPECT_EQ(toggles, 8);  // a level change every 16 x 16 CPU cycles
    EXPECT_NEAR(peak, sunsoft5b_volume(31) * 0.1488, 1e-12);  // positive: the 5B adds to the mix
    EXPECT_FALSE(board_default_famicom());
    // The board keeps the address byte as written, and its block loads so.
    std::vector<uint8_t> block(cart_block_size);
    cart_block_save(block.data());
    EXPECT_TRUE(cart_block_load(block.data(), block.size(), false));
}

TEST(SunsoftBoards, Fme7DumpLines) {
    load_and_power_on(sunsoft(69));
    write(0x8000, 9);
    write(0xA000, 0x21);  // bank 33 of 32: the map wraps to bank 1
    write(0xC000, 13);
    write(0xE000, 0x0E);
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    ASSERT_NE(out, nullptr);
    board_state_text(out);
    std::fclose(out);
    const std::string dump(text, length);
    std::free(text);
    for (const char* line : {"cart.fme7.command 9\n", "cart.fme7.prg 00 21 00 00\n", "cart.fme7.counter 0000\n",
                             "cart.5b.address 0D\n", "cart.5b.env 0 up=1 hold=0 count=0\n", "cart.5b.lfsr 00001\n",
                             "cart.5b.regD 0E\n", "cart.prg_off[0] 002000\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
}
