// Where the interpreter recognises interrupts: the poll in each
// instruction's last cycle, NMI taking over a BRK, the one-instruction
// latency of CLI, SEI and PLP, RTI's immediate effect, and branches.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "records/cart.h"
#include "test_machine.h"

namespace {

constexpr uint16_t nmi_vector = 0x9000;
constexpr uint16_t irq_vector = 0xA000;
constexpr int before_start = -1;  // an input change made before the instruction
constexpr int never = -2;

// The board's IRQ output reaches hw.irq_line at tick 7 of the next cycle.
void raise_irq() { cart.regs.irq_out = 1; }
void lower_irq() { cart.regs.irq_out = 0; }
void nmi_rises() { cpu_sample_nmi_line(1); }

void schedule(CycleRecorder& recorder, int after_cycle, CycleRecorder::Action action) {
    if (after_cycle == before_start) action();
    else if (after_cycle >= 0) recorder.at_cycle_end(size_t(after_cycle), action);
}

// Interprets up to max_steps; returns how many instructions completed before
// the IRQ entry began, or never.
int instructions_before_irq(int max_steps) {
    for (int step = 0; step < max_steps; ++step) {
        cpu_interpret_one();
        if (cpu.pc == irq_vector) return step;
    }
    return never;
}

// Code placed at start in the 32 KB program, NOPs in front of it.
std::vector<uint8_t> code_at(uint16_t start, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> code(start - 0x8000u + bytes.size(), 0xEA);
    for (size_t i = 0; i < bytes.size(); ++i) code[start - 0x8000u + i] = bytes[i];
    return code;
}

struct BrkNmiCase {
    const char* name;
    int edge_after;  // recorded cycle whose end sees the NMI edge
    const char* cycles;
    uint16_t pc;
    uint8_t edge_left;
};
void PrintTo(const BrkNmiCase& c, std::ostream* os) { *os << c.name; }

const BrkNmiCase brk_nmi_cases[] = {
    {"an edge in the opcode fetch", 0, "R 8000, R 8001, W 01FD=80, W 01FC=02, W 01FB=34, R FFFA, R FFFB*", nmi_vector,
     0},
    {"an edge before the P push", 3, "R 8000, R 8001, W 01FD=80, W 01FC=02, W 01FB=34, R FFFA, R FFFB*", nmi_vector,
     0},
    {"an edge after the P push", 4, "R 8000, R 8001, W 01FD=80, W 01FC=02, W 01FB=34, R FFFE, R FFFF*", irq_vector,
     1},
};

class CpuBrkNmi : public testing::TestWithParam<BrkNmiCase> {};

// The B bit still says BRK, but the vector is the NMI's and the edge is used up.
TEST_P(CpuBrkNmi, AnNmiPolledInCycleFiveTakesOverTheBrk) {
    const BrkNmiCase& c = GetParam();
    test_machine_boot({0x00}, nmi_vector, 0x8000, irq_vector);
    CycleRecorder recorder;
    recorder.at_cycle_end(size_t(c.edge_after), nmi_rises);
    cpu_interpret_one();
    EXPECT_EQ(recorder.text(), c.cycles);
    EXPECT_EQ(cpu.pc, c.pc);
    EXPECT_EQ(cpu.nmi_edge, c.edge_left);
    EXPECT_EQ(cpu.nmi_pending, 0);
    if (c.edge_left) {
        // The late edge waits for one instruction of the BRK handler.
        cpu_interpret_one();
        EXPECT_EQ(cpu.pc, irq_vector + 1);
        cpu_interpret_one();
        EXPECT_EQ(cpu.pc, nmi_vector);
        EXPECT_EQ(clock_bus.hw.ram[0x1F8] & 0x30, 0x20) << "an NMI pushes B clear";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuBrkNmi, testing::ValuesIn(brk_nmi_cases));

struct IrqLineCase {
    const char* name;
    int raise_after;
    int lower_after;
    bool taken;  // after the LDA abs, before the next instruction
};
void PrintTo(const IrqLineCase& c, std::ostream* os) { *os << c.name; }

// LDA $0300: four cycles, the poll in the fourth.
const IrqLineCase irq_line_cases[] = {
    {"a line held through the instruction", before_start, never, true},
    {"a line that rises before the last cycle", 2, never, true},
    {"a line that rises after the last cycle's poll", 3, never, false},
    {"a line that drops before the last cycle", before_start, 2, false},
};

class CpuIrqLine : public testing::TestWithParam<IrqLineCase> {};

TEST_P(CpuIrqLine, IsPolledInTheLastCycle) {
    const IrqLineCase& c = GetParam();
    test_machine_boot({0xAD, 0x00, 0x03, 0xEA}, nmi_vector, 0x8000, irq_vector);
    cpu.i = 0;
    CycleRecorder recorder;
    schedule(recorder, c.raise_after, raise_irq);
    schedule(recorder, c.lower_after, lower_irq);
    cpu_interpret_one();
    EXPECT_EQ(cpu.irq_pending, c.taken);
    cpu_interpret_one();
    if (c.taken) {
        EXPECT_EQ(cpu.pc, irq_vector);
        EXPECT_EQ(clock_bus.hw.ram[0x1FB] & 0x30, 0x20) << "an IRQ pushes bit 5 set, B clear";
        EXPECT_EQ(cpu.i, 1);
    } else {
        EXPECT_EQ(cpu.pc, 0x8004) << "the next instruction ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuIrqLine, testing::ValuesIn(irq_line_cases));

struct Poke {
    uint16_t address;
    uint8_t value;
};

struct LatencyCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t i_before;
    std::vector<Poke> stack;
    int irq_after;  // instructions completed before the IRQ entry
};
void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.name; }

// The IRQ line is active throughout. RTI returns to $8001.
const LatencyCase latency_cases[] = {
    {"CLI lets the IRQ in after the next instruction", {0x58, 0xEA, 0xEA}, 1, {}, 2},
    {"SEI still takes an IRQ its own poll saw", {0x78, 0xEA, 0xEA}, 0, {}, 1},
    {"PLP clearing i acts after the next instruction", {0x28, 0xEA, 0xEA}, 1, {{0x1FE, 0x00}}, 2},
    {"PLP setting i still takes an IRQ its own poll saw", {0x28, 0xEA, 0xEA}, 0, {{0x1FE, 0x04}}, 1},
    {"RTI clearing i is seen by its own poll",
     {0x40, 0xEA, 0xEA}, 1, {{0x1FE, 0x00}, {0x1FF, 0x01}, {0x100, 0x80}}, 1},
    {"RTI setting i blocks at once", {0x40, 0xEA, 0xEA}, 0, {{0x1FE, 0x04}, {0x1FF, 0x01}, {0x100, 0x80}}, never},
};

class CpuInterruptLatency : public testing::TestWithParam<LatencyCase> {};

TEST_P(CpuInterruptLatency, FollowsTheChangeOfI) {
    const LatencyCase& c = GetParam();
    test_machine_boot(c.code, nmi_vector, 0x8000, irq_vector);
    cpu.i = c.i_before;
    for (const Poke& p : c.stack) clock_bus.hw.ram[p.address] = p.value;
    raise_irq();
    EXPECT_EQ(instructions_before_irq(4), c.irq_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuInterruptLatency, testing::ValuesIn(latency_cases));

struct BranchIrqCase {
    const char* name;
    std::vector<uint8_t> branch;  // at $80F0, NOPs around it
    int raise_after;
    int lower_after;
    int irq_after;
};
void PrintTo(const BranchIrqCase& c, std::ostream* os) { *os << c.name; }

// z is clear: BNE is taken, BEQ is not. BNE +$02 stays in page $80;
// BNE +$10 goes to $8102.
const BranchIrqCase branch_cases[] = {
    {"not taken: the operand read polls as the last cycle", {0xF0, 0x02}, 0, never, 1},
    {"taken: the operand read polls", {0xD0, 0x02}, 0, never, 1},
    {"taken: a line first seen in cycle 3 waits one instruction", {0xD0, 0x02}, 1, never, 2},
    {"page cross: the decision of cycle 2 stands when the line drops", {0xD0, 0x10}, before_start, 1, 1},
    {"page cross: cycle 4 can still raise the IRQ", {0xD0, 0x10}, 2, never, 1},
    {"page cross: a line that rises after cycle 4 waits", {0xD0, 0x10}, 3, never, 2},
};

class CpuBranchIrq : public testing::TestWithParam<BranchIrqCase> {};

TEST_P(CpuBranchIrq, PollsWhereTheHardwareDoes) {
    const BranchIrqCase& c = GetParam();
    test_machine_boot(code_at(0x80F0, c.branch), nmi_vector, 0x80F0, irq_vector);
    cpu.i = 0;
    CycleRecorder recorder;
    schedule(recorder, c.raise_after, raise_irq);
    schedule(recorder, c.lower_after, lower_irq);
    EXPECT_EQ(instructions_before_irq(4), c.irq_after) << recorder.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuBranchIrq, testing::ValuesIn(branch_cases));

}  // namespace
