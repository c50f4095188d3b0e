#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/cpu.h"
#include "test_machine.h"

// After power-on the reset start is an access-free cycle, a dummy read of
// pc, three stack reads that write nothing, and the vector: seven cycles.
TEST(CpuReset, PowerOnResetSequenceReadsTheStackAndTheVector) {
    test_machine_load(test_program({}, 0x9000, 0x8123, 0xA000));
    CycleRecorder recorder;
    cpu_reset_sequence();
    EXPECT_EQ(recorder.text(), "- 0000, R 0000, R 0100, R 01FF, R 01FE, R FFFC, R FFFD*");
    EXPECT_EQ(cpu.pc, 0x8123);
    EXPECT_EQ(cpu.s, 0xFD);
    EXPECT_EQ(cpu.i, 1);
    EXPECT_EQ(cpu.reset_pending, 0);
    EXPECT_EQ(cpu.reset_sequence_due, 0);
    EXPECT_EQ(clock_bus.hw.cycles, 7u);
}
