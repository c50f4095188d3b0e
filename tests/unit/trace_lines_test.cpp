/*
 * Drives the global trace through a short script of instructions and cycles and checks its
 * outputs: text lines, running hash, observer calls and save block. The fixture resets the shared
 * trace state around each test and points the trace at a stream in memory. In the script, an
 * access or DMA mark is noted first and trace_end_cycle then turns it into one record, so the
 * notes must come before the end of their cycle. Most tests replay the same script and differ in
 * what they attach or vary.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/trace.h"

namespace {

class TraceLines : public ::testing::Test {
protected:
    void SetUp() override {
        trace_reset();
        file = open_memstream(&data, &size);
        trace_set_file(file);
    }
    void TearDown() override {
        // The trace must let go of the stream before it is closed, or it would keep a dangling
        // FILE pointer. The buffer is freed last, since closing the stream still writes to it and
        // leaves its ownership with the caller.
        trace_set_file(nullptr);
        trace_set_observer(nullptr);
        std::fclose(file);
        std::free(data);
        trace_reset();
    }
    std::string text() {
        // open_memstream updates data and size only on a flush or close, and the buffer may move
        // as it grows, so both are read again after each flush.
        std::fflush(file);
        return std::string(data, size);
    }

    char* data = nullptr;
    size_t size = 0;
    FILE* file = nullptr;
};

// Ends a cycle without noting an access, which gives a '-' line, or an 'M' or 'H' line when the
// cycle was marked for DMA.
void cycle(bool last, uint8_t data_bus) { trace_end_cycle(last, data_bus); }
void read_cycle(uint16_t address, uint8_t value, bool last = false) {
    trace_note_access(address, value, false);
    trace_end_cycle(last, value);
}
void write_cycle(uint16_t address, uint8_t value, bool last = false) {
    trace_note_access(address, value, true);
    trace_end_cycle(last, value);
}

// Two instructions and every kind of cycle line, as the CPU and the DMA unit
// report them.
void scripted_sequence(uint8_t dummy_db = 0x33, uint16_t halt_address = 0x4016) {
    trace_instruction(0x8000, 0x01, 0x02, 0x03, 0xFD, 0x24);
    read_cycle(0x8000, 0xA9);
    trace_note_access(0x8001, 0x10, false);
    trace_note_access(0x9999, 0x55, true);  // only a cycle's first access is recorded
    cycle(true, 0x10);
    trace_instruction(0x8002, 0x10, 0x02, 0x03, 0xFD, 0x24);
    write_cycle(0x0200, 0x10);
    cycle(true, dummy_db);  // no access in this cycle
    trace_mark_dma_cycle(false);
    read_cycle(0xC000, 0x77);
    trace_mark_dma_cycle(false);
    write_cycle(0x2004, 0x77);
    trace_mark_dma_cycle(false);
    cycle(false, 0x77);
    trace_mark_dma_cycle(false);
    // The same cycle is marked twice, and the halt mark wins: it comes out as an H line rather
    // than an r line.
    trace_mark_dma_cycle(true);  // the halted CPU's dummy read
    read_cycle(halt_address, 0x41);
    trace_mark_dma_cycle(true);
    cycle(false, 0x00);
}

}  // namespace

TEST_F(TraceLines, InstructionAndCycleLinesHaveTheirExactForms) {
    scripted_sequence();
    EXPECT_EQ(text(),
              "0 INSN PC=8000 A=01 X=02 Y=03 S=FD P=24\n"
              "0 R 8000 A9 db=A9\n"
              "1 R 8001 10 db=10 done\n"
              "2 INSN PC=8002 A=10 X=02 Y=03 S=FD P=24\n"
              "2 W 0200 10 db=10\n"
              "3 - 0000 00 db=33 done\n"
              "4 r C000 77 db=77\n"
              "5 w 2004 77 db=77\n"
              "6 M 0000 00 db=77\n"
              "7 H (4016)\n"
              "8 H (0000)\n");
    // Instruction lines show the number of the cycle about to run and do not advance the counter,
    // so only the nine cycles count.
    EXPECT_EQ(trace_state.cycle_counter, 9u);
}

TEST_F(TraceLines, TheHashAbsorbsEachRecordPackedAsDocumented) {
    scripted_sequence();
    // Cycle numbers are not part of any record; the order of folding alone carries the position.
    // Upper bits keep the kinds apart: 1 << 48 marks an instruction or a last cycle, 2 << 48 a
    // halt.
    const uint64_t records[] = {
        0x0001'8000'0102'03FDull, 0x24,  // INSN: 1 << 48 | pc << 32 | a x y s, then p
        0x0000'5200'8000'A9A9ull,        // 'R' << 40 | address << 16 | value << 8 | data bus
        0x0001'5200'8001'1010ull,        // last cycle: 1 << 48
        0x0001'8002'1002'03FDull, 0x24,
        0x0000'5700'0200'1010ull,        // 'W'
        0x0001'2D00'0000'0033ull,        // '-'
        0x0000'7200'C000'7777ull,        // DMA 'r'
        0x0000'7700'2004'7777ull,        // DMA 'w'
        0x0000'4D00'0000'0077ull,        // DMA 'M'
        0x0002'0000'0000'0000ull,        // halt: 2 << 48 whatever the address
        0x0002'0000'0000'0000ull,
    };
    uint64_t expected = 0;
    for (uint64_t record : records) expected = trace_hash_combine(expected, record);
    EXPECT_EQ(trace_state.hash, expected);
}

TEST_F(TraceLines, WithoutAFileOnlyTheHashMoves) {
    scripted_sequence();
    const TraceHashState with_file = trace_state;
    const std::string lines = text();
    trace_reset();
    // The stream itself stays open, so text() can still show that the second run added nothing to
    // it.
    trace_set_file(nullptr);
    // Equal results also need the reset to leave no DMA or halt mark behind, since the script ends
    // on a halt cycle and starts with a plain one.
    scripted_sequence();
    EXPECT_EQ(trace_state.hash, with_file.hash);
    EXPECT_EQ(trace_state.cycle_counter, with_file.cycle_counter);
    EXPECT_EQ(text(), lines);
}

TEST_F(TraceLines, OneDifferentDataBusValueChangesTheHashButAHaltAddressDoesNot) {
    trace_set_file(nullptr);
    scripted_sequence(0x33, 0x4016);
    const uint64_t plain = trace_state.hash;
    trace_reset();
    // Only the low byte of the '-' record changes, from 0x33 to 0x34.
    scripted_sequence(0x34, 0x4016);
    EXPECT_NE(trace_state.hash, plain);
    trace_reset();
    scripted_sequence(0x33, 0x4017);
    EXPECT_EQ(trace_state.hash, plain);
}

TEST_F(TraceLines, TheObserverSeesEachCycleBeforeItIsHashed) {
    // The observer is a lambda without captures, so what it collects has to live in static
    // storage. Statics outlast a run of the test, hence the clearing.
    static std::vector<TraceCycleRecord> seen;
    static std::vector<uint64_t> hash_at_call;
    seen.clear();
    hash_at_call.clear();
    trace_set_observer([](const TraceCycleRecord& record, uint8_t data_bus) {
        EXPECT_EQ(record.data_bus, data_bus);
        seen.push_back(record);
        hash_at_call.push_back(trace_state.hash);
    });
    scripted_sequence();
    // Fatal on a mismatch, because the loop below indexes the nine expected rows by the number of
    // records seen.
    ASSERT_EQ(seen.size(), 9u);
    struct Expected {
        uint16_t address;
        uint8_t value, data_bus, access, dma, halt, last;
    };
    // The observer gets the plain access letter with separate dma and halt flags, not the
    // lower-case, M and H forms of the text. Halt cycles also keep the address, value and data bus
    // that their hash record leaves out.
    const Expected expected[] = {
        {0x8000, 0xA9, 0xA9, 'R', 0, 0, 0}, {0x8001, 0x10, 0x10, 'R', 0, 0, 1}, {0x0200, 0x10, 0x10, 'W', 0, 0, 0},
        {0x0000, 0x00, 0x33, '-', 0, 0, 1}, {0xC000, 0x77, 0x77, 'R', 1, 0, 0}, {0x2004, 0x77, 0x77, 'W', 1, 0, 0},
        {0x0000, 0x00, 0x77, '-', 1, 0, 0}, {0x4016, 0x41, 0x41, 'R', 1, 1, 0}, {0x0000, 0x00, 0x00, '-', 1, 1, 0},
    };
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].counter, i);
        EXPECT_EQ(seen[i].address, expected[i].address);
        EXPECT_EQ(seen[i].value, expected[i].value);
        EXPECT_EQ(seen[i].data_bus, expected[i].data_bus);
        EXPECT_EQ(seen[i].access, expected[i].access);
        EXPECT_EQ(seen[i].dma, expected[i].dma);
        EXPECT_EQ(seen[i].halt, expected[i].halt);
        EXPECT_EQ(seen[i].last, expected[i].last);
    }
    // The first cycle's observer call came after the instruction's records
    // and before the cycle's own.
    EXPECT_EQ(hash_at_call[0],
              trace_hash_combine(trace_hash_combine(0, 0x0001'8000'0102'03FDull), 0x24));
}

TEST_F(TraceLines, TheSaveBlockCarriesHashAndCounterAndRefusesOtherSizes) {
    scripted_sequence();
    const TraceHashState saved = trace_state;
    uint8_t block[trace_block_size];
    trace_block_save(block);
    uint64_t hash;
    uint32_t counter;
    // The hash fills bytes 0 to 7 and the counter bytes 8 to 11, both in the machine's own byte
    // order.
    std::memcpy(&hash, block, 8);
    std::memcpy(&counter, block + 8, 4);
    EXPECT_EQ(hash, saved.hash);
    EXPECT_EQ(counter, 9u);

    trace_reset();
    EXPECT_FALSE(trace_block_load(block, trace_block_size - 1, true));
    EXPECT_FALSE(trace_block_load(nullptr, trace_block_size, true));
    // With false as the last argument a good block is accepted but not applied, so the state is
    // still the zeros left by the reset. This also shows that the two refused loads changed
    // nothing.
    EXPECT_TRUE(trace_block_load(block, trace_block_size, false));
    EXPECT_EQ(trace_state.hash, 0u);
    EXPECT_EQ(trace_state.cycle_counter, 0u);
    EXPECT_TRUE(trace_block_load(block, trace_block_size, true));
    EXPECT_EQ(trace_state.hash, saved.hash);
    EXPECT_EQ(trace_state.cycle_counter, saved.cycle_counter);
}
