// Controller ports: strobe and latch, the delayed shift, 1s after eight
// reads, and the bit a DMC DMA steals from a $4016 read.
#include <gtest/gtest.h>

#include <vector>

#include "core/cpu.h"
#include "test_machine.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"

namespace {

class ApuPorts : public ::testing::Test {
protected:
    void SetUp() override {
        apu_output_enable(false, 0);
        test_machine_load(test_program({}));
    }
    static void strobe() {
        cpu_write_cycle(0x4016, 1);
        cpu_read_cycle(0x0000);
        cpu_write_cycle(0x4016, 0);
    }
    // One read with a few cycles after it, so its shift has happened.
    static int read_bit(uint16_t address) {
        const int bit = cpu_read_cycle(address) & 1;
        for (int i = 0; i < 3; ++i) cpu_read_cycle(0x0000);
        return bit;
    }
};

TEST_F(ApuPorts, EightReadsGiveTheButtonsBit7FirstThenOnes) {
    apu_set_buttons(0, 0xB2);
    apu_set_buttons(1, 0x4D);
    strobe();
    std::vector<int> port0, port1;
    for (int i = 0; i < 10; ++i) {
        port0.push_back(read_bit(0x4016));
        port1.push_back(read_bit(0x4017));
    }
    EXPECT_EQ(port0, (std::vector<int>{1, 0, 1, 1, 0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(port1, (std::vector<int>{0, 1, 0, 0, 1, 1, 0, 1, 1, 1}));
}

TEST_F(ApuPorts, WhileStrobeIsHighEveryReadSeesTheFreshButtons) {
    apu_set_buttons(0, 0x80);
    cpu_write_cycle(0x4016, 1);
    cpu_read_cycle(0x0000);
    EXPECT_EQ(read_bit(0x4016), 1);
    EXPECT_EQ(read_bit(0x4016), 1);
    apu_set_buttons(0, 0x00);
    EXPECT_EQ(read_bit(0x4016), 1) << "latched after the previous read, before the change";
    EXPECT_EQ(read_bit(0x4016), 0);
}

TEST_F(ApuPorts, ButtonsAreLatchedOnlyByAStrobe) {
    apu_set_buttons(0, 0xFF);
    EXPECT_EQ(read_bit(0x4016), 0);
    strobe();
    EXPECT_EQ(read_bit(0x4016), 1);
}

TEST_F(ApuPorts, TwoReadsOnConsecutiveCyclesShiftOnce) {
    apu_set_buttons(0, 0x80);
    strobe();
    EXPECT_EQ(cpu_read_cycle(0x4016) & 1, 1);
    EXPECT_EQ(cpu_read_cycle(0x4016) & 1, 1);
    for (int i = 0; i < 3; ++i) cpu_read_cycle(0x0000);
    EXPECT_EQ(read_bit(0x4016), 0);
}

// The halt and alignment reads of a DMC DMA read $4016 too: the program
// misses one bit (dmc_dma_during_read4/dma_4016_read, read_joy3).
TEST_F(ApuPorts, DmcDmaDuringA4016ReadSkipsOneBit) {
    for (uint8_t put : {0, 1}) {
        SCOPED_TRACE(int(put));
        test_machine_load(test_program({}));
        apu_set_buttons(0, 0xB2);  // 1 0 1 1 0 0 1 0
        strobe();
        std::vector<int> bits;
        for (int i = 0; i < 7; ++i) {
            if (i == 2) {
                if (apu.put != put) cpu_read_cycle(0x0000);
                apu.dmc_playing = 1;
                apu.dmc_bytes = 2;
                apu.dmc_dma = 1;
                apu.dmc_dma_halt = 1;
            }
            bits.push_back(read_bit(0x4016));
        }
        EXPECT_EQ(bits, (std::vector<int>{1, 0, 1, 0, 0, 1, 0}));
    }
}

TEST_F(ApuPorts, PortReadKeepsTheOpenBusHighBits) {
    cpu_read_cycle(0xC000);  // $EA on the data bus
    EXPECT_EQ(cpu_read_cycle(0x4016) & 0xE0, 0xE0);
}

}  // namespace
