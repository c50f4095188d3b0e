// An MMC5 cartridge (tests/asm/native_mmc5.s) switches the bank it runs from
// with a store to $5114 in the middle of a translated piece, and calls into
// banks it switches in through $5115-$5117: each piece must end after such a
// store, so that the next instruction comes from the bank now mapped.
#include <gtest/gtest.h>

#include "core/native_dispatch.h"
#include "translated_harness.h"

namespace {

TEST(NativeMmc5, StoresToTheBankRegistersBelow8000EndThePiece) {
    Scenario scenario;
    scenario.frames = 3;
    const RunResult interpreted = run_scenario(scenario, false);
    const RunResult translated = run_scenario(scenario, true);
    EXPECT_EQ(translated.cycle_text, interpreted.cycle_text);
    EXPECT_EQ(translated.trace_hash, interpreted.trace_hash);
    EXPECT_EQ(translated.ram, interpreted.ram);
    EXPECT_EQ(translated.cpu.x, interpreted.cpu.x);
    EXPECT_EQ(translated.cpu.y, interpreted.cpu.y);
    // Every pass of the loop ran bank 1's INY once and bank 0's INX once;
    // the routines of banks 2-6 answered with their own mix of this pass's
    // counter or (where the run stopped before them) the last pass's.
    EXPECT_LE(uint8_t(translated.cpu.y - translated.cpu.x), 1);
    const uint8_t counter = translated.ram[0x10];
    for (uint8_t bank = 2; bank <= 6; ++bank) {
        const uint8_t seen = uint8_t(translated.ram[0x11 + bank - 2] ^ bank * 0x11);
        EXPECT_TRUE(seen == counter || seen == uint8_t(counter - 1)) << "bank " << int(bank);
    }
    EXPECT_GT(translated.native_cycles, translated.cycles.size() * 99 / 100);
}

}  // namespace
