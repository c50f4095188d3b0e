#include <gtest/gtest.h>

#include <vector>

#include "board_case_table.h"
#include "cart_test_image.h"
#include "cartridge/save_regions.h"
#include "cartridge/serial_eeprom.h"
#include "core/bus.h"
#include "core/clock.h"

namespace {

// nvram_shift: 64 << shift bytes of EEPROM (1: 24C01, 2: 24C02; the FCG
// of submapper 4 has none).
TestImage bandai(uint16_t mapper, uint8_t submapper = 0, uint8_t nvram_shift = 2, uint32_t chr_kb = 256) {
    if (submapper == 4) nvram_shift = 0;
    TestImage t = board(mapper, 256, chr_kb, submapper);
    t.prg_nvram_shift = nvram_shift;
    return t;
}

void write(uint16_t address, uint8_t value) {
    clock_bus.hw.cycles += 2;
    bus_write(address, value);
}

void run_cycles(int n) {
    for (int i = 0; i < n; ++i) {
        clock_bus.hw.cycles += 1;
        board_cpu_cycle();
    }
}

// A master on the EEPROM lines through $800D: bit 5 clock, bit 6 data,
// bit 7 releases the data line and lets $6000-$7FFF read it back.
struct EepromMaster {
    void lines(bool clock, bool data) { write(0x800D, uint8_t((clock ? 0x20 : 0) | (data ? 0xC0 : 0))); }
    bool line() {
        uint8_t value = 0;
        EXPECT_TRUE(board_cpu_read(0x6000, value));
        return value & 0x10;
    }
    void start() {
        lines(false, true);
        lines(true, true);
        lines(true, false);
        lines(false, false);
    }
    void stop() {
        lines(false, false);
        lines(true, false);
        lines(true, true);
    }
    bool send(uint8_t byte) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool b = (byte >> bit) & 1;
            lines(false, b);
            lines(true, b);
            lines(false, b);
        }
        lines(false, true);
        lines(true, true);
        const bool acknowledged = !line();
        lines(false, true);
        return acknowledged;
    }
    uint8_t receive(bool acknowledge) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            lines(false, true);
            lines(true, true);
            byte = uint8_t(byte << 1 | line());
        }
        lines(false, !acknowledge);
        lines(true, !acknowledge);
        lines(false, !acknowledge);
        return byte;
    }
};

void eeprom_write_24c02(EepromMaster& m, uint8_t address, const std::vector<uint8_t>& bytes) {
    m.start();
    EXPECT_TRUE(m.send(0xA0));
    EXPECT_TRUE(m.send(address));
    for (uint8_t b : bytes) EXPECT_TRUE(m.send(b));
    m.stop();
}

std::vector<uint8_t> eeprom_read_24c02(EepromMaster& m, uint8_t address, size_t count) {
    m.start();
    EXPECT_TRUE(m.send(0xA0));
    EXPECT_TRUE(m.send(address));
    m.start();
    EXPECT_TRUE(m.send(0xA1));
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(m.receive(i + 1 < count));
    m.stop();
    return bytes;
}

}  // namespace

TEST(BandaiBoards, BankingAndRegisterRangesBySubmapper) {
    const std::vector<BoardCase> cases = {
        {"16 power-on", bandai(16), {}, pages_16k(0, 15), std::array<int, 8>{}},
        {"16 at $8000", bandai(16), {{0x8008, 0x13}, {0x8003, 0x44}, {0x8009, 1}}, pages_16k(3, 15),
         std::array<int, 8>{0, 0, 0, 0x44, 0, 0, 0, 0}, mirroring_horizontal},
        {"16 at $6000", bandai(16), {{0x6008, 5}, {0x6002, 0x21}, {0x6009, 2}}, pages_16k(5, 15),
         std::array<int, 8>{0, 0, 0x21, 0, 0, 0, 0, 0}, mirroring_one_screen_0},
        {"16 sub 4 ignores $8000", bandai(16, 4), {{0x8008, 5}, {0x6008, 6}}, pages_16k(6, 15)},
        {"16 sub 5 ignores $6000", bandai(16, 5), {{0x6008, 5}, {0x8008, 7}, {0x8009, 3}}, pages_16k(7, 15),
         std::nullopt, mirroring_one_screen_1},
        {"159 ignores $6000", bandai(159, 0, 1), {{0x6008, 5}, {0x8008, 4}, {0x8007, 0x19}}, pages_16k(4, 15),
         std::array<int, 8>{0, 0, 0, 0, 0, 0, 0, 0x19}},
        {"157 CHR-RAM in order", bandai(157, 0, 1, 0), {{0x8008, 2}, {0x8000, 0x33}}, pages_16k(2, 15), chr_8k(0)},
    };
    for (const BoardCase& c : cases) run_case(c);
}

TEST(BandaiBoards, BaJump2PicksItsPrgHalfByTheAddressedChrRegister) {
    TestImage t = bandai(153, 0, 7, 0);  // 8 KB of battery PRG-RAM
    t.prg_bytes = 512 * 1024;
    load_and_power_on(t);
    write(0x8008, 3);
    write(0x8001, 1);  // CHR register 1 picks the upper half
    EXPECT_EQ(prg_pages(), pages_16k(3, 15));
    EXPECT_FALSE(board_prg_outer_bank_settled());
    board_ppu_addr_watch(0x0400);  // the PPU moves to region 1
    EXPECT_EQ(prg_pages(), pages_16k(16 + 3, 31));
    board_ppu_addr_watch(0x0800);
    EXPECT_EQ(prg_pages(), pages_16k(3, 15));
    for (uint16_t a : {0x8000, 0x8002, 0x8003}) write(a, 1);
    EXPECT_TRUE(board_prg_outer_bank_settled());

    // PRG-RAM opens with $800D bit 5; bit 7 forces bit 4 of its reads low.
    write(0x6010, 0x5A);
    uint8_t value = 0;
    EXPECT_FALSE(board_cpu_read(0x6010, value));
    write(0x800D, 0x20);
    write(0x6010, 0xFF);
    ASSERT_TRUE(board_cpu_read(0x6010, value));
    EXPECT_EQ(value, 0xFF);
    write(0x800D, 0xA0);
    ASSERT_TRUE(board_cpu_read(0x6010, value));
    EXPECT_EQ(value, 0xEF);
}

TEST(BandaiBoards, IrqCounterLatchAndDirectForms) {
    // LZ93D50: $800B/$800C fill the latch, $800A copies it and skips a cycle.
    load_and_power_on(bandai(16, 5));
    clock_bus.hw.cycles = 100;
    write(0x800B, 0x03);
    write(0x800C, 0x00);
    EXPECT_EQ(cart.regs.irq_counter16, 0);
    write(0x800A, 0x01);
    EXPECT_EQ(cart.regs.irq_counter16, 3);
    int n = 0;
    while (!board_irq_line() && n < 100) {
        run_cycles(1);
        ++n;
    }
    EXPECT_EQ(n, 1 + 4);  // the write's next cycle does not count; 3, 2, 1, 0, then the wrap
    EXPECT_EQ(cart.regs.irq_counter16, 0xFFFF);
    write(0x800A, 0x00);
    EXPECT_FALSE(board_irq_line());

    // FCG: $600B/$600C set the counter itself; $600A does not copy the latch.
    load_and_power_on(bandai(16, 4));
    write(0x600B, 0x34);
    write(0x600C, 0x12);
    EXPECT_EQ(cart.regs.irq_counter16, 0x1234);
    EXPECT_EQ(cart.regs.irq_latch16, 0);
    write(0x600A, 0x01);
    EXPECT_EQ(cart.regs.irq_counter16, 0x1234);
    EXPECT_TRUE(cart.regs.irq_enable);
}

TEST(BandaiBoards, Eeprom24C02WrittenAndReadThroughTheBoard) {
    load_and_power_on(bandai(16));
    ASSERT_EQ(cart_save_size(0), 256u);
    EepromMaster m;
    eeprom_write_24c02(m, 0x11, {0xDE, 0xAD, 0xBE});
    // Busy for 8949 cycles: a read set-up is not acknowledged.
    m.start();
    EXPECT_FALSE(m.send(0xA0));
    m.stop();
    EXPECT_EQ(cart.eeprom_a.data[0x11], 0xFF);
    run_cycles(int(eeprom_write_cycles));
    EXPECT_EQ(cart.eeprom_a.data[0x11], 0xDE);
    EXPECT_EQ(eeprom_read_24c02(m, 0x10, 5), (std::vector<uint8_t>{0xFF, 0xDE, 0xAD, 0xBE, 0xFF}));

    // Five bytes into one page: the fifth replaces the first.
    eeprom_write_24c02(m, 0x20, {1, 2, 3, 4, 5});
    run_cycles(int(eeprom_write_cycles));
    EXPECT_EQ(eeprom_read_24c02(m, 0x20, 4), (std::vector<uint8_t>{5, 2, 3, 4}));

    // Another device address is not acknowledged.
    m.start();
    EXPECT_FALSE(m.send(0xA2));
    m.stop();

    // The region is the EEPROM, byte for byte, both ways.
    std::vector<uint8_t> saved(256);
    ASSERT_TRUE(cart_save_export(0, saved.data(), saved.size()));
    EXPECT_EQ(0, std::memcmp(saved.data(), cart.eeprom_a.data, 256));
    for (size_t i = 0; i < saved.size(); ++i) saved[i] = uint8_t(i ^ 0x5A);
    load_and_power_on(bandai(16));
    ASSERT_TRUE(cart_save_import(0, saved.data(), saved.size()));
    machine_power_on(0);
    EXPECT_EQ(eeprom_read_24c02(m, 0xFE, 3), (std::vector<uint8_t>{0xFE ^ 0x5A, 0xFF ^ 0x5A, 0x00 ^ 0x5A}));
    EXPECT_FALSE(cart_save_import(0, saved.data(), 255));
}

TEST(BandaiBoards, Eeprom24C01AddressInTheControlByte) {
    load_and_power_on(bandai(159, 0, 1));
    ASSERT_EQ(cart_save_size(0), 128u);
    EepromMaster m;
    m.start();
    EXPECT_TRUE(m.send(0x05 << 1));  // address 5, write
    EXPECT_TRUE(m.send(0x42));
    m.stop();
    run_cycles(int(eeprom_write_cycles));
    EXPECT_EQ(cart.eeprom_a.data[5], 0x42);
    m.start();
    EXPECT_TRUE(m.send(0x05 << 1 | 1));
    EXPECT_EQ(m.receive(false), 0x42);
    m.stop();
}

// The Datach: the barcode unit's 24C02 (A) on $800D bit 5, the game's 24C01
// (B) clocked by bit 3 of the CHR register the PPU addresses; one data line.
TEST(BandaiBoards, DatachTwoEepromsShareOneDataLine) {
    load_and_power_on(bandai(157, 0, 1, 0));
    ASSERT_EQ(cart_save_size(0), 128u);
    ASSERT_EQ(cart_save_size(1), 256u);
    // Chip B: clock through CHR register 0 (bank_select 0), data through $800D bit 6.
    const auto lines_b = [](bool clock, bool data) {
        write(0x800D, data ? 0x40 : 0x00);
        write(0x8000, clock ? 0x08 : 0x00);
    };
    const auto send_b = [&](uint8_t byte) {
        for (int bit = 7; bit >= 0; --bit) {
            lines_b(false, (byte >> bit) & 1);
            lines_b(true, (byte >> bit) & 1);
            lines_b(false, (byte >> bit) & 1);
        }
        write(0x800D, 0x80);  // release the line
        write(0x8000, 0x08);
        uint8_t value = 0;
        EXPECT_TRUE(board_cpu_read(0x6000, value));
        write(0x8000, 0x00);
        return !(value & 0x10);
    };
    lines_b(false, true);
    lines_b(true, true);
    lines_b(true, false);  // START on chip B only: A's clock stays low
    lines_b(false, false);
    EXPECT_TRUE(send_b(0x07 << 1));  // B acknowledges on the shared line
    EXPECT_TRUE(send_b(0x99));
    lines_b(false, false);
    lines_b(true, false);
    lines_b(true, true);  // STOP
    run_cycles(int(eeprom_write_cycles));
    EXPECT_EQ(cart.eeprom_b.data[7], 0x99);
    EXPECT_EQ(eeprom_interface(cart.eeprom_a).state, eeprom_idle);
    EXPECT_EQ(cart.eeprom_a.data[7], 0xFF);
}
