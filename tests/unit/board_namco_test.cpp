/*
 * Drives the Namco 163, 175 and 340 boards through CPU writes and checks banking, mirroring, CIRAM
 * mapping, the IRQ counter, RAM protection, sound and saves. Each test first loads a stamped
 * image, so the value read back names the page that was reached. Registers go in through the bus,
 * while results come from the board calls or straight from the cart's state. Time passes for the
 * IRQ counter and the sound channels only where a test calls the board's cycle function, so cycle
 * counts are exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "board_case_table.h"
#include "cart_test_image.h"
#include "cartridge/board_namco.h"
#include "cartridge/save_regions.h"
#include "core/bus.h"
#include "core/clock.h"

namespace {

// 8 KB of PRG-RAM where the board allows it (not on the 163's submapper 1
// nor on the 340).
TestImage namco(uint16_t mapper, uint8_t submapper) {
    TestImage t = board(mapper, 256, 256, submapper);
    const bool no_ram = mapper == board_namco163 ? submapper == 1 : submapper == 2;
    t.prg_ram_shift = no_ram ? 0 : 7;
    return t;
}

void write(uint16_t address, uint8_t value) {
    clock_bus.hw.cycles += 2;
    bus_write(address, value);
}

// An address the board does not drive fails the test here, so callers may compare the value alone.
uint8_t read(uint16_t address) {
    uint8_t value = 0x5A;
    EXPECT_TRUE(board_cpu_read(address, value)) << std::hex << address;
    return value;
}

// A live, read-only view of the raw register bytes in the cart: it follows each later write and
// cycle without being fetched again.
const NamcoRegs& namco_regs() { return *reinterpret_cast<const NamcoRegs*>(cart.regs.namco); }

}  // namespace

TEST(NamcoBoards, BankingMirroringAndRamEnable) {
    // Empty optionals leave that part unchecked. On the 340, $E000 holds both the bank and the
    // mirroring in its top two bits: 0x41 is bank 1 with vertical mirroring. The 175 takes CHR
    // value 0xFE as a plain ROM page, where the 163 could map CIRAM from 0xE0 up.
    const std::vector<BoardCase> cases = {
        {"163 power-on", namco(19, 0), {}, pages_8k(0, 0, 0, 31), std::array<int, 8>{}},
        {"163 PRG banks masked to 6 bits",
         namco(19, 0),
         {{0xE000, 0x45}, {0xE800, 0x06}, {0xF000, 0x07}},
         pages_8k(5, 6, 7, 31)},
        {"163 CHR banks by 2 KB register steps",
         namco(19, 0),
         {{0x8000, 0x10}, {0x8800, 0x11}, {0x9000, 0x12}, {0x9800, 0x13}, {0xA000, 0x14}, {0xA800, 0x15},
          {0xB000, 0x16}, {0xB800, 0x17}},
         std::nullopt,
         std::array<int, 8>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}},
        {"175 CHR banks", namco(210, 1), {{0x8000, 0x33}, {0xB800, 0xFE}}, std::nullopt,
         std::array<int, 8>{0x33, 0, 0, 0, 0, 0, 0, 0xFE}},
        {"340 one-screen 0", namco(210, 2), {{0xE000, 0x00}}, std::nullopt, std::nullopt, mirroring_one_screen_0},
        {"340 vertical", namco(210, 2), {{0xE000, 0x41}}, pages_8k(1, 0, 0, 31), std::nullopt, mirroring_vertical},
        {"340 one-screen 1", namco(210, 2), {{0xE000, 0x80}}, std::nullopt, std::nullopt, mirroring_one_screen_1},
        {"340 horizontal", namco(210, 2), {{0xE000, 0xC0}}, std::nullopt, std::nullopt, mirroring_horizontal},
    };
    for (const BoardCase& c : cases) run_case(c);

    // Only the 175 can open its PRG-RAM, through $C000.
    for (uint8_t submapper : {1, 2}) {
        SCOPED_TRACE(int(submapper));
        load_and_power_on(namco(210, submapper));
        EXPECT_FALSE(cart.regs.wram_readable);
        write(0xC000, 1);
        EXPECT_EQ(cart.regs.wram_readable, submapper == 1);
        EXPECT_EQ(cart.regs.wram_writable, submapper == 1);
    }
}

TEST(NamcoBoards, CiramInPatternSlotsAndNameTablesFromChr) {
    load_and_power_on(namco(19, 0));
    write(0x9000, 0xE1);  // slot 2: CIRAM page 1, since $E800 bit 6 is clear
    write(0xB800, 0xE0);  // slot 7: CIRAM page 0
    // One bit per pattern slot: slots 2 and 7 give 0x04 + 0x80. The low bit of the register value
    // picks the CIRAM page, so 0xE1 lands at offset 0x400.
    EXPECT_EQ(cart.n163_ciram_slots, 0x84);
    EXPECT_EQ(cart.chr_map[2], 0x400u);
    EXPECT_TRUE(cart.chr_slot_writable[2]);
    EXPECT_FALSE(cart.chr_slot_writable[0]);
    // Bit 7 governs slots 4-7 and bit 6 slots 0-3. Slot 7 must be remapped by this write alone:
    // its stored 0xE0 now means CHR-ROM page 0xE0.
    write(0xE800, 0x80);  // no CIRAM in slots 4-7
    EXPECT_EQ(cart.n163_ciram_slots, 0x04);
    EXPECT_EQ(chr_pages()[7], 0xE0);
    write(0xE800, 0xC0);
    EXPECT_EQ(cart.n163_ciram_slots, 0);

    // Name tables: below $E0 a CHR-ROM bank (writes dropped), from $E0 CIRAM.
    write(0xC000, 0x21);
    write(0xC800, 0xE1);
    write(0xD000, 0xE0);
    uint8_t value = 0;
    // True means the board handled the access itself, even for a dropped write; false leaves it to
    // the PPU's CIRAM at the offset that the page call reports.
    ASSERT_TRUE(board_nametable_read(0x2000, true, value));
    EXPECT_EQ(value, 0x21);
    EXPECT_TRUE(board_nametable_write(0x2000, 0x77));
    EXPECT_FALSE(board_nametable_read(0x2400, true, value));
    EXPECT_FALSE(board_nametable_write(0x2400, 0x77));
    EXPECT_EQ(board_nametable_page(0x2400), 0x400);
    EXPECT_EQ(board_nametable_page(0x2800), 0);
}

TEST(NamcoBoards, FifteenBitIrqCounter) {
    load_and_power_on(namco(19, 0));
    write(0x5000, 0xFE);
    write(0x5800, 0xFF);  // 0x7FFE, counting
    EXPECT_EQ(read(0x5000), 0xFE);
    EXPECT_EQ(read(0x5800), 0xFF);
    board_cpu_cycle();
    EXPECT_TRUE(board_irq_line());
    board_cpu_cycle();  // it stays at 0x7FFF
    // Bit 15 is the enable bit kept beside the count, so a full count of 0x7FFF reads 0xFFFF.
    EXPECT_EQ(namco_regs().irq_counter, 0xFFFF);
    write(0x5800, 0x00);  // either byte acknowledges
    EXPECT_FALSE(board_irq_line());
    write(0x5000, 0x00);
    write(0x5800, 0x80);
    int cycles = 0;
    // Counting from 0 to 0x7FFF takes 32767 cycles; the limit only ends the loop if no IRQ comes.
    while (!board_irq_line() && cycles < 40000) {
        board_cpu_cycle();
        ++cycles;
    }
    EXPECT_EQ(cycles, 0x7FFF);
}

TEST(NamcoBoards, PrgRamProtectBits) {
    // The high nibble must be 4 for any write to land, and each low bit then locks one 2 KB part:
    // 0x4A sets bits 1 and 3, locking $6800 and $7800. Locked parts must still be readable, since
    // the read helper fails otherwise.
    struct Case {
        uint8_t protect;
        bool writable[4];  // $6000, $6800, $7000, $7800
    } cases[] = {
        {0x40, {true, true, true, true}},
        {0x41, {false, true, true, true}},
        {0x4A, {true, false, true, false}},
        {0x50, {false, false, false, false}},
        {0x00, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.protect));
        // A fresh load per case keeps an 0xA5 from an earlier case from passing as a new write.
        load_and_power_on(namco(19, 0));
        write(0xF800, c.protect);
        for (int part = 0; part < 4; ++part) {
            const uint16_t address = uint16_t(0x6000 + part * 0x800 + 5);
            write(address, 0xA5);
            EXPECT_EQ(read(address) == 0xA5, c.writable[part]) << part;
        }
    }
}

TEST(NamcoBoards, SoundPortAndChannelSteps) {
    load_and_power_on(namco(19, 0));
    // Bit 7 asks for the increment and the low seven bits are the address. The third data write
    // overwrites $7F because the address stops at 127 instead of wrapping to 0.
    write(0xF800, 0xFE);  // address 0x7E, auto-increment
    write(0x4800, 0x11);
    write(0x4800, 0x70);  // $7F: eight channels
    write(0x4800, 0x22);  // stays at 127
    EXPECT_EQ(cart.exram[0x7E], 0x11);
    EXPECT_EQ(cart.exram[0x7F], 0x22);
    EXPECT_EQ(namco_regs().sound_address, 127);

    // One active channel: channel 7 is stepped every 15 CPU cycles.
    write(0xF800, 0xFF);
    write(0x4800, 0x00);
    for (int i = 0; i < 15 * 3; ++i) board_cpu_cycle();
    EXPECT_EQ(namco_regs().sound_channel, 7);
    write(0xF800, 0xFF);
    write(0x4800, 0x70);
    std::vector<int> order;
    for (int i = 0; i < 15 * 9; ++i) {
        board_cpu_cycle();
        // Samples right after each 15th cycle, when the step has just happened. The 45 cycles
        // before ended on a step, so the first sample is channel 6, and nine samples also show the
        // wrap from 0 back to 7.
        if (i % 15 == 14) order.push_back(namco_regs().sound_channel);
    }
    EXPECT_EQ(order, (std::vector<int>{6, 5, 4, 3, 2, 1, 0, 7, 6}));
}

TEST(NamcoBoards, MixGainBySubmapperAndSoundDisable) {
    struct Case {
        uint8_t submapper;
        double db;  // 0 = silent
    } cases[] = {{0, 12}, {1, 12}, {2, 0}, {3, 12}, {4, 16.5}, {5, 18.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.submapper));
        load_and_power_on(namco(19, c.submapper));
        // Channel 7: a constant wave of nibble 0xF at volume 15.
        std::memset(cart.exram, 0xFF, 0x40);
        // The low nibble is the volume and the clear upper bits leave one channel active, so the
        // first 15 cycles step channel 7. With a constant wave the phase does not matter.
        cart.exram[0x7F] = 0x0F;
        cart.exram[0x7C] = 0xFC;  // shortest length
        for (int i = 0; i < 15; ++i) board_cpu_cycle();
        ASSERT_EQ(namco_regs().sound_output, (15 - 8) * 15);
        // Samples are centred on 8, hence 7 * 15 = 105. At 12 dB the gain is about 3.981, giving
        // 105 * 3.981 * 0.1488 / 225, or about 0.2764. A db of 0 marks silence here, not unity
        // gain.
        const double expected = c.db ? 105 * std::pow(10.0, c.db / 20) * 0.1488 / 225 : 0.0;
        EXPECT_NEAR(board_mix_expansion_audio(), expected, 1e-12);
        // Bit 6 must silence the mix at once, with no board cycle in between.
        write(0xE000, 0x40);  // sound disable
        EXPECT_EQ(board_mix_expansion_audio(), 0.0);
    }
    EXPECT_TRUE(board_default_famicom());
}

// Submapper 1 keeps its sound RAM without the battery bit: a save loaded
// before power-on must survive it.
TEST(NamcoBoards, LoadedSoundRamSaveSurvivesPowerOn) {
    struct Case {
        uint8_t submapper;
        bool battery;
        size_t saved;
    } cases[] = {{1, false, 128}, {0, true, 128}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.submapper));
        TestImage t = namco(19, c.submapper);
        // Without PRG-RAM the save is the 128 bytes of sound RAM alone, so its size shows whether
        // that RAM is kept.
        t.prg_ram_shift = 0;
        t.battery = c.battery;
        ASSERT_TRUE(load(t));
        ASSERT_EQ(cart_save_size(0), c.saved);
        if (!c.saved) continue;
        std::vector<uint8_t> save(c.saved);
        // Multiplying by 7 makes all 128 bytes differ, so cleared, shifted or swapped bytes would
        // show up in the comparison.
        for (size_t i = 0; i < save.size(); ++i) save[i] = uint8_t(i * 7 + 1);
        ASSERT_TRUE(cart_save_import(0, save.data(), save.size()));
        machine_power_on(0);
        std::vector<uint8_t> after(c.saved);
        ASSERT_TRUE(cart_save_export(0, after.data(), after.size()));
        EXPECT_EQ(after, save);
    }
}
