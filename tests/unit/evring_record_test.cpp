/*
 * Feeds events into the global event ring and checks what its records then hold. The fixture
 * empties the ring around each test, because the ring, the suppress flag, the frame number and the
 * clock are all globals that the tests set directly. Events go in through evring_record or
 * evring_record_full and come back by index through evring_get. Two counts matter throughout:
 * evring_total counts records, so a folded repeat leaves it unchanged, while evring_kind_total
 * counts the events themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/clock.h"
#include "core/frame_runner.h"
#include "records/evring.h"

namespace {

class EventRingRecord : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the flag and the ring here as well as in TearDown keeps a test independent of
        // whatever ran before it in the same process.
        evring_suppress = 0;
        evring_reset();
        clock_bus.hw.cycles = 1000;
    }
    void TearDown() override {
        evring_suppress = 0;
        evring_reset();
    }
};

struct Step {
    uint32_t frame;
    uint32_t kind;
    uint16_t a;
    uint32_t b;
};

// Expected form of a stored record, where c is the number of repeats folded into it, so a lone
// event has c = 0. The cycle stamp is left out and is checked by a separate test.
struct Held {
    uint32_t frame;
    uint32_t kind;
    uint16_t a;
    uint32_t b;
    uint32_t c;
};

struct FoldCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Held> held;
};

std::vector<Held> held_records() {
    std::vector<Held> out;
    // Indices count up from the last reset and the total is one past the newest, so the walk goes
    // from oldest to newest.
    for (uint64_t i = evring_oldest_index(); i < evring_total(); ++i) {
        RingEvent e;
        EXPECT_TRUE(evring_get(i, e));
        out.push_back({e.frame, e.kind, e.a, e.b, e.c});
    }
    return out;
}

}  // namespace

TEST_F(EventRingRecord, SameFrameRepeatsOfTheThreeHighRateKindsFoldIntoTheNewestRecord) {
    // What must match differs by kind. For ring_ram_interp, 0x0456 and 0x0470 fold because both
    // carry b = 0x0400, and the first a stays; for ring_fds_env a must match, and b moves from 10
    // to 12.
    const FoldCase cases[] = {
        {"fds.read repeats in one frame",
         {{0, ring_fds_read, 0x4030, 0x80}, {0, ring_fds_read, 0x4030, 0x80}},
         {{0, ring_fds_read, 0x4030, 0x80, 1}}},
        {"fds.read in the next frame starts a new record",
         {{0, ring_fds_read, 0x4030, 0x80}, {0, ring_fds_read, 0x4030, 0x80}, {1, ring_fds_read, 0x4030, 0x80}},
         {{0, ring_fds_read, 0x4030, 0x80, 1}, {1, ring_fds_read, 0x4030, 0x80, 0}}},
        {"fds.read with a new value",
         {{0, ring_fds_read, 0x4030, 0x80}, {0, ring_fds_read, 0x4030, 0x81}},
         {{0, ring_fds_read, 0x4030, 0x80, 0}, {0, ring_fds_read, 0x4030, 0x81, 0}}},
        {"A, B, A never folds across another kind",
         {{0, ring_fds_read, 0x4032, 0x41}, {0, ring_fds_write, 0x4025, 0x2E}, {0, ring_fds_read, 0x4032, 0x41}},
         {{0, ring_fds_read, 0x4032, 0x41, 0}, {0, ring_fds_write, 0x4025, 0x2E, 0},
          {0, ring_fds_read, 0x4032, 0x41, 0}}},
        {"ram.interp in one 1 KB chunk keeps the first PC",
         {{2, ring_ram_interp, 0x0456, 0x0400}, {2, ring_ram_interp, 0x0470, 0x0400},
          {2, ring_ram_interp, 0x0801, 0x0800}},
         {{2, ring_ram_interp, 0x0456, 0x0400, 1}, {2, ring_ram_interp, 0x0801, 0x0800, 0}}},
        {"fds.env keeps the envelope and shows the latest gain",
         {{0, ring_fds_env, 1, 10}, {0, ring_fds_env, 1, 12}, {0, ring_fds_env, 0, 12}},
         {{0, ring_fds_env, 1, 12, 1}, {0, ring_fds_env, 0, 12, 0}}},
        {"other kinds never fold",
         {{0, ring_fds_write, 0x4025, 0x2E}, {0, ring_fds_write, 0x4025, 0x2E}},
         {{0, ring_fds_write, 0x4025, 0x2E, 0}, {0, ring_fds_write, 0x4025, 0x2E, 0}}},
    };
    for (const FoldCase& fold : cases) {
        SCOPED_TRACE(fold.name);
        // All cases share one fixture, so without this reset the records and kind totals of one
        // case would leak into the next.
        evring_reset();
        for (const Step& step : fold.steps) {
            // Has to follow the reset, which sets the frame number back to 0.
            machine_frame_number = step.frame;
            evring_record(step.kind, step.a, step.b);
        }
        const std::vector<Held> held = held_records();
        // Stops here on a size mismatch, since the loop below indexes both vectors by the same i.
        ASSERT_EQ(held.size(), fold.held.size());
        for (size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(held[i].frame, fold.held[i].frame) << i;
            EXPECT_EQ(held[i].kind, fold.held[i].kind) << i;
            EXPECT_EQ(held[i].a, fold.held[i].a) << i;
            EXPECT_EQ(held[i].b, fold.held[i].b) << i;
            EXPECT_EQ(held[i].c, fold.held[i].c) << i;
        }
        // Totals count every event, folded repeats included.
        uint64_t per_kind = 0;
        // In the first case two steps leave one record with c = 1, yet the sum is 2.
        for (uint32_t kind = 0; kind < ring_kind_count; ++kind) per_kind += evring_kind_total(kind);
        EXPECT_EQ(per_kind, fold.steps.size());
    }
}

TEST_F(EventRingRecord, RecordsCarryTheCycleAndFrameOfTheirFirstOccurrence) {
    machine_frame_number = 7;
    // Too large for 32 bits, so a truncated cycle stamp would show up.
    clock_bus.hw.cycles = 123456789012ull;
    evring_record(ring_ram_interp, 0x0300, 0x0000);
    // The second event folds 50 cycles later, and the record must still show the earlier cycle and
    // address.
    clock_bus.hw.cycles += 50;
    evring_record(ring_ram_interp, 0x0310, 0x0000);
    RingEvent e;
    ASSERT_TRUE(evring_get(0, e));
    EXPECT_EQ(e.cycle, 123456789012ull);
    EXPECT_EQ(e.frame, 7u);
    EXPECT_EQ(e.a, 0x0300);
    EXPECT_EQ(e.c, 1u);
}

TEST_F(EventRingRecord, WhileSuppressedNothingIsRecordedOrCounted) {
    evring_record(ring_fds_write, 0x4025, 1);
    evring_suppress = 1;
    evring_record(ring_fds_write, 0x4025, 2);
    evring_record(ring_fds_read, 0x4030, 2);
    evring_record_full(ring_state, 0, 1, 2);
    evring_suppress = 0;
    EXPECT_EQ(evring_total(), 1u);
    EXPECT_EQ(evring_kind_total(ring_fds_write), 1u);
    EXPECT_EQ(evring_kind_total(ring_fds_read), 0u);
    EXPECT_EQ(evring_kind_total(ring_state), 0u);
    RingEvent e;
    // Index 1 equals the total, so it is already out of range.
    EXPECT_FALSE(evring_get(1, e));
}

TEST_F(EventRingRecord, KindsAboveTheTableAreIgnored) {
    // ring_kind_count is the first value past the valid kinds, which tests the boundary itself.
    evring_record(ring_kind_count, 1, 2);
    evring_record_full(1000, 1, 2, 3);
    EXPECT_EQ(evring_total(), 0u);
    EXPECT_EQ(evring_kind_total(ring_kind_count), 0u);
    EXPECT_STREQ(evring_kind_name(ring_kind_count), "?");
    EXPECT_STREQ(evring_kind_name(ring_replay), "replay");
    EXPECT_STREQ(evring_kind_name(ring_none), "none");
}

TEST_F(EventRingRecord, RecordFullSetsTheNewestRecordsThirdValueAlsoAfterAFold) {
    evring_record_full(ring_fds_wrun, 12, 0x01000010, 40);
    RingEvent e;
    ASSERT_TRUE(evring_get(0, e));
    EXPECT_EQ(e.c, 40u);

    evring_record(ring_fds_env, 1, 5);
    evring_record_full(ring_fds_env, 1, 6, 77);  // folds, then c := 77
    // Three calls make two records, because the third folds into the second.
    EXPECT_EQ(evring_total(), 2u);
    ASSERT_TRUE(evring_get(1, e));
    EXPECT_EQ(e.b, 6u);
    EXPECT_EQ(e.c, 77u);
}

TEST_F(EventRingRecord, ASaturatedRepeatCountStartsAFreshRecord) {
    // Seeding c two steps short of wrapping reaches the limit with one fold instead of billions.
    evring_record_full(ring_fds_read, 0x4031, 0x55, 0xFFFFFFFEu);
    evring_record(ring_fds_read, 0x4031, 0x55);  // c reaches 0xFFFFFFFF
    evring_record(ring_fds_read, 0x4031, 0x55);  // may not wrap to 0
    RingEvent e;
    ASSERT_EQ(evring_total(), 2u);
    ASSERT_TRUE(evring_get(0, e));
    EXPECT_EQ(e.c, 0xFFFFFFFFu);
    ASSERT_TRUE(evring_get(1, e));
    EXPECT_EQ(e.c, 0u);
}

TEST_F(EventRingRecord, PowerOnStartsANewEpochOverTheSameSlots) {
    evring_record(ring_video, 256, 0);
    evring_record(ring_video, 320, 1);
    // A nonzero frame makes it visible that the reset clears it.
    machine_frame_number = 9;
    evring_reset();
    EXPECT_EQ(machine_frame_number, 0u);
    EXPECT_EQ(evring_total(), 0u);
    EXPECT_EQ(evring_kind_total(ring_video), 0u);
    RingEvent e;
    EXPECT_FALSE(evring_get(0, e));
    evring_record(ring_state, 1, 0);
    ASSERT_TRUE(evring_get(0, e));
    EXPECT_EQ(e.kind, ring_state);
    // The second record from before the reset must stay unreachable, even though index 0 is in use
    // again.
    EXPECT_FALSE(evring_get(1, e));
}
