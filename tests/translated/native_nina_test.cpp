// A NINA-001 cartridge (tests/asm/native_nina.s) switches its 32 KB PRG bank
// with a store to $7FFD in the middle of a translated piece: the piece must
// end after the store so that the next instruction comes from the new bank,
// whose code the translator took from a miss log.
#include <gtest/gtest.h>

#include "core/native_dispatch.h"
#include "translated_harness.h"

namespace {

TEST(NativeNina001, AStoreToTheBankRegisterBelow8000EndsThePiece) {
    Scenario scenario;
    scenario.frames = 3;
    const RunResult interpreted = run_scenario(scenario, false);
    const RunResult translated = run_scenario(scenario, true);
    EXPECT_EQ(translated.cycle_text, interpreted.cycle_text);
    EXPECT_EQ(translated.trace_hash, interpreted.trace_hash);
    EXPECT_EQ(translated.cpu.x, interpreted.cpu.x);
    EXPECT_EQ(translated.cpu.y, interpreted.cpu.y);
    // Every pass of the loop ran bank 1's INY once and bank 0's INX once,
    // nearly all of it translated (bank 1's code from the miss log).
    EXPECT_LE(uint8_t(translated.cpu.y - translated.cpu.x), 1);
    EXPECT_GT(translated.native_cycles, translated.cycles.size() * 99 / 100);
}

}  // namespace
