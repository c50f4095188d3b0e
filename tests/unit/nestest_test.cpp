// nestest in automation mode: every instruction's registers and cycle count
// against Kevin Horton's golden log, official and unofficial opcodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "records/trace.h"
#include "tests/test_cartridges.h"
#include "test_machine.h"

namespace {

const char* const nestest_dir = ICEBRAND_TESTROMS "/nestest/";

struct InstructionState {
    unsigned pc, a, x, y, p, s;
    unsigned long cycle;
};

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// "C000  4C F5 C5  JMP $C5F5   A:00 X:00 Y:00 P:24 SP:FD PPU:  0, 21 CYC:7".
// P is kept with bits 4 and 5 clear, as our trace shows it.
bool parse_log_line(const std::string& line, InstructionState& out) {
    const size_t registers = line.find("A:");
    const size_t cycle = line.find("CYC:");
    if (registers == std::string::npos || cycle == std::string::npos) return false;
    if (std::sscanf(line.c_str(), "%4x", &out.pc) != 1) return false;
    if (std::sscanf(line.c_str() + registers, "A:%2x X:%2x Y:%2x P:%2x SP:%2x", &out.a, &out.x, &out.y, &out.p,
                    &out.s) != 5)
        return false;
    out.p &= 0xCF;
    return std::sscanf(line.c_str() + cycle, "CYC:%lu", &out.cycle) == 1;
}

bool parse_trace_line(const std::string& line, InstructionState& out) {
    return std::sscanf(line.c_str(), "%lu INSN PC=%4x A=%2x X=%2x Y=%2x S=%2x P=%2x", &out.cycle, &out.pc, &out.a,
                       &out.x, &out.y, &out.s, &out.p) == 7;
}

bool same_state(const InstructionState& a, const InstructionState& b) {
    return a.pc == b.pc && a.a == b.a && a.x == b.x && a.y == b.y && a.p == b.p && a.s == b.s && a.cycle == b.cycle;
}

std::string describe(const InstructionState& s) {
    char text[96];
    std::snprintf(text, sizeof text, "PC=%04X A=%02X X=%02X Y=%02X P=%02X S=%02X CYC=%lu", s.pc, s.a, s.x, s.y, s.p,
                  s.s, s.cycle);
    return text;
}

// Turns the text trace on for one scope, whatever the test's outcome.
struct TextTraceScope {
    FILE* file = std::tmpfile();
    TextTraceScope() {
        trace_enabled = 1;
        trace_set_file(file);
    }
    ~TextTraceScope() {
        trace_set_file(nullptr);
        trace_enabled = 0;
        if (file) std::fclose(file);
    }
};

}  // namespace

TEST(nestest, AutomationModeMatchesTheGoldenLogInstructionByInstruction) {
    SKIP_WITHOUT_TEST_CARTRIDGES();
    std::vector<uint8_t> image;
    ASSERT_TRUE(read_file(std::string(nestest_dir) + "nestest.nes", image)) << "nestest.nes not found in "
                                                                             << nestest_dir;
    ASSERT_GE(image.size(), 16u + 0x4000u);
    ASSERT_EQ(image[4], 1) << "nestest is one 16 KB PRG bank";

    std::vector<InstructionState> expected;
    {
        std::ifstream log(std::string(nestest_dir) + "nestest.log");
        ASSERT_TRUE(log) << "nestest.log not found";
        std::string line;
        while (std::getline(log, line)) {
            InstructionState state{};
            ASSERT_TRUE(parse_log_line(line, state)) << "unreadable log line " << expected.size() + 1 << ": " << line;
            expected.push_back(state);
        }
    }
    ASSERT_EQ(expected.size(), 8991u);

    // NROM-128: the 16 KB bank appears at $8000 and again at $C000.
    std::vector<uint8_t> prg(0x8000);
    for (size_t i = 0; i < prg.size(); ++i) prg[i] = image[16 + (i & 0x3FFF)];
    test_machine_load(prg);
    // nestest stores a code in $02/$03 only when a test fails.
    clock_bus.hw.ram[2] = 0;
    clock_bus.hw.ram[3] = 0;

    TextTraceScope trace;
    ASSERT_NE(trace.file, nullptr);
    cpu_reset_sequence();
    cpu.pc = 0xC000;  // automation mode starts here instead of at the reset vector
    for (size_t i = 0; i < expected.size() && !cpu.jammed; ++i) cpu_interpret_one();
    std::fflush(trace.file);
    std::rewind(trace.file);

    size_t index = 0;
    char buffer[160];
    while (std::fgets(buffer, sizeof buffer, trace.file) && index < expected.size()) {
        InstructionState got{};
        if (!parse_trace_line(buffer, got)) continue;  // a bus-cycle line
        if (!same_state(got, expected[index])) {
            FAIL() << "first mismatch at nestest.log line " << index + 1 << "\n  log:   "
                   << describe(expected[index]) << "\n  trace: " << describe(got)
                   << (index > 0 ? "\n  previous log line: " + describe(expected[index - 1]) : std::string());
        }
        ++index;
    }
    EXPECT_EQ(index, expected.size()) << "the CPU stopped early (jammed: " << int(cpu.jammed) << ")";
    // The test's own verdict: $02 official, $03 unofficial failure codes.
    EXPECT_EQ(clock_bus.hw.ram[2], 0x00);
    EXPECT_EQ(clock_bus.hw.ram[3], 0x00);
}
