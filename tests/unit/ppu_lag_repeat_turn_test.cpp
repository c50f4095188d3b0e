// A poll loop's turns logged in one step (ppu_lag_repeat_turn) must leave
// the lag's log as logging each turn would: every run, bus-site cell and
// answered read of the turn once more per turn, each turn its half-dots
// later than the one before, after whatever the log held before the turn.
// The cases cover an odd number of cells and repeats long enough for the
// copy to take many steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/ppu_lag.h"

namespace {

struct RepeatCase {
    uint32_t runs, cells, reads;  // what the turn logged
    uint32_t halves;              // its owed half-dots
    uint32_t turns;               // repeats logged in one step
};

constexpr RepeatCase repeat_cases[] = {
    {2, 6, 1, 42, 1},    // translated $2002 turn, one repeat
    {2, 6, 1, 42, 277},  // the same, many
    {2, 0, 1, 42, 300},  // interpreted $2002 turn: no cells
    {1, 7, 1, 42, 5},    // an odd number of cells
    {3, 5, 2, 30, 33},   // several reads
};

uint64_t site_rows[3][8];

// Appends `count` runs, cells and reads from the owed offset on, a cycle apart.
void log_entries(uint32_t runs, uint32_t cells, uint32_t reads, uint32_t salt) {
    for (uint32_t i = 0; i < runs; ++i)
        ppu_lag_runs[ppu_lag.runs++] = {(ppu_lag.pending + 6 * i) | (i == 0 ? ppu_lag_no_tail : 0), 1 + i + salt};
    for (uint32_t i = 0; i < cells; ++i) ppu_lag_log_cells_at(site_rows[(i + salt) % 3], ppu_lag.pending + 6 * i);
    for (uint32_t i = 0; i < reads; ++i)
        ppu_lag_read_log[ppu_lag.reads++] = {ppu_lag.pending + 6 * i + 1, ppu_lag.pending + 6 * i + 4};
}

}  // namespace

TEST(PpuLagRepeatTurn, LogsEveryTurnShiftedAsTheTurnBeforeIt) {
    for (const RepeatCase& c : repeat_cases) {
        SCOPED_TRACE("runs " + std::to_string(c.runs) + " cells " + std::to_string(c.cells) + " reads " +
                     std::to_string(c.reads) + " turns " + std::to_string(c.turns));
        ppu_lag_discard();
        // What the log held before the turn.
        ppu_lag.pending = 1000;
        log_entries(3, 2, 1, 1);
        ppu_lag.pending = 1100;
        ppu_lag.open_first = 1100;
        ppu_lag.open_count = 1;
        const PpuLagMark from = ppu_lag_mark();
        log_entries(c.runs, c.cells, c.reads, 0);
        // A turn whose open run stands a turn later (as a $2002 turn's does).
        ppu_lag.pending += c.halves;
        ppu_lag.open_first += c.halves;
        const PpuLagMark to = ppu_lag_mark();
        ppu_lag_repeat_turn(from, c.turns);

        EXPECT_EQ(ppu_lag.pending, to.pending + c.turns * c.halves);
        EXPECT_EQ(ppu_lag.open_first, to.open_first + c.turns * c.halves);
        ASSERT_EQ(ppu_lag.runs, to.runs + c.turns * c.runs);
        ASSERT_EQ(ppu_lag.cells, to.cells + c.turns * c.cells);
        ASSERT_EQ(ppu_lag.reads, to.reads + c.turns * c.reads);
        for (uint32_t turn = 1; turn <= c.turns; ++turn) {
            const uint32_t shift = turn * c.halves;
            for (uint32_t i = 0; i < c.runs; ++i) {
                const PpuLagRun& logged = ppu_lag_runs[from.runs + turn * c.runs + i];
                const PpuLagRun& turn_run = ppu_lag_runs[from.runs + i];
                ASSERT_EQ(logged.first, turn_run.first + shift) << "turn " << turn << " run " << i;
                ASSERT_EQ(logged.count, turn_run.count) << "turn " << turn << " run " << i;
            }
            for (uint32_t i = 0; i < c.cells; ++i) {
                const uint32_t cell = from.cells + turn * c.cells + i;
                ASSERT_EQ(ppu_lag_cell_offsets[cell], ppu_lag_cell_offsets[from.cells + i] + shift)
                    << "turn " << turn << " cell " << i;
                ASSERT_EQ(ppu_lag_cell_sites[cell], ppu_lag_cell_sites[from.cells + i])
                    << "turn " << turn << " cell " << i;
            }
            for (uint32_t i = 0; i < c.reads; ++i) {
                const PpuLagRead& logged = ppu_lag_read_log[from.reads + turn * c.reads + i];
                const PpuLagRead& turn_read = ppu_lag_read_log[from.reads + i];
                ASSERT_EQ(logged.start, turn_read.start + shift) << "turn " << turn << " read " << i;
                ASSERT_EQ(logged.end, turn_read.end + shift) << "turn " << turn << " read " << i;
            }
        }
        // What the log held before the turn stays.
        EXPECT_EQ(ppu_lag_runs[0].first, 1000u | ppu_lag_no_tail);
        EXPECT_EQ(ppu_lag_cell_offsets[1], 1006u);
        EXPECT_EQ(ppu_lag_read_log[0].end, 1004u);
    }
    ppu_lag_discard();
}
