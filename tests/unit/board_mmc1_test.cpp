/*
 * Drives an MMC1 board through CPU writes on the shared clock and compares the PRG, CHR, RAM and
 * mirroring state that results. serial_load sends a register value one bit per write through
 * write_at_next_cycle, and the fifth write commits it, so most expectations can be stated per
 * register value. The tests share the globals cart and clock_bus; each one powers a board on
 * first, since leftover shift bits or registers would change what its writes do.
 */
#include <gtest/gtest.h>

#include "board_case_table.h"
#include "cart_test_image.h"
#include "core/bus.h"
#include "core/clock.h"

namespace {

// One write on its own cycle (never right after the previous one).
void write_at_next_cycle(uint16_t address, uint8_t value) {
    // A step of 1 would make this the second of two consecutive writes, and the board would drop
    // the bit.
    clock_bus.hw.cycles += 2;
    bus_write(address, value);
}

// Sends the low five bits, lowest first, and drops the rest: 0x23 arrives as 1, 1, 0, 0, 0, which
// is 3. The shift count must be 0 on entry, or the register loads too early and the remaining bits
// stay in the shifter.
void serial_load(uint16_t address, uint8_t value) {
    for (int bit = 0; bit < 5; ++bit) write_at_next_cycle(address, (value >> bit) & 1);
}

enum Register : uint16_t { control = 0x8000, chr_0 = 0xA000, chr_1 = 0xC000, prg_bank = 0xE000 };

}  // namespace

TEST(Mmc1, PowerOnFixesTheLastBankAtC000) {
    power_on_board(1, 256, 0);
    EXPECT_EQ(cart.regs.ctrl, 0x0C);
    EXPECT_EQ(prg_pages(), pages_16k(0, 15));
    EXPECT_EQ(chr_map_pages(), chr_8k(0));
    EXPECT_EQ(cart.mirroring, mirroring_one_screen_0);
}

TEST(Mmc1, SerialWritesReachTheRegisterOfTheFifthWrite) {
    power_on_board(1, 256, 128);
    // Value 5 goes in as 1, 0, 1, 0 with its last 0 still to come; four bits alone must not move a
    // bank.
    for (int bit = 0; bit < 4; ++bit) write_at_next_cycle(0x8000, (5 >> bit) & 1);
    EXPECT_EQ(cart.regs.shift_count, 4);
    EXPECT_EQ(prg_pages(), pages_16k(0, 15));
    write_at_next_cycle(0xE000, 0);  // the fifth write's address picks the register
    EXPECT_EQ(cart.regs.prg, 5);
    EXPECT_EQ(cart.regs.shift_count, 0);
    EXPECT_EQ(prg_pages(), pages_16k(5, 15));
}

// Register values to load and the state they must give. In 8 KB CHR mode, chr0 = 3 loses bit 0 and
// selects 8 KB bank 1, while chr1 has no effect.
struct ModeCase {
    const char* name;
    uint8_t ctrl, chr0, chr1, prg;
    std::array<int, 8> prg_pages;
    std::array<int, 8> chr_pages;
    uint8_t mirroring;
};

TEST(Mmc1, Modes) {
    const ModeCase cases[] = {
        {"32 KB PRG ignores bit 0", 0x00, 0, 0, 5, pages_16k(4, 5), chr_8k(0), mirroring_one_screen_0},
        {"16 KB at $C000, first bank at $8000", 0x09, 0, 0, 5, pages_16k(0, 5), chr_8k(0), mirroring_one_screen_1},
        {"16 KB at $8000, last bank at $C000", 0x0E, 0, 0, 5, pages_16k(5, 15), chr_8k(0), mirroring_vertical},
        {"8 KB CHR ignores bit 0", 0x0F, 3, 6, 0, pages_16k(0, 15), chr_8k(1), mirroring_horizontal},
        {"4 KB CHR", 0x1F, 3, 6, 0, pages_16k(0, 15), chr_4k(3, 6), mirroring_horizontal},
        {"CHR registers take five bits, PRG bit 4 is no bank bit", 0x1C, 0x23, 0, 0x1E, pages_16k(14, 15),
         chr_4k(3, 0), mirroring_one_screen_0},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        power_on_board(1, 256, 128);
        serial_load(control, c.ctrl);
        serial_load(chr_0, c.chr0);
        serial_load(chr_1, c.chr1);
        serial_load(prg_bank, c.prg);
        EXPECT_EQ(prg_pages(), c.prg_pages);
        EXPECT_EQ(chr_pages(), c.chr_pages);
        EXPECT_EQ(cart.mirroring, c.mirroring);
    }
}

// A read-modify-write instruction writes twice on consecutive cycles: the
// MMC1 takes only the first.
TEST(Mmc1, SecondOfTwoConsecutiveWritesIsIgnored) {
    power_on_board(1, 256, 0);
    clock_bus.hw.cycles = 500;
    bus_write(0x8000, 1);
    clock_bus.hw.cycles = 501;
    bus_write(0x8000, 1);
    EXPECT_EQ(cart.regs.shift_count, 1);
    EXPECT_EQ(cart.regs.write_cycle, 500u);
    // The dropped write left write_cycle at 500, so this one is two cycles after the last accepted
    // write and counts.
    clock_bus.hw.cycles = 502;
    bus_write(0x8000, 1);
    EXPECT_EQ(cart.regs.shift_count, 2);
}

TEST(Mmc1, ResetBitRestartsTheSequenceAndForcesMode3) {
    power_on_board(1, 256, 0);
    serial_load(control, 0x00);
    serial_load(prg_bank, 3);
    EXPECT_EQ(prg_pages(), pages_32k(1));
    // Two pending bits give the reset a partial sequence to discard. The PRG register is not
    // reset: it keeps 3, which mode 3 shows as the 16 KB bank at $8000.
    write_at_next_cycle(0x8000, 1);
    write_at_next_cycle(0x8000, 1);
    write_at_next_cycle(0x8000, 0x80);
    EXPECT_EQ(cart.regs.shift_count, 0);
    EXPECT_EQ(cart.regs.shift, 0);
    EXPECT_EQ(cart.regs.ctrl, 0x0C);
    EXPECT_EQ(prg_pages(), pages_16k(3, 15));
}

// SUROM: with 4 KB CHR banking the CHR register of the pattern table the
// PPU last fetched from picks the 256 KB half of PRG ROM.
TEST(Mmc1, OuterPrgBankFollowsPpuA12) {
    // 512 KB is 32 banks of 16 KB, so the upper half adds 16: bank 2 becomes 18 and the fixed bank
    // 15 becomes 31. The half stays unsettled while bit 4 differs between chr_0 and chr_1.
    power_on_board(1, 512, 0);
    serial_load(control, 0x1C);
    serial_load(chr_0, 0x00);
    serial_load(chr_1, 0x10);
    serial_load(prg_bank, 2);
    EXPECT_EQ(prg_pages(), pages_16k(2, 15));
    EXPECT_FALSE(board_prg_outer_bank_settled());
    board_ppu_addr_watch(0x1000);
    EXPECT_EQ(prg_pages(), pages_16k(18, 31));
    board_ppu_addr_watch(0x0FF0);
    EXPECT_EQ(prg_pages(), pages_16k(2, 15));
    serial_load(chr_1, 0x00);
    EXPECT_TRUE(board_prg_outer_bank_settled());
}

// SNROM: 8 KB PRG-RAM, 8 KB CHR-RAM, 256 KB PRG. CHR bit 4 and PRG bit 4
// both switch the RAM off (open bus); MMC1A ignores PRG bit 4.
TEST(Mmc1, PrgRamEnables) {
    uint8_t value = 0;
    power_on_board(1, 256, 0);
    bus_write(0x6000, 0x42);
    ASSERT_TRUE(board_cpu_read(0x6000, value));
    EXPECT_EQ(value, 0x42);
    EXPECT_TRUE(board_mmc1_plain_wram());
    EXPECT_TRUE(board_mmc1_wram_open());

    serial_load(chr_0, 0x10);
    EXPECT_FALSE(board_cpu_read(0x6000, value));
    bus_write(0x6000, 0x99);
    // A CPU read is refused while the RAM is off, so the array itself has to show that the write
    // was dropped.
    EXPECT_EQ(cart.prg_ram[0], 0x42);
    EXPECT_FALSE(board_mmc1_wram_open());
    serial_load(chr_0, 0x00);
    EXPECT_TRUE(board_cpu_read(0x6000, value));

    serial_load(prg_bank, 0x10);
    EXPECT_FALSE(board_cpu_read(0x6000, value));

    power_on_board(155, 256, 0);
    serial_load(prg_bank, 0x10);
    ASSERT_TRUE(board_cpu_read(0x6000, value));
    EXPECT_FALSE(board_mmc1_plain_wram());  // board 1 only
}

TEST(Mmc1, PrgRamBankWindows) {
    uint8_t value = 0;
    // The last argument is a size shift: 64 << 9 is 32 KB. In 0x08, bits 2-3 hold 2, and 2 *
    // 0x2000 gives window 0x4000.
    power_on_board(1, 256, 0, 0, 9);  // SXROM: 32 KB of PRG-RAM banked by CHR bits 2-3
    cart.prg_ram[0x4000] = 0xAB;
    serial_load(chr_0, 0x08);
    EXPECT_EQ(cart.prg_ram_window, 0x4000u);
    ASSERT_TRUE(board_cpu_read(0x6000, value));
    EXPECT_EQ(value, 0xAB);

    power_on_board(1, 256, 0, 0, 8);  // SOROM: 16 KB, bank = CHR bit 3
    serial_load(chr_0, 0x08);
    EXPECT_EQ(cart.prg_ram_window, 0x2000u);

    power_on_board(1, 128, 32, 0, 8);  // 16 KB with CHR ROM: bank = CHR bit 4
    serial_load(chr_0, 0x10);
    EXPECT_EQ(cart.prg_ram_window, 0x2000u);
}

TEST(Mmc1, Mmc1aFixedBankUsesPrgBit3) {
    // Bit 3 picks a group of eight banks whose last one is fixed: 0x12 has it clear and gives 7,
    // 0x1A has it set and gives 15.
    power_on_board(155, 256, 0);
    serial_load(prg_bank, 0x12);
    EXPECT_EQ(prg_pages(), pages_16k(2, 7));
    serial_load(prg_bank, 0x1A);
    EXPECT_EQ(prg_pages(), pages_16k(10, 15));
}

TEST(Mmc1, Submapper5KeepsTheFirst32k) {
    power_on_board(1, 32, 32, 5, 0);
    serial_load(prg_bank, 1);  // would map (1, 1) in mode 3
    EXPECT_EQ(prg_pages(), pages_32k(0));
}
