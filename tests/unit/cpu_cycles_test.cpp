// Bus cycles of the interpreter: the address, direction and value of every
// cycle of each addressing mode and access pattern, the last-cycle mark, and
// the published cycle count of all 256 opcodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "test_machine.h"

namespace {

struct Poke {
    uint16_t address;
    uint8_t value;
};

struct BusCase {
    const char* name;
    std::vector<uint8_t> code;  // at $8000, after the reset start
    uint8_t a, x, y;
    std::vector<Poke> ram;
    const char* cycles;
    uint16_t pc_after;
};

// gtest prints the case by its name instead of its bytes.
void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

void poke_ram(const std::vector<Poke>& pokes) {
    for (const Poke& p : pokes) clock_bus.hw.ram[p.address & 0x7FF] = p.value;
}

// After the reset start: s = $FD and only i is set, so PHP and BRK push $34.
const BusCase bus_cases[] = {
    // Reads: indexed modes spend an extra cycle only on a page cross.
    {"LDA #imm", {0xA9, 0x42}, 0, 0, 0, {}, "R 8000, R 8001*", 0x8002},
    {"LDA zp", {0xA5, 0x10}, 0, 0, 0, {}, "R 8000, R 8001, R 0010*", 0x8002},
    {"LDA zp,X wraps in page zero", {0xB5, 0xF0}, 0, 0x20, 0, {}, "R 8000, R 8001, R 00F0, R 0010*", 0x8002},
    {"LDX zp,Y wraps in page zero", {0xB6, 0xF0}, 0, 0, 0x20, {}, "R 8000, R 8001, R 00F0, R 0010*", 0x8002},
    {"LDA abs", {0xAD, 0x34, 0x12}, 0, 0, 0, {}, "R 8000, R 8001, R 8002, R 1234*", 0x8003},
    {"LDA abs,X same page", {0xBD, 0x00, 0x10}, 0, 1, 0, {}, "R 8000, R 8001, R 8002, R 1001*", 0x8003},
    {"LDA abs,X page cross reads the uncarried address first",
     {0xBD, 0xFF, 0x10}, 0, 1, 0, {}, "R 8000, R 8001, R 8002, R 1000, R 1100*", 0x8003},
    {"LDA abs,Y page cross", {0xB9, 0xFF, 0x10}, 0, 0, 2, {}, "R 8000, R 8001, R 8002, R 1001, R 1101*", 0x8003},
    {"LDA (zp,X) with the pointer wrapping in page zero",
     {0xA1, 0xFE}, 0, 1, 0, {{0xFF, 0x34}, {0x00, 0x12}}, "R 8000, R 8001, R 00FE, R 00FF, R 0000, R 1234*", 0x8002},
    {"LDA (zp),Y same page",
     {0xB1, 0x10}, 0, 0, 1, {{0x10, 0x00}, {0x11, 0x12}}, "R 8000, R 8001, R 0010, R 0011, R 1201*", 0x8002},
    {"LDA (zp),Y page cross with the pointer wrapping",
     {0xB1, 0xFF}, 0, 0, 0x10, {{0xFF, 0xF8}, {0x00, 0x12}},
     "R 8000, R 8001, R 00FF, R 0000, R 1208, R 1308*", 0x8002},
    {"NOP abs,X page cross", {0x1C, 0xFF, 0x10}, 0, 1, 0, {}, "R 8000, R 8001, R 8002, R 1000, R 1100*", 0x8003},
    {"NOP zp", {0x04, 0x10}, 0, 0, 0, {}, "R 8000, R 8001, R 0010*", 0x8002},

    // Stores: indexed modes always spend the dummy read.
    {"STA zp", {0x85, 0x10}, 0x5A, 0, 0, {}, "R 8000, R 8001, W 0010=5A*", 0x8002},
    {"STA abs,X dummy-reads on the same page too",
     {0x9D, 0x00, 0x10}, 0x5A, 1, 0, {}, "R 8000, R 8001, R 8002, R 1001, W 1001=5A*", 0x8003},
    {"STA abs,Y page cross", {0x99, 0xFF, 0x10}, 0x5A, 0, 1, {}, "R 8000, R 8001, R 8002, R 1000, W 1100=5A*", 0x8003},
    {"STA $2000,X with x = 7 reads $2007 before writing it",
     {0x9D, 0x00, 0x20}, 0x5A, 7, 0, {}, "R 8000, R 8001, R 8002, R 2007, W 2007=5A*", 0x8003},
    {"STA (zp,X)",
     {0x81, 0x10}, 0x5A, 2, 0, {{0x12, 0x00}, {0x13, 0x03}}, "R 8000, R 8001, R 0010, R 0012, R 0013, W 0300=5A*",
     0x8002},
    {"STA (zp),Y",
     {0x91, 0x10}, 0x5A, 0, 1, {{0x10, 0x00}, {0x11, 0x03}}, "R 8000, R 8001, R 0010, R 0011, R 0301, W 0301=5A*",
     0x8002},
    {"STX zp,Y wraps in page zero", {0x96, 0xF0}, 0, 0x77, 0x20, {}, "R 8000, R 8001, R 00F0, W 0010=77*", 0x8002},
    {"SAX abs", {0x8F, 0x00, 0x03}, 0xF0, 0x3C, 0, {}, "R 8000, R 8001, R 8002, W 0300=30*", 0x8003},

    // Read-modify-write: the old value is written back before the new one.
    {"ASL zp", {0x06, 0x10}, 0, 0, 0, {{0x10, 0x41}}, "R 8000, R 8001, R 0010, W 0010=41, W 0010=82*", 0x8002},
    {"INC zp,X", {0xF6, 0x10}, 0, 2, 0, {{0x12, 0xFF}},
     "R 8000, R 8001, R 0010, R 0012, W 0012=FF, W 0012=00*", 0x8002},
    {"INC abs,X page cross", {0xFE, 0xFF, 0x10}, 0, 1, 0, {{0x100, 0x7F}},
     "R 8000, R 8001, R 8002, R 1000, R 1100, W 1100=7F, W 1100=80*", 0x8003},
    {"INC $4014 writes the register twice", {0xEE, 0x14, 0x40}, 0, 0, 0, {},
     "R 8000, R 8001, R 8002, R 4014, W 4014=40, W 4014=41*", 0x8003},
    {"SLO (zp,X)", {0x03, 0x10}, 0, 2, 0, {{0x12, 0x00}, {0x13, 0x03}, {0x300, 0x41}},
     "R 8000, R 8001, R 0010, R 0012, R 0013, R 0300, W 0300=41, W 0300=82*", 0x8002},
    {"DCP (zp),Y dummy-reads on the same page", {0xD3, 0x10}, 0, 0, 1, {{0x10, 0x00}, {0x11, 0x03}, {0x301, 0x05}},
     "R 8000, R 8001, R 0010, R 0011, R 0301, R 0301, W 0301=05, W 0301=04*", 0x8002},
    {"ISC abs,Y page cross", {0xFB, 0xFF, 0x02}, 0, 0, 1, {{0x300, 0x0F}},
     "R 8000, R 8001, R 8002, R 0200, R 0300, W 0300=0F, W 0300=10*", 0x8003},

    // Two-cycle instructions read the byte after the opcode.
    {"NOP", {0xEA}, 0, 0, 0, {}, "R 8000, R 8001*", 0x8001},
    {"ASL A", {0x0A}, 0x41, 0, 0, {}, "R 8000, R 8001*", 0x8001},

    // Stack and control.
    {"PHA", {0x48}, 0x5A, 0, 0, {}, "R 8000, R 8001, W 01FD=5A*", 0x8001},
    {"PHP pushes bits 4 and 5 set", {0x08}, 0, 0, 0, {}, "R 8000, R 8001, W 01FD=34*", 0x8001},
    {"PLA", {0x68}, 0, 0, 0, {}, "R 8000, R 8001, R 01FD, R 01FE*", 0x8001},
    {"JSR", {0x20, 0x34, 0x12}, 0, 0, 0, {}, "R 8000, R 8001, R 01FD, W 01FD=80, W 01FC=02, R 8002*", 0x1234},
    {"RTS", {0x60}, 0, 0, 0, {{0x1FE, 0x33}, {0x1FF, 0x12}},
     "R 8000, R 8001, R 01FD, R 01FE, R 01FF, R 1233*", 0x1234},
    {"RTI pulls PCH across the top of the stack", {0x40}, 0, 0, 0, {{0x1FE, 0x00}, {0x1FF, 0x34}, {0x100, 0x12}},
     "R 8000, R 8001, R 01FD, R 01FE, R 01FF, R 0100*", 0x1234},
    {"JMP abs", {0x4C, 0x34, 0x12}, 0, 0, 0, {}, "R 8000, R 8001, R 8002*", 0x1234},
    {"JMP ($02FF) takes the high byte from $0200", {0x6C, 0xFF, 0x02}, 0, 0, 0, {{0x2FF, 0x34}, {0x200, 0x12}},
     "R 8000, R 8001, R 8002, R 02FF, R 0200*", 0x1234},
    {"BRK", {0x00}, 0, 0, 0, {}, "R 8000, R 8001, W 01FD=80, W 01FC=02, W 01FB=34, R FFFE, R FFFF*", 0xA000},

    // Branches (z is clear after the reset start).
    {"BEQ not taken", {0xF0, 0x10}, 0, 0, 0, {}, "R 8000, R 8001*", 0x8002},
    {"BNE taken, same page", {0xD0, 0x10}, 0, 0, 0, {}, "R 8000, R 8001, R 8002*", 0x8012},
    {"BNE taken across a page reads the target with the old high byte",
     {0xD0, 0x80}, 0, 0, 0, {}, "R 8000, R 8001, R 8002, R 8082*", 0x7F82},

    // KIL: four reads, no last cycle, pc stays on the opcode.
    {"KIL", {0x02}, 0, 0, 0, {}, "R 8000, R 8001, R FFFF, R FFFE, R FFFE", 0x8000},
};

class CpuBusCycles : public testing::TestWithParam<BusCase> {};

TEST_P(CpuBusCycles, MatchTheCycleTable) {
    const BusCase& c = GetParam();
    test_machine_boot(c.code);
    cpu.a = c.a;
    cpu.x = c.x;
    cpu.y = c.y;
    poke_ram(c.ram);
    CycleRecorder recorder;
    cpu_interpret_one();
    EXPECT_EQ(recorder.text(), c.cycles);
    EXPECT_EQ(cpu.pc, c.pc_after);
}

std::string case_name(const testing::TestParamInfo<BusCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(AddressingModes, CpuBusCycles, testing::ValuesIn(bus_cases), case_name);

// Cycles per opcode from the published NMOS 6502 table, with x = y = 0, no
// page crossed and all flags but i clear (so BPL, BVC, BCC and BNE are
// taken, to the next byte, and the others are not). KIL counts its four
// reads before the CPU stops.
// clang-format off
constexpr uint8_t base_cycles[256] = {
//      x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
/*0x*/  7, 6, 5, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,
/*1x*/  3, 5, 5, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
/*2x*/  6, 6, 5, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,
/*3x*/  2, 5, 5, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
/*4x*/  6, 6, 5, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,
/*5x*/  3, 5, 5, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
/*6x*/  6, 6, 5, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,
/*7x*/  2, 5, 5, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
/*8x*/  2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,
/*9x*/  3, 6, 5, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,
/*Ax*/  2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,
/*Bx*/  2, 5, 5, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4,
/*Cx*/  2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,
/*Dx*/  3, 5, 5, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
/*Ex*/  2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,
/*Fx*/  2, 5, 5, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
};
// The extra cycle of read instructions whose index crosses a page.
constexpr uint8_t page_cross_extra[256] = {
//      x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
/*0x*/  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/*1x*/  0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0,
/*2x*/  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/*3x*/  0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0,
/*4x*/  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/*5x*/  0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0,
/*6x*/  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/*7x*/  0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0,
/*8x*/  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/*9x*/  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/*Ax*/  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/*Bx*/  0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1,
/*Cx*/  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/*Dx*/  0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0,
/*Ex*/  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/*Fx*/  0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0,
};
// clang-format on

constexpr int kil_opcodes[] = {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2};
bool is_kil(int opcode) { return std::find(std::begin(kil_opcodes), std::end(kil_opcodes), opcode) != std::end(kil_opcodes); }

// Runs one opcode with operand bytes lo, hi and x = y = index; the
// pointer at $00/$01 is $0200 + lo. Returns the cycles it took.
size_t run_opcode(int opcode, uint8_t lo, uint8_t index, std::string& trace, bool& last_marks_ok) {
    test_machine_boot({uint8_t(opcode), lo, 0x02});
    cpu.x = cpu.y = index;
    clock_bus.hw.ram[0x00] = lo;
    clock_bus.hw.ram[0x01] = 0x02;
    CycleRecorder recorder;
    const uint64_t before = clock_bus.hw.cycles;
    cpu_interpret_one();
    const size_t count = size_t(clock_bus.hw.cycles - before);
    const auto& cycles = recorder.cycles();
    // Exactly one last cycle, at the end; a jam has none.
    size_t marks = 0;
    for (const RecordedCycle& c : cycles) marks += c.last;
    last_marks_ok = is_kil(opcode) ? marks == 0 : (marks == 1 && cycles.back().last);
    trace = recorder.text();
    return count;
}

}  // namespace

TEST(CpuCycleCounts, EveryOpcodeTakesThePublishedCyclesAndEndsOnOneLastCycle) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        std::string trace;
        bool last_ok = false;
        const size_t cycles = run_opcode(opcode, 0x00, 0, trace, last_ok);
        EXPECT_EQ(cycles, base_cycles[opcode]) << "opcode " << std::hex << opcode << ": " << trace;
        EXPECT_TRUE(last_ok) << "opcode " << std::hex << opcode << ": " << trace;
    }
}

TEST(CpuCycleCounts, ReadsSpendOneMoreCycleWhenTheIndexCrossesAPage) {
    // Operand $0201 (and pointer $0201) with x = y = $FF crosses into $03xx;
    // branches go one byte forward.
    for (int opcode = 0; opcode < 256; ++opcode) {
        std::string trace;
        bool last_ok = false;
        const size_t cycles = run_opcode(opcode, 0x01, 0xFF, trace, last_ok);
        EXPECT_EQ(cycles, size_t(base_cycles[opcode] + page_cross_extra[opcode]))
            << "opcode " << std::hex << opcode << ": " << trace;
    }
}

TEST(CpuCycleCounts, KilLeavesTheCpuJammedOnTheOpcode) {
    for (int opcode : kil_opcodes) {
        test_machine_boot({uint8_t(opcode)});
        cpu_interpret_one();
        EXPECT_EQ(cpu.jammed, 1) << std::hex << opcode;
        EXPECT_EQ(cpu.pc, 0x8000) << std::hex << opcode;
    }
    // A jammed CPU still spends bus cycles, so the rest of the console runs on.
    CycleRecorder recorder;
    cpu_jammed_cycle();
    cpu_jammed_cycle();
    EXPECT_EQ(recorder.text(), "R FFFF, R FFFF");
    EXPECT_EQ(cpu.pc, 0x8000);
}
