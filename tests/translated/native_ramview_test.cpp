// RAM views on tests/asm/native_ram_routine.s with a view table of this
// executable's own (the program's build compiles none): validation,
// rejection, invalidation by stores, the exit after a view's own store, the
// unusable views, the list, the snapshot state and the capture log's
// volatile stores. The views run their blocks on the interpreter, so a run
// with views must give exactly the cycles of a run without them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/bus.h"
#include "core/capture_log.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "core/ramview.h"
#include "machine/machine.h"
#include "records/evring.h"
#include "translated_harness.h"

namespace {

// A block's code as translated code would run it: instruction after
// instruction until pc leaves the block.
template <uint16_t First, uint16_t Last>
void run_block() {
    do cpu_interpret_one();
    while (cpu.pc >= First && cpu.pc <= Last && !leave_native && !cpu.jammed);
}

const uint16_t entry_0300[] = {0x0300};
const uint16_t entry_0320[] = {0x0320};
const uint16_t entry_0180[] = {0x0180};
const uint16_t entry_0900[] = {0x0900};

const RamViewRun run_0300_2[] = {{0x0300, 2}};
const RamViewRun run_0300_7[] = {{0x0300, 7}};
const RamViewRun run_0320_5[] = {{0x0320, 5}};
const RamViewRun run_0180_2[] = {{0x0180, 2}};
const RamViewRun run_0300_1[] = {{0x0300, 1}};
const RamViewRun run_0300_0[] = {{0x0300, 0}};

const uint8_t wrong_immediate[] = {0xA9, 0x22};
const uint8_t routine_a[] = {0xA9, 0x11, 0x85, 0x10, 0xE6, 0x11, 0x60};
const uint8_t routine_b[] = {0xEE, 0x24, 0x03, 0x60, 0x00};
const uint8_t stack_routine[] = {0xE8, 0x60};

constexpr RamView make_view(void (*run)(), const uint16_t* entry, const RamViewRun* runs, const uint8_t* expected,
                            uint32_t hash) {
    return {run, entry, runs, expected, 1, 1, hash, hash ^ 0xFFFF0000u};
}

const RamView view_wrong = make_view(run_block<0x0300, 0x0306>, entry_0300, run_0300_2, wrong_immediate, 0xA0000000);
const RamView view_a = make_view(run_block<0x0300, 0x0306>, entry_0300, run_0300_7, routine_a, 0xA1000000);
const RamView view_b = make_view(run_block<0x0320, 0x0323>, entry_0320, run_0320_5, routine_b, 0xB0000000);
const RamView view_stack = make_view(run_block<0x0180, 0x0181>, entry_0180, run_0180_2, stack_routine, 0xC0000000);
const RamView view_outside = make_view(run_block<0x0900, 0x0900>, entry_0900, run_0300_1, routine_a, 0xD0000000);
const RamView view_empty = make_view(run_block<0x0300, 0x0306>, entry_0300, run_0300_0, routine_a, 0xE0000000);

const RamView* const views[] = {&view_wrong, &view_a, &view_b, &view_stack, &view_outside, &view_empty};

}  // namespace

const RamViewTable ram_view_table = {views, 6};

namespace {

std::string list_text() {
    const std::string path = std::string(::testing::TempDir()) + "ram_view_list.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ramview_write_list(file);
    std::fclose(file);
    std::string text;
    file = std::fopen(path.c_str(), "r");
    char line[256];
    while (std::fgets(line, sizeof line, file)) text += line;
    std::fclose(file);
    std::remove(path.c_str());
    return text;
}

RunResult run_program(bool with_views) {
    Scenario scenario;
    scenario.cycles = 3000;
    return run_scenario(scenario, with_views);
}

TEST(RamViews, ValidateRejectAndInvalidateAsTheProgramRewritesItsCode) {
    const uint64_t exits_before = evring_kind_total(ring_view_exit);
    capture_clear();
    ASSERT_TRUE(ramview_capture_enable());
    run_program(true);
    // A: the wrong view is rejected and the right one validated; B: validated,
    // then its INC invalidates it while it runs; A again: still valid; B
    // again: rejected ($0324 changed), interpreted, and its INC makes the
    // rejected view unknown again; the store to $0301 invalidates A; A a
    // third time: both views rejected, so it is interpreted.
    EXPECT_EQ(ramview_usable_count(), 3u);
    EXPECT_EQ(ramview_stats.entries, 3u);
    EXPECT_EQ(ramview_stats.validated, 2u);
    EXPECT_EQ(ramview_stats.rejected, 4u);
    EXPECT_EQ(ramview_stats.invalidated, 2u);
    EXPECT_EQ(ramview_stats.exits_after_store, 1u);
    EXPECT_EQ(evring_kind_total(ring_view_exit) - exits_before, 1u);
    EXPECT_EQ(ramview_stats.ram_instructions, 2u + 4u + 2u);
    EXPECT_GT(ramview_stats.cycles, 0u);
    // Stores no view expected: the INC of $0324 and the new operand at $0301,
    // each under the image of the first view covering the byte.
    std::string log = capture_log_text("game");
    EXPECT_NE(log.find("volatile 0324 01 4FFF0000 1\n"), std::string::npos);
    EXPECT_NE(log.find("volatile 0301 55 5FFF0000 1\n"), std::string::npos);
    EXPECT_EQ(list_text(),
              "# RAM views: index hash first-last entries folded-bytes runs state\n"
              "view 0 A0000000 0300-0300 1 2 1 invalid\n"
              "view 1 A1000000 0300-0300 1 7 1 invalid\n"
              "view 2 B0000000 0320-0320 1 5 1 unknown\n"
              "view 3 C0000000 0180-0180 1 2 1 unusable\n"
              "view 4 D0000000 0900-0900 1 1 1 unusable\n"
              "view 5 E0000000 0300-0300 1 0 1 unusable\n");
    capture_clear();
}

TEST(RamViews, RunTheSameCyclesAsTheInterpreter) {
    const RunResult with_views = run_program(true);
    const RunResult interpreted = run_program(false);
    EXPECT_GT(with_views.native_cycles, 0u);
    EXPECT_EQ(with_views.cycle_text, interpreted.cycle_text);
    EXPECT_EQ(with_views.ram, interpreted.ram);
}

TEST(RamViews, AStoreOfTheSameValueLeavesAViewValid) {
    load_test_image();
    for (int i = 0; i < 7; ++i) machine_cpu_ram()[0x300 + i] = routine_a[i];
    ASSERT_EQ(ramview_lookup(0x0300), 1);
    cpu_write(0x0301, 0x11);  // the bus calls the watch only for a changed byte
    EXPECT_EQ(ramview_lookup(0x0300), 1);
    EXPECT_EQ(ramview_stats.invalidated, 0u);
    cpu_write(0x0301, 0x12);
    EXPECT_EQ(ramview_stats.invalidated, 1u);
    EXPECT_EQ(ramview_left_early, 1);
}

TEST(RamViews, SnapshotStatesRoundTripAndBadStatesBecomeUnknown) {
    load_test_image();
    for (int i = 0; i < 7; ++i) machine_cpu_ram()[0x300 + i] = routine_a[i];
    ASSERT_EQ(ramview_lookup(0x0300), 1);
    ASSERT_EQ(ramview_state_size(), 6u);
    uint8_t saved[6];
    ramview_state_save(saved);
    EXPECT_EQ(saved[0], view_invalid);
    EXPECT_EQ(saved[1], view_valid);
    EXPECT_EQ(saved[3], view_unusable);
    ramview_state_reset();
    EXPECT_NE(list_text().find("view 1 A1000000 0300-0300 1 7 1 unknown"), std::string::npos);
    const uint8_t odd[6] = {7, view_valid, view_invalid, view_unknown, view_valid, 200};
    ramview_state_load(odd);
    uint8_t loaded[6];
    ramview_state_save(loaded);
    EXPECT_EQ(loaded[0], view_unknown);
    EXPECT_EQ(loaded[1], view_valid);
    EXPECT_EQ(loaded[2], view_invalid);
    EXPECT_EQ(loaded[3], view_unusable);  // a snapshot cannot make a view usable
    EXPECT_EQ(loaded[5], view_unusable);
    ramview_state_load(saved);
    ramview_state_save(loaded);
    EXPECT_EQ(0, std::memcmp(saved, loaded, sizeof saved));
}

TEST(RamViews, TheWatchMapMarksEveryCoveredByteOfTheUsableViews) {
    load_test_image();
    EXPECT_EQ(bus_watch_map[0x0300], 1);
    EXPECT_EQ(bus_watch_map[0x0306], 1);
    EXPECT_EQ(bus_watch_map[0x0324], 1);
    EXPECT_EQ(bus_watch_map[0x0307], 0);
    EXPECT_EQ(bus_watch_map[0x0180], 0);  // the stack-page view is unusable
    EXPECT_EQ(ramview_lookup(0x0900), -1);
    EXPECT_EQ(ramview_lookup(0x0180), -1);
}

}  // namespace
