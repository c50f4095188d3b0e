// OAM DMA and DMC DMA as bus-cycle traces: halt, dummy and alignment
// cycles, what the dummy reads touch, and the DMC's fetch timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cpu.h"
#include "test_machine.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

class ApuDma : public ::testing::Test {
protected:
    void SetUp() override {
        apu_output_enable(false, 0);
        test_machine_load(test_program({}));
    }
    // The APU may run behind the bus: the test reads and changes its record
    // through the state block, as every outside reader does, which brings it
    // up to date and keeps it stepping until the next step works out again
    // what may be owed.
    static void settle_apu() { apu_state_block(nullptr); }
    // Makes the next cycle's first stolen cycle a put (1) or get (0).
    static void align_next_cycle_to(uint8_t put) {
        settle_apu();
        if (apu.put != put) cpu_read_cycle(0x0000);
    }
    // Starts an OAM DMA from page 2 so that its first cycle is a put or get.
    static void start_oam_dma(uint8_t put) {
        align_next_cycle_to(put ^ 1);
        cpu_write_cycle(0x4014, 0x02);
    }
    // A DMC fetch that is due now, as the reader would request it.
    static void request_dmc_fetch(uint16_t address) {
        settle_apu();
        apu.dmc_playing = 1;
        apu.dmc_enable = 1;
        apu.dmc_bytes = 2;
        apu.dmc_addr = address;
        apu.dmc_dma = 1;
        apu.dmc_dma_halt = 1;
    }
    static std::string first_cycles(const CycleRecorder& recorder, size_t count) {
        std::string out;
        const auto& cycles = recorder.cycles();
        for (size_t i = 0; i < count && i < cycles.size(); ++i) {
            char item[16];
            std::snprintf(item, sizeof item, "%s%c %04X", out.empty() ? "" : ", ", cycles[i].access,
                          cycles[i].address);
            out += item;
        }
        return out;
    }
};

TEST_F(ApuDma, OamDmaTakes513CyclesFromAPutCycleAnd514FromAGetCycle) {
    struct Case {
        uint8_t put;
        uint64_t dma_cycles;
        const char* start;
    };
    const Case cases[] = {
        {1, 513, "H 8000, r 0200, w 2004, r 0201"},
        {0, 514, "H 8000, H 8000, r 0200, w 2004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.put));
        test_machine_load(test_program({}));
        for (int i = 0; i < 256; ++i) clock_bus.hw.ram[0x200 + i] = uint8_t(i ^ 0x5A);
        start_oam_dma(c.put);
        const uint64_t before = clock_bus.hw.cycles;
        CycleRecorder recorder;
        cpu_read_cycle(0x8000);
        EXPECT_EQ(clock_bus.hw.cycles - before - 1, c.dma_cycles);
        EXPECT_EQ(first_cycles(recorder, 4), c.start);
        const auto& cycles = recorder.cycles();
        ASSERT_EQ(cycles.size(), c.dma_cycles + 1);
        int writes = 0;
        for (const RecordedCycle& cycle : cycles) {
            if (cycle.access != 'w') continue;
            EXPECT_EQ(cycle.address, 0x2004);
            EXPECT_EQ(cycle.value, uint8_t(writes ^ 0x5A));
            writes += 1;
        }
        EXPECT_EQ(writes, 256);
        EXPECT_EQ(cycles.back().access, 'R');
        EXPECT_FALSE(apu_oam_dma_active());
    }
}

// The DMC takes the get cycle after an OAM write; the OAM DMA then spends a
// put cycle re-aligning before its next read.
TEST_F(ApuDma, DmcFetchInsideOamDmaCostsTwoCycles) {
    start_oam_dma(1);
    request_dmc_fetch(0xC000);
    const uint64_t before = clock_bus.hw.cycles;
    CycleRecorder recorder;
    cpu_read_cycle(0x8000);
    EXPECT_EQ(clock_bus.hw.cycles - before - 1, 515u);
    EXPECT_EQ(first_cycles(recorder, 7), "H 8000, r 0200, w 2004, r C000, H 8000, r 0201, w 2004");
    EXPECT_EQ(apu.dmc_dma, 0);
}

// The halted CPU's address is read again by every halt and alignment cycle
// (dmc_dma_during_read4: dma_4016_read, dma_2007_read).
TEST_F(ApuDma, DmcFetchDuringARegisterReadRepeatsTheCpuAddress) {
    struct Case {
        uint16_t address;
        uint8_t put;
        const char* trace;
    };
    const Case cases[] = {
        {0x4016, 1, "H 4016, H 4016, H 4016, r C000, R 4016"},
        {0x4016, 0, "H 4016, H 4016, r C000, R 4016"},
        {0x2007, 1, "H 2007, H 2007, H 2007, r C000, R 2007"},
        {0x2007, 0, "H 2007, H 2007, r C000, R 2007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " put " << int(c.put));
        test_machine_load(test_program({}));
        align_next_cycle_to(c.put);
        request_dmc_fetch(0xC000);
        CycleRecorder recorder;
        cpu_read_cycle(c.address);
        EXPECT_EQ(first_cycles(recorder, 8), c.trace);
    }
}

TEST_F(ApuDma, DmcDmaWaitsForAReadCycle) {
    request_dmc_fetch(0xC000);
    CycleRecorder recorder;
    cpu_write_cycle(0x0010, 0x01);
    cpu_write_cycle(0x0011, 0x02);
    cpu_read_cycle(0x0012);
    const std::string trace = first_cycles(recorder, 8);
    EXPECT_EQ(trace.substr(0, 16), "W 0010, W 0011, ");
    EXPECT_NE(trace.find("r C000, R 0012"), std::string::npos) << trace;
}

// With the DMC off, an implicit abort lets exactly one halt cycle run.
TEST_F(ApuDma, ImplicitAbortRunsOneHaltCycleAndKeepsTheRequest) {
    for (uint8_t put : {0, 1}) {
        SCOPED_TRACE(int(put));
        test_machine_load(test_program({}));
        align_next_cycle_to(put);
        settle_apu();
        apu.dmc_dma = 1;
        apu.dmc_dma_halt = 1;
        apu.implicit_abort = 1;
        CycleRecorder recorder;
        cpu_read_cycle(0x8000);
        cpu_read_cycle(0x8001);
        EXPECT_EQ(recorder.text(), "H 8000, R 8000, R 8001");
        EXPECT_EQ(apu.implicit_abort, 0);
        EXPECT_EQ(apu.dmc_dma, 1);
    }
}

TEST_F(ApuDma, ImplicitAbortIsDroppedAtTheEndOfAWriteCycle) {
    settle_apu();
    apu.dmc_dma = 1;
    apu.implicit_abort = 1;
    cpu_write_cycle(0x0000, 0);
    EXPECT_EQ(apu.implicit_abort, 0);
}

// The DMA's own read of $C015 while the CPU sits on $4016 lands in the
// register decode and reads the APU status, not ROM.
TEST_F(ApuDma, DmcFetchOfC015DuringA4016ReadReadsTheStatus) {
    settle_apu();
    apu.len[0].length_counter = 3;
    apu.frame_irq = 1;
    request_dmc_fetch(0xC015);
    cpu_read_cycle(0x4016);
    EXPECT_EQ(apu.dmc_buffer & 0x5F, 0x41 | 0x10);
}

// A sample of 17 bytes at rate 15 (54 cycles per bit): one fetch per byte,
// 8 x 54 cycles apart once the buffer runs ahead of the output.
TEST_F(ApuDma, SampleFetchesComeEveryEightBitsAndEndWithTheIrq) {
    cpu_write_cycle(0x4010, 0x8F);
    cpu_write_cycle(0x4012, 0x00);
    cpu_write_cycle(0x4013, 0x01);
    cpu_write_cycle(0x4015, 0x10);
    CycleRecorder recorder;
    for (int i = 0; i < 8200; ++i) cpu_read_cycle(0x0000);
    std::vector<size_t> at;
    std::vector<uint16_t> addresses;
    const auto& cycles = recorder.cycles();
    for (size_t i = 0; i < cycles.size(); ++i) {
        if (cycles[i].access != 'r') continue;
        at.push_back(i);
        addresses.push_back(cycles[i].address);
    }
    ASSERT_EQ(addresses.size(), 17u);
    for (size_t i = 0; i < addresses.size(); ++i) EXPECT_EQ(addresses[i], 0xC000 + i);
    for (size_t i = 2; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 432u) << i;
    EXPECT_EQ(apu.dmc_irq, 1);
    EXPECT_EQ(cpu_read_cycle(0x4015) & 0x90, 0x80);
}

TEST_F(ApuDma, LoopingSampleWrapsFromFfffTo8000AndRestarts) {
    cpu_write_cycle(0x4010, 0x4F);
    cpu_write_cycle(0x4012, 0xFF);  // $FFC0
    cpu_write_cycle(0x4013, 0x04);  // 65 bytes
    cpu_write_cycle(0x4015, 0x10);
    CycleRecorder recorder;
    for (int i = 0; i < 67 * 440; ++i) cpu_read_cycle(0x0000);
    std::vector<uint16_t> addresses;
    for (const RecordedCycle& cycle : recorder.cycles())
        if (cycle.access == 'r') addresses.push_back(cycle.address);
    ASSERT_GE(addresses.size(), 67u);
    EXPECT_EQ(addresses[63], 0xFFFF);
    EXPECT_EQ(addresses[64], 0x8000);
    EXPECT_EQ(addresses[65], 0xFFC0);
    EXPECT_EQ(addresses[66], 0xFFC1);
    EXPECT_EQ(apu.dmc_irq, 0);
}

}  // namespace
