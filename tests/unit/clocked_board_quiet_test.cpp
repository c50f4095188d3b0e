// Boards clocked by the CPU owe their steps through the lag's quiet stretch
// and run them at once before anything can see them (cartridge/board.cpp).
// For every such board but the MMC5 (tests/unit/mmc5_quiet_stretch_test.cpp),
// driven by pseudo-random writes to its registers: the steps the board calls
// quiet leave its IRQ line as it is, and running them at once leaves the
// board as stepping them one by one leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "board_case_table.h"
#include "records/board_table.h"
#include "runtime/cyc_state.h"

namespace {

// Register addresses the boards decode: a 4 KB page, A11, and the low lines
// the VRC4 wirings, the Bandai and Jaleco registers and the IRQ ports use.
uint16_t register_address(std::mt19937& rng) {
    static constexpr uint8_t low_bytes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0A,
                                            0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x40, 0x80, 0xC0, 0x10, 0x20};
    const uint32_t r = rng();
    const uint16_t page = uint16_t((r & 3) == 0 ? 0x5000 + (r & 0x1000) * 2 : 0x8000 | (r & 0x7000));
    return uint16_t(page | ((r >> 12) & 0x0800) | low_bytes[(r >> 16) % std::size(low_bytes)]);
}

// Values near $00 or $FF now and then, so that counters counting down or
// up start close to their IRQ.
uint8_t register_value(std::mt19937& rng) {
    const uint32_t r = rng();
    switch ((r >> 8) & 3) {
    case 0: return uint8_t(r & 0x0F);
    case 1: return uint8_t(r | 0xF0);
    default: return uint8_t(r);
    }
}

// 256 KB of PRG, 128 KB of CHR ROM and 8 KB of PRG-RAM, but where the
// board's header rules ask for other memories: the Bandai boards' EEPROMs
// (a 24C02, a 24C01, the Datach's pair) and CHR-RAM, the NTDEC 2722's 64 KB
// and 8 KB.
TestImage board_image(uint16_t number) {
    if (number == board_ntdec_2722) return board(number, 64, 8);
    TestImage t = board(number, 256, 128);
    t.prg_ram_shift = 7;
    if (board_traits(number).family != BoardFamily::bandai) return t;
    t.prg_ram_shift = 0;
    t.prg_nvram_shift = number == board_bandai_fcg ? 2 : number == board_ba_jump2 ? 7 : 1;
    if (number == board_datach || number == board_ba_jump2) {
        t.chr_bytes = 0;
        t.chr_ram_shift = 7;
    }
    return t;
}

// An A12 rise the MMC3's filter counts: low for more than two cycles, then
// high, for the boards that count them (the TC0690 and RAMBO-1 start their
// IRQ delays there).
void a12_rise() {
    board_ppu_addr_watch(0x0000);
    for (int i = 0; i < 3; ++i) {
        clock_bus.hw.cycles += 1;
        board_cpu_cycle();
    }
    board_ppu_addr_watch(0x1000);
}

struct BoardSnapshot {
    BoardRegs regs;
    uint64_t hash;
    bool irq;
};

BoardSnapshot snapshot() { return {cart.regs, board_state_hash(0), board_irq_line()}; }

TEST(ClockedBoardQuiet, QuietStepsKeepTheIrqAndRunAtOnceAsOneByOne) {
    for (const BoardInfo& row : board_table) {
        if (row.clocked == BoardClocking::never || row.number == board_mmc5) continue;
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> image = build_image(board_image(row.number));
        char message[256] = "";
        ASSERT_TRUE(cart_load_image(image.data(), image.size(), message, sizeof message)) << message;
        machine_power_on(0);
        ASSERT_TRUE(cart.clocked);

        std::mt19937 rng(row.number);
        uint32_t horizons_reached = 0;
        for (int round = 0; round < 1500; ++round) {
            const uint16_t address = register_address(rng);
            const uint8_t value = register_value(rng);
            clock_bus.hw.cycles += 2;
            bus_write(address, value);
            if (board_traits(row.number).counts_a12_rises)
                for (uint32_t rises = rng() % 8; rises; --rises) a12_rise();
            // A step or three at their cycles, past any cycle the write skips.
            for (uint32_t i = rng() % 4; i; --i) {
                clock_bus.hw.cycles += 1;
                board_cpu_cycle();
            }
            const uint32_t quiet = board_quiet_cycles();
            const uint32_t steps = std::min(quiet, uint32_t(1 + rng() % 3000));
            horizons_reached += steps == quiet;

            uint8_t* saved = nullptr;
            size_t saved_size = 0;
            ASSERT_TRUE(state_save_memory(&saved, &saved_size, message, sizeof message)) << message;
            const bool irq_before = board_irq_line();
            for (uint32_t i = 0; i < steps; ++i) {
                clock_bus.hw.cycles += 1;
                board_cpu_cycle();
                ASSERT_EQ(board_irq_line(), irq_before) << "step " << i << " of " << quiet << " quiet ones, round "
                                                        << round << ", $" << std::hex << address;
            }
            const BoardSnapshot stepped = snapshot();

            ASSERT_TRUE(state_load_memory(saved, saved_size, message, sizeof message)) << message;
            std::free(saved);
            // The clock runs them once their cycles have passed.
            clock_bus.hw.cycles += steps;
            board_run_quiet_cycles({steps});
            const BoardSnapshot at_once = snapshot();
            ASSERT_EQ(std::memcmp(&at_once.regs, &stepped.regs, sizeof(BoardRegs)), 0)
                << steps << " steps, round " << round;
            ASSERT_EQ(at_once.hash, stepped.hash) << steps << " steps, round " << round;
            ASSERT_EQ(at_once.irq, stepped.irq);
        }
        // The writes raise and start counters often enough that some runs
        // end where the board's IRQ may change.
        EXPECT_GT(horizons_reached, 0u);
    }
}

}  // namespace
