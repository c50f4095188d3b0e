#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "test_machine.h"

// The counters are process-wide and never reset, so these tests compare the
// counters after a scripted sequence with a copy taken before it.
namespace {

class PerfContext : public ::testing::Test {
protected:
    void SetUp() override {
        test_machine_load(test_program({}));  // power-on: main context, marks from now
        before = hr;
    }
    void TearDown() override { native_interval.word = 0; }

    // Time passing in the current context: cycles and instruction fetches.
    static void run(uint64_t cycles, uint64_t instructions) {
        clock_bus.hw.cycles += cycles;
        hr.fetch_count += instructions;
    }
    uint64_t cycles_in(int context) const { return hr.context_cycles[context] - before.context_cycles[context]; }
    uint64_t instructions_in(int context) const {
        return hr.context_instructions[context] - before.context_instructions[context];
    }

    HrCounters before;
};

}  // namespace

TEST_F(PerfContext, AnNmiInsideAnIrqHandlerChargesEachHandlerItsOwnSpan) {
    run(100, 10);
    hr_enter_context(0xFFFE);
    run(30, 3);
    hr_enter_context(0xFFFA);  // NMI taken inside the IRQ handler
    run(50, 5);
    hr_leave_context();  // the NMI's RTI returns to the IRQ handler
    EXPECT_EQ(hr.context, hr_context_irq);
    run(7, 1);
    hr_leave_context();
    EXPECT_EQ(hr.context, hr_context_main);
    run(11, 2);
    hr_leave_context();  // an RTI with nothing saved: main
    EXPECT_EQ(hr.context, hr_context_main);
    run(2, 0);
    hr_settle();

    EXPECT_EQ(cycles_in(hr_context_main), 113u);
    EXPECT_EQ(cycles_in(hr_context_irq), 37u);
    EXPECT_EQ(cycles_in(hr_context_nmi), 50u);
    EXPECT_EQ(instructions_in(hr_context_main), 12u);
    EXPECT_EQ(instructions_in(hr_context_irq), 4u);
    EXPECT_EQ(instructions_in(hr_context_nmi), 5u);
    EXPECT_EQ(hr.nmi_entries - before.nmi_entries, 1u);
    EXPECT_EQ(hr.irq_entries - before.irq_entries, 1u);
    EXPECT_EQ(hr.context_depth, 0);
}

TEST_F(PerfContext, DmaCyclesAreChargedToTheContextThatWasHalted) {
    hr_enter_context(0xFFFE);
    run(4, 0);
    hr_count_dma_cycles(true);
    hr_count_dma_cycles(false);
    hr_leave_context();
    EXPECT_EQ(hr.context_dma_cycles[hr_context_irq] - before.context_dma_cycles[hr_context_irq], 2u);
    EXPECT_EQ(hr.context_dma_cycles[hr_context_main], before.context_dma_cycles[hr_context_main]);
    EXPECT_EQ(hr.dma_cycles - before.dma_cycles, 2u);
    EXPECT_EQ(hr.oam_dma_cycles - before.oam_dma_cycles, 1u);
}

TEST_F(PerfContext, ASeventeenthNestedEntrySwitchesWithoutPushing) {
    hr_enter_context(0xFFFE);                               // saves main
    for (int i = 0; i < 15; ++i) hr_enter_context(0xFFFA);  // saves IRQ, then NMI 14 times
    EXPECT_EQ(hr.context_depth, 16);
    hr_enter_context(0xFFFE);  // the stack is full
    EXPECT_EQ(hr.context_depth, 16);
    EXPECT_EQ(hr.context, hr_context_irq);
    hr_leave_context();  // pops the sixteenth saved context
    EXPECT_EQ(hr.context, hr_context_nmi);
    for (int i = 0; i < 14; ++i) hr_leave_context();
    EXPECT_EQ(hr.context, hr_context_irq);
    hr_leave_context();
    EXPECT_EQ(hr.context, hr_context_main);
    EXPECT_EQ(hr.context_depth, 0);
    EXPECT_EQ(hr.irq_entries - before.irq_entries, 2u);
    EXPECT_EQ(hr.nmi_entries - before.nmi_entries, 15u);
}

TEST_F(PerfContext, TheResetVectorEntersTheMainContextAndSavesTheCurrentOne) {
    hr_enter_context(0xFFFE);
    hr_enter_context(0xFFFC);
    EXPECT_EQ(hr.context, hr_context_main);
    EXPECT_EQ(hr.context_depth, 2);
    hr_leave_context();
    EXPECT_EQ(hr.context, hr_context_irq);
    EXPECT_EQ(hr.irq_entries - before.irq_entries, 1u);
    EXPECT_EQ(hr.nmi_entries, before.nmi_entries);
}

TEST_F(PerfContext, PowerOnReturnsToTheMainContextWithAnEmptyStack) {
    hr_enter_context(0xFFFA);
    hr_enter_context(0xFFFE);
    test_machine_load(test_program({}));
    EXPECT_EQ(hr.context, hr_context_main);
    EXPECT_EQ(hr.context_depth, 0);
}

TEST_F(PerfContext, SettleAndRebaseKeepTheInstructionTotalContinuousAcrossAStateLoad) {
    run(40, 6);
    native_interval.word = 5u << 16;  // five instructions pending in a native interval
    hr_settle();
    const uint64_t total = hr.total_instructions;
    EXPECT_EQ(total, hr.fetch_count + hr.native_instructions + uint64_t(hr.instruction_base) + 5);
    EXPECT_EQ(instructions_in(hr_context_main), 11u);

    // A state load drops the pending interval and rewinds the cycle count.
    native_interval.word = 0;
    clock_bus.hw.cycles -= 30;
    hr_rebase();
    hr_settle();
    EXPECT_EQ(hr.total_instructions, total);
    EXPECT_EQ(cycles_in(hr_context_main), 40u);

    run(9, 2);
    hr_settle();
    EXPECT_EQ(hr.total_instructions, total + 2);
    EXPECT_EQ(instructions_in(hr_context_main), 13u);
    EXPECT_EQ(cycles_in(hr_context_main), 49u);
}

TEST_F(PerfContext, ASpanThatWouldBeNegativeIsSkippedNotWrapped) {
    run(25, 0);
    hr_settle();
    clock_bus.hw.cycles -= 20;  // the machine was replaced without a rebase
    hr_settle();
    EXPECT_EQ(cycles_in(hr_context_main), 25u);
    run(8, 0);
    hr_settle();
    EXPECT_EQ(cycles_in(hr_context_main), 33u);
}

// The CPU's interrupt entry reports NMI and IRQ entries after its fifth
// cycle, so the stack pushes belong to the interrupted code and the vector
// fetches to the handler; BRK reports nothing.
TEST(PerfContextEntries, TheInterruptSequenceSwitchesContextsAfterItsPushes) {
    test_machine_load(test_program({}, 0x9000, 0x8000, 0xA000));
    cpu_reset_sequence();
    EXPECT_EQ(hr.context, hr_context_main);
    hr_settle();  // charge the reset's vector fetches before the snapshot
    const HrCounters before = hr;

    cpu.irq_pending = 1;
    cpu_interpret_one();  // opcode fetch, then the seven-cycle entry
    EXPECT_EQ(cpu.pc, 0xA000);
    EXPECT_EQ(hr.context, hr_context_irq);
    EXPECT_EQ(hr.irq_entries - before.irq_entries, 1u);
    EXPECT_EQ(hr.context_cycles[hr_context_main] - before.context_cycles[hr_context_main], 5u);
    EXPECT_EQ(hr.context_instructions[hr_context_main] - before.context_instructions[hr_context_main], 1u);

    cpu.nmi_pending = 1;
    cpu_interpret_one();
    EXPECT_EQ(cpu.pc, 0x9000);
    EXPECT_EQ(hr.context, hr_context_nmi);
    EXPECT_EQ(hr.context_cycles[hr_context_irq] - before.context_cycles[hr_context_irq], 2u + 5u);

    cpu_begin_cycle(cpu.pc, BusKind::fetch_interp);  // BRK's opcode fetch
    cpu_read(cpu.pc);
    cpu_end_cycle(false);
    cpu_interrupt_sequence(true);
    EXPECT_EQ(hr.context, hr_context_nmi);
    EXPECT_EQ(hr.nmi_entries - before.nmi_entries, 1u);
    EXPECT_EQ(hr.irq_entries - before.irq_entries, 1u);

    hr_settle();
    EXPECT_EQ(hr.context_cycles[hr_context_nmi] - before.context_cycles[hr_context_nmi], 2u + 7u);
}
