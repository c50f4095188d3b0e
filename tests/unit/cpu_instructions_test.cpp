// What instructions compute: the undocumented opcodes nestest leaves out
// (the store-high family with and without a DMA, the immediate oddities),
// arithmetic without decimal mode, the mods' RAM-read and return hooks, and
// the status byte the trace shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "records/trace.h"
#include "test_machine.h"

namespace {

struct Poke {
    uint16_t address;
    uint8_t value;
};

// The mask keeps the low 11 bits, so an address and its mirrors land in the same byte of the 2 KB
// RAM array: $0310 and $1310 both reach index $310.
void poke_ram(const std::vector<Poke>& pokes) {
    for (const Poke& p : pokes) clock_bus.hw.ram[p.address & 0x7FF] = p.value;
}

// A DMA that halted the CPU in front of this cycle's access.
void dma_before_this_cycle() { bus_dma_halt_count = 1; }

// One store whose value and target both depend on h1. The final W entry of cycles shows the two
// together: in the first SHX row x = $35 and h1 = $13, so $35 AND $13 = $11 is the value and also
// replaces the high byte of $1324, giving W 1124=11. With a DMA before the dummy read the address
// is still $1124, but the value is the whole $35.
struct StoreHighCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, x, y;
    std::vector<Poke> ram;
    int dma_at;  // recorded cycle (the dummy read) preceded by a DMA; -1 none
    const char* cycles;
};
void PrintTo(const StoreHighCase& c, std::ostream* os) { *os << c.name; }

// h1 is the base's high byte + 1 ($13 for base $12xx).
const StoreHighCase store_high_cases[] = {
    {"SHX abs,Y page cross ANDs the value and the address high byte with x",
     {0x9E, 0x34, 0x12}, 0, 0x35, 0xF0, {}, -1, "R 8000, R 8001, R 8002, R 1224, W 1124=11*"},
    {"SHX abs,Y same page", {0x9E, 0x00, 0x12}, 0, 0x35, 0x10, {}, -1, "R 8000, R 8001, R 8002, R 1210, W 1210=11*"},
    {"SHX after a DMA stores x whole",
     {0x9E, 0x34, 0x12}, 0, 0x35, 0xF0, {}, 3, "R 8000, R 8001, R 8002, R 1224, W 1124=35*"},
    {"SHY abs,X page cross ANDs with y",
     {0x9C, 0x34, 0x12}, 0, 0xF0, 0x35, {}, -1, "R 8000, R 8001, R 8002, R 1224, W 1124=11*"},
    {"SHA abs,Y page cross ANDs the address high byte with x",
     {0x9F, 0x34, 0x12}, 0xFF, 0x0A, 0xF0, {}, -1, "R 8000, R 8001, R 8002, R 1224, W 0224=13*"},
    {"SHA (zp),Y stores a AND (x OR $F5) AND h1",
     {0x93, 0x10}, 0xFF, 0x00, 0x10, {{0x10, 0x00}, {0x11, 0x12}}, -1,
     "R 8000, R 8001, R 0010, R 0011, R 1210, W 1210=11*"},
    {"SHA (zp),Y after a DMA drops h1",
     {0x93, 0x10}, 0xFF, 0x00, 0x10, {{0x10, 0x00}, {0x11, 0x12}}, 4,
     "R 8000, R 8001, R 0010, R 0011, R 1210, W 1210=F5*"},
    {"TAS abs,Y stores like SHA", {0x9B, 0x00, 0x12}, 0xF3, 0x3F, 0x10, {}, -1,
     "R 8000, R 8001, R 8002, R 1210, W 1210=13*"},
};

class CpuStoreHigh : public testing::TestWithParam<StoreHighCase> {};

TEST_P(CpuStoreHigh, WritesTheValueAndAddressOfTheTable) {
    const StoreHighCase& c = GetParam();
    test_machine_boot(c.code);
    cpu.a = c.a;
    cpu.x = c.x;
    cpu.y = c.y;
    poke_ram(c.ram);
    CycleRecorder recorder;
    // Recorded cycles count from 0, so 3 is R 1224 in the abs,Y row and 4 is R 1210 in the (zp),Y
    // row. The action has to be in place before the instruction runs, and the test for -1 keeps it
    // out of the size_t cast, where it would become a huge index.
    if (c.dma_at >= 0) recorder.at_cycle_end(size_t(c.dma_at), dma_before_this_cycle);
    cpu_interpret_one();
    EXPECT_EQ(recorder.text(), c.cycles);
    // The value is formed from a and x on its way to the bus, so both registers must come out as
    // they went in.
    EXPECT_EQ(cpu.a, c.a);
    EXPECT_EQ(cpu.x, c.x);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuStoreHigh, testing::ValuesIn(store_high_cases));

// The bus text of the TAS row cannot show this second result: s takes $F3 AND $3F = $33, while the
// byte stored for the same inputs is $13.
TEST(CpuTas, SetsTheStackPointerToAAndX) {
    test_machine_boot({0x9B, 0x00, 0x12});
    cpu.a = 0xF3;
    cpu.x = 0x3F;
    cpu.y = 0x10;
    cpu_interpret_one();
    EXPECT_EQ(cpu.s, 0x33);
}

// One instruction run from given a, x and c. p_after packs n as $80, v as $40, i as $04, z as $02
// and c as $01, so $85 means n, i and c. Each row includes $04 because the reset start sets i and
// none of these opcodes changes it.
struct AluCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, x, c;
    std::vector<Poke> ram;
    uint8_t a_after, x_after, p_after;  // p as the trace shows it (bits 4, 5 clear); i is set
};
void PrintTo(const AluCase& c, std::ostream* os) { *os << c.name; }

// Three rows traced. ARR with a = $C0 and c = 1 rotates to $E0; bit 6 gives c = 1, and bits 6 and
// 5 are equal, so v = 0. RRA turns $03 into $01 with carry out 1, then adds $10 + $01 + 1 = $12.
// LAS uses the s = $FD left by the reset start: $F3 AND $FD = $F1.
const AluCase alu_cases[] = {
    {"ANC: c copies bit 7", {0x0B, 0x80}, 0xFF, 0, 0, {}, 0x80, 0, 0x85},
    {"ANC $2B: zero clears c", {0x2B, 0x0F}, 0xF0, 0, 1, {}, 0x00, 0, 0x06},
    {"ALR: AND then LSR", {0x4B, 0xFF}, 0x03, 0, 0, {}, 0x01, 0, 0x05},
    {"ARR: c from bit 6, v from bit 6 XOR bit 5", {0x6B, 0xFF}, 0xC0, 0, 1, {}, 0xE0, 0, 0x85},
    {"ARR: v set when bits 6 and 5 differ", {0x6B, 0xFF}, 0x40, 0, 0, {}, 0x20, 0, 0x44},
    {"ANE: x AND operand, the old a does not enter", {0x8B, 0x0F}, 0x00, 0x3C, 0, {}, 0x0C, 0x3C, 0x04},
    {"LXA: a and x take the operand", {0xAB, 0x5A}, 0x00, 0x00, 0, {}, 0x5A, 0x5A, 0x04},
    {"SBX: x = (a AND x) - operand, no borrow", {0xCB, 0x10}, 0xF0, 0x3F, 0, {}, 0xF0, 0x20, 0x05},
    {"SBX: borrow clears c", {0xCB, 0x40}, 0xF0, 0x3F, 1, {}, 0xF0, 0xF0, 0x84},
    {"LAS: a, x and s take operand AND s", {0xBB, 0x00, 0x03}, 0, 0, 0, {{0x300, 0xF3}}, 0xF1, 0xF1, 0x84},
    {"$EB is SBC immediate", {0xEB, 0x01}, 0x10, 0, 1, {}, 0x0F, 0, 0x05},
    {"LAX zp", {0xA7, 0x10}, 0, 0, 0, {{0x10, 0x80}}, 0x80, 0x80, 0x84},
    {"RRA: ROR then ADC with its carry", {0x67, 0x10}, 0x10, 0, 0, {{0x10, 0x03}}, 0x12, 0, 0x04},
    {"ISC: INC then SBC", {0xE7, 0x10}, 0x05, 0, 1, {{0x10, 0xFF}}, 0x05, 0, 0x05},
    {"DCP: DEC then CMP", {0xC7, 0x10}, 0x05, 0, 0, {{0x10, 0x06}}, 0x05, 0, 0x07},
};

class CpuUndocumentedAlu : public testing::TestWithParam<AluCase> {};

TEST_P(CpuUndocumentedAlu, SetsRegistersAndFlags) {
    const AluCase& c = GetParam();
    test_machine_boot(c.code);
    cpu.a = c.a;
    cpu.x = c.x;
    // ARR, RRA, ISC and SBC take this carry as an input. In the ANC, ALR, SBX and DCP rows it
    // starts as the opposite of the expected carry, so an instruction that failed to write c would
    // be noticed.
    cpu.c = c.c;
    poke_ram(c.ram);
    cpu_interpret_one();
    EXPECT_EQ(cpu.a, c.a_after);
    EXPECT_EQ(cpu.x, c.x_after);
    EXPECT_EQ(cpu_p_for_trace(), c.p_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuUndocumentedAlu, testing::ValuesIn(alu_cases));

void run_instructions(int count) {
    for (int i = 0; i < count; ++i) cpu_interpret_one();
}

// The console's 2A03 has the decimal flag but no decimal adder.
TEST(CpuArithmetic, DecimalFlagIsKeptButAdcAndSbcStayBinary) {
    test_machine_boot({0xF8, 0x18, 0xA9, 0x09, 0x69, 0x01, 0x08});  // SED CLC LDA #$09 ADC #$01 PHP
    run_instructions(5);
    EXPECT_EQ(cpu.a, 0x0A);
    // PHP is the first push after the reset start, so it lands at $01FD. $3C is d ($08), i ($04)
    // and bits 4 and 5 ($30); a decimal ADC would have left $10 in a instead of $0A.
    EXPECT_EQ(clock_bus.hw.ram[0x1FD], 0x3C) << "PHP pushes d set, with bits 4 and 5";

    test_machine_boot({0xF8, 0x38, 0xA9, 0x10, 0xE9, 0x01});  // SED SEC LDA #$10 SBC #$01
    run_instructions(4);
    // A decimal subtraction would give $09 here. The carry stays 1 because nothing was borrowed.
    EXPECT_EQ(cpu.a, 0x0F);
    EXPECT_EQ(cpu.c, 1);
}

// Both halves are one program, so the second run continues at the pc where the first stopped. $7F
// + $01 leaves the signed range upwards and $80 - $01 leaves it downwards; c tells them apart, 0
// for no carry out of the addition and 1 for no borrow in the subtraction.
TEST(CpuArithmetic, AdcAndSbcSetOverflowOnSignedOverflow) {
    test_machine_boot({0x18, 0xA9, 0x7F, 0x69, 0x01, 0x38, 0xA9, 0x80, 0xE9, 0x01});
    run_instructions(3);  // CLC LDA #$7F ADC #$01
    EXPECT_EQ(cpu.a, 0x80);
    EXPECT_EQ(cpu.v, 1);
    EXPECT_EQ(cpu.n, 1);
    EXPECT_EQ(cpu.c, 0);
    run_instructions(3);  // SEC LDA #$80 SBC #$01
    EXPECT_EQ(cpu.a, 0x7F);
    EXPECT_EQ(cpu.v, 1);
    EXPECT_EQ(cpu.c, 1);
}

// Hooks outlive power-on, so each test that sets one clears it again.
struct HookScope {
    // A destructor does the clearing so that it also happens when a failed ASSERT returns from the
    // test early.
    ~HookScope() {
        bus_ram_read_hook = nullptr;
        bus_return_hook = nullptr;
    }
};

struct HookCall {
    uint16_t pc;
    uint16_t offset;
    uint8_t value;
};
// The hook has no argument for test data, so its calls are collected in this shared vector, which
// each case empties before it installs the hook.
std::vector<HookCall> hook_calls;

// The returned $99 takes the place of the byte read. It differs from the values poked into RAM, so
// a = $99 proves that the instruction used the hook's result.
uint8_t replace_with_99(uint16_t pc, uint16_t offset, uint8_t value) {
    hook_calls.push_back({pc, offset, value});
    return 0x99;
}

struct ReadHookCase {
    const char* name;
    std::vector<uint8_t> code;
    std::vector<Poke> ram;
    bool called;
    uint16_t offset;
    int a_after;  // -1: not checked
};
void PrintTo(const ReadHookCase& c, std::ostream* os) { *os << c.name; }

// The mirror row reads $1310, which is reported as $1310 AND $7FF = $310. The (zp),Y row reads RAM
// three times, but the two pointer bytes must not count, so one call is expected. ADC starts from
// a = 0 and c = 0, which makes its sum exactly $99.
const ReadHookCase read_hook_cases[] = {
    {"LDA abs of RAM", {0xAD, 0x10, 0x03}, {{0x310, 0x42}}, true, 0x310, 0x99},
    {"a read of a mirror gives the RAM offset", {0xAD, 0x10, 0x13}, {{0x310, 0x42}}, true, 0x310, 0x99},
    {"LDA (zp),Y: the data read only, not the pointer",
     {0xB1, 0x10}, {{0x10, 0x10}, {0x11, 0x03}, {0x310, 0x42}}, true, 0x310, 0x99},
    {"ADC zp", {0x65, 0x10}, {{0x10, 0x01}}, true, 0x010, 0x99},
    {"NOP zp calls it and drops the value", {0x04, 0x10}, {{0x10, 0x42}}, true, 0x010, 0x00},
    {"an immediate operand does not", {0xA9, 0x10}, {}, false, 0, 0x10},
    {"a store does not", {0x8D, 0x10, 0x03}, {}, false, 0, -1},
    {"a read-modify-write does not", {0xEE, 0x10, 0x03}, {}, false, 0, -1},
    {"a stack pull does not", {0x68}, {{0x1FE, 0x42}}, false, 0, 0x42},
    {"a read above $1FFF does not", {0xAD, 0x00, 0x60}, {}, false, 0, -1},
};

class CpuRamReadHook : public testing::TestWithParam<ReadHookCase> {};

TEST_P(CpuRamReadHook, SeesDataReadsOfRamOnly) {
    const ReadHookCase& c = GetParam();
    HookScope scope;
    test_machine_boot(c.code);
    cpu.a = 0;
    poke_ram(c.ram);
    hook_calls.clear();
    bus_ram_read_hook = replace_with_99;
    cpu_interpret_one();
    // This has to be an ASSERT: with an empty vector, hook_calls[0] below would be out of range.
    ASSERT_EQ(hook_calls.size(), c.called ? 1u : 0u);
    if (c.called) {
        // The hook gets the address of the opcode, not that of the operand or of the next
        // instruction, and the value as RAM held it before the replacement.
        EXPECT_EQ(hook_calls[0].pc, 0x8000);
        EXPECT_EQ(hook_calls[0].offset, c.offset);
        EXPECT_EQ(hook_calls[0].value, clock_bus.hw.ram[c.offset]);
    }
    if (c.a_after >= 0) {
        EXPECT_EQ(cpu.a, c.a_after);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuRamReadHook, testing::ValuesIn(read_hook_cases));

uint16_t pc_seen_by_return_hook;
int return_hook_calls;
void note_return() {
    pc_seen_by_return_hook = cpu.pc;
    return_hook_calls += 1;
}

// JSR pushes $8002, the address of its own last byte, and RTS adds one. The hook must therefore
// see $8003, and not $8002 or the $8010 of the RTS itself. The two pushes and two pulls bring s
// back to $FD.
TEST(CpuReturnHook, RunsAfterEveryRtsWithPcAlreadyReturned) {
    HookScope scope;
    // JSR $8010; NOP ... $8010: RTS
    std::vector<uint8_t> code(0x11, 0xEA);
    code[0] = 0x20;
    code[1] = 0x10;
    code[2] = 0x80;
    code[0x10] = 0x60;
    test_machine_boot(code);
    return_hook_calls = 0;
    bus_return_hook = note_return;
    cpu_interpret_one();
    EXPECT_EQ(return_hook_calls, 0) << "JSR does not call it";
    cpu_interpret_one();
    EXPECT_EQ(return_hook_calls, 1);
    EXPECT_EQ(pc_seen_by_return_hook, 0x8003);
    EXPECT_EQ(cpu.s, 0xFD);
}

// The trace shows P with bits 4 and 5 clear, whatever PHP would push.
TEST(CpuTrace, InstructionLinesShowPWithBitsFourAndFiveClear) {
    test_machine_boot({0xEA});
    // With all six flags set, P is $CF in the trace, where PHP would push $FF. NOP changes none of
    // them.
    cpu.c = cpu.z = cpu.i = cpu.d = cpu.v = cpu.n = 1;
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    trace_enabled = 1;
    trace_set_file(file);
    cpu_interpret_one();
    // Tracing is detached before the file is read and closed, so that no later instruction can
    // write through a dead FILE pointer.
    trace_set_file(nullptr);
    trace_enabled = 0;
    std::rewind(file);
    char line[128] = "";
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    std::fclose(file);
    EXPECT_NE(std::strstr(line, "INSN PC=8000 A=00 X=00 Y=00 S=FD P=CF"), nullptr) << line;
}

}  // namespace
