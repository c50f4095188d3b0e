/*
 * Checks the board table's entries and the behaviour that boards share: clocking, power-on
 * clearing, work RAM, open bus, the code watch and the default console. Tests load a small image
 * into the global cart, and those that go through the bus power the machine on first. Several then
 * alter cart or bus state directly to reach a condition without a board register.
 */
#include <gtest/gtest.h>

#include <set>

#include "cart_test_image.h"
#include "core/bus.h"
#include "core/clock.h"

TEST(BoardTable, EightyBoardsOnceEach) {
    std::set<uint32_t> numbers;
    for (const BoardInfo& row : board_table) {
        // insert reports false for a number already present, so a duplicate row fails here by
        // number.
        EXPECT_TRUE(numbers.insert(row.number).second) << row.number;
        EXPECT_STRNE(row.name, "");
    }
    EXPECT_EQ(numbers.size(), 80u);
    EXPECT_STREQ(board_name(2), "UxROM");
    EXPECT_STREQ(board_name(71), "Camerica");
    EXPECT_STREQ(board_name(6), "unsupported");
    EXPECT_FALSE(board_is_supported(6));

    // Both sets are complete lists: a row is compared whether or not it is in them, so a flag set
    // on an unlisted board fails too. A new board with either flag must be added here.
    const std::set<uint32_t> watching = {64, 158, 48, 157, 153, 96, 1, 155, 4, 118, 119};
    const std::set<uint32_t> default_ram = {20, 5, 69, 68, 153, 85, 24, 26, 21, 23, 25, 73, 10, 1, 155, 4, 118};
    for (const BoardInfo& row : board_table) {
        EXPECT_EQ(row.watches_ppu_bus, watching.count(row.number)) << row.number;
        EXPECT_EQ(row.default_prg_ram_8k, default_ram.count(row.number)) << row.number;
    }
}

// VRC2 variants (submapper 3 of boards 23 and 25) and board 22 have no
// counter, so they are not clocked.
TEST(BoardTable, ClockedBoards) {
    const struct {
        uint16_t mapper;
        uint8_t submapper;
        bool clocked;
    } cases[] = {{23, 3, false}, {23, 0, true}, {25, 3, false}, {25, 2, true}, {22, 0, false},
                 {40, 0, true},  {2, 0, false}, {1, 0, false},  {159, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapper << "." << int(c.submapper));
        TestImage t{.mapper = c.mapper, .submapper = c.submapper, .nes2 = true, .prg_bytes = 65536};
        if (c.mapper == 159) {
            // The size is 64 << 1 bytes. It is set before load because the image is built from
            // these fields.
            t.prg_nvram_shift = 1;  // 128 bytes of EEPROM
            t.battery = true;
        }
        ASSERT_TRUE(load(t));
        EXPECT_EQ(cart.clocked, c.clocked);
    }
}

TEST(BoardTable, PowerOnKeepsBatteryBackedBytesOnly) {
    ASSERT_TRUE(load(TestImage{.mapper = 1, .prg_bytes = 131072, .chr_bytes = 0, .battery = true}));
    cart.prg_ram[100] = 0x5A;
    machine_power_on(0);
    EXPECT_EQ(cart.prg_ram[100], 0x5A);

    ASSERT_TRUE(load(TestImage{.mapper = 1, .prg_bytes = 131072, .chr_bytes = 0}));
    // The marker is stored again after the second load, so the zero expected below must come from
    // power-on, not from loading.
    cart.prg_ram[100] = 0x5A;
    cart.exram[5] = 1;
    machine_power_on(0);
    EXPECT_EQ(cart.prg_ram[100], 0);
    EXPECT_EQ(cart.exram[5], 0);
}

TEST(BoardTable, GenericPrgRam) {
    // Header byte 8 counts PRG-RAM in 8 KB units, so 1 fills $6000-$7FFF and $6123 is offset
    // 0x123.
    ASSERT_TRUE(load(TestImage{.byte8 = 1}));
    machine_power_on(0);
    clock_bus.hw.data_bus = 0x3C;
    bus_write(0x6123, 0x81);
    EXPECT_EQ(bus_read(0x6123), 0x81);
    EXPECT_EQ(cart.prg_ram[0x123], 0x81);

    cart.regs.wram_readable = 0;  // enabled but unreadable: undriven
    // Seeded again because the last read left 0x81 on the bus, which would look just like a
    // successful RAM read.
    clock_bus.hw.data_bus = 0x3C;
    EXPECT_EQ(bus_read(0x6123), 0x3C);
    EXPECT_EQ(clock_bus.hw.data_driven, 0);
    cart.regs.wram_writable = 0;
    bus_write(0x6123, 0x99);
    EXPECT_EQ(cart.prg_ram[0x123], 0x81);

    uint8_t value = 0;
    EXPECT_FALSE(board_cpu_read(0x5000, value));  // $4020-$5FFF is not driven
}

TEST(BoardTable, OpenBusSlotLeavesTheDataBus) {
    ASSERT_TRUE(load(TestImage{}));
    machine_power_on(0);
    // Slots are 4 KB from $8000, so slot 1 covers $9000-$9FFF and $8000 remains ROM.
    cart.prg_map[1] = prg_map_open_bus;
    clock_bus.hw.data_bus = 0xA7;
    EXPECT_EQ(bus_read(0x9123), 0xA7);
    EXPECT_EQ(clock_bus.hw.data_driven, 0);
    EXPECT_FALSE(board_addr_is_prg_rom(0x9123));
    EXPECT_TRUE(board_addr_is_prg_rom(0x8000));
    EXPECT_FALSE(board_addr_is_prg_rom(0x7FFF));
}

TEST(BoardTable, WorkRamStoresReachTheCodeWatch) {
    // Static, because a lambda without captures can reach no other kind of local variable.
    static uint32_t watched_index;
    static uint8_t watched_value;
    ASSERT_TRUE(load(TestImage{.byte8 = 1}));
    machine_power_on(0);
    bus_code_watch = [](uint32_t index, uint8_t value) {
        watched_index = index;
        watched_value = value;
    };
    // Watch indexes place the 2 KB of CPU RAM first and work RAM after it, so $6010 is 2048 +
    // 0x10.
    bus_watch_map[2048 + 0x10] = 1;
    bus_write(0x6010, 0x22);
    EXPECT_EQ(watched_index, 2048u + 0x10);
    EXPECT_EQ(watched_value, 0x22);
    // Cleared so that an unwanted second call would show up as a nonzero index.
    watched_index = 0;
    bus_write(0x6010, 0x22);  // the same value: no call
    EXPECT_EQ(watched_index, 0u);
    // The map and the hook are global; left set, they would carry into later tests.
    bus_watch_map[2048 + 0x10] = 0;
    bus_code_watch = code_watch_noop;
}

TEST(BoardTable, DefaultConsoleKind) {
    for (uint16_t mapper : {19, 24, 26, 85}) {
        TestImage t{.mapper = mapper, .nes2 = true, .prg_bytes = 65536};
        ASSERT_TRUE(load(t)) << mapper;
        EXPECT_TRUE(board_default_famicom()) << mapper;
    }
    // MMC5 stays a "nes" board, and its sound is mixed all the same: the
    // PCM's power-on level.
    ASSERT_TRUE(load(TestImage{.mapper = 5, .nes2 = true}));
    EXPECT_FALSE(board_default_famicom());
    // With no sound register written, the PCM level is 0xFF, about -1.127 in the mix; the sign is
    // part of the expectation.
    EXPECT_DOUBLE_EQ(board_mix_expansion_audio(), -(0xFF * 0.004420049150665695));
}
