#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "records/cart.h"

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void start_at(uint64_t cycles, uint16_t pc) {
    clock_bus.hw.cycles = cycles;
    hr_count_pc(pc);
}

}  // namespace

// One test: the histogram is switched on once per process, by the first
// hr_start.
TEST(PerfPcHistogram, CountsInstructionStartsAndTheirCyclesPerGuestAddress) {
    setenv("HR_PCHIST", PCHIST_PATH, 1);
    std::remove(PCHIST_PATH);
    hr_start();
    ASSERT_EQ(pc_histogram_on, 1);

    cart.prg_map[0] = prg_map_ram_bit | 0x3000;  // $8000 shows PRG-RAM: only the offset bits count
    cart.prg_map[4] = 0x1F000;                   // $C000 shows PRG offset 0x1F000
    start_at(1000, 0x0300);
    start_at(1004, 0xC123);  // 0x0300 took 4 cycles; $C123 counts in slot 0x27123
    start_at(6004, 0x0300);  // 5000 cycles later: too long to be one instruction
    start_at(10099, 0x8000);  // 4095 cycles: still charged
    start_at(10101, 0x0300);

    // A captured report leaves the histogram file alone.
    char buffer[256];
    hr_report_into(buffer, sizeof buffer);
    EXPECT_FALSE(std::ifstream(PCHIST_PATH).good());

    hr_report();
    EXPECT_EQ(read_file(PCHIST_PATH),
              "00300 4099 3\n"
              "0B000 2 1\n"
              "27123 0 1\n");

    // Power-on forgets the previous instruction: its cycles are not charged.
    hr_start();
    start_at(10110, 0x0301);
    hr_report();
    EXPECT_EQ(read_file(PCHIST_PATH),
              "00300 4099 3\n"
              "00301 0 1\n"
              "0B000 2 1\n"
              "27123 0 1\n");
}
