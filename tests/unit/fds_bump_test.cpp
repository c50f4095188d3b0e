// Automatic disk swap's bumps: a game that keeps polling an idle drive gets
// its disk put back, and on the next bump the next side; a user's own swap
// keeps bumps off until the game asks for a disk again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cartridge/fds_disk.h"
#include "cartridge/fds_hle.h"
#include "fds_test_disk.h"
#include "records/clock_bus_state.h"

namespace {

constexpr uint16_t check_address = 0xE010;

void set_auto_swap(uint8_t value, uint32_t sides) {
    const uint8_t cli[2] = {value, fds_hle_not_given};
    fds_hle_set_source(fds_hle_cli, cli);
    fds_hle_set_anchor({uint16_t(value == fds_hle_not_given ? 0 : check_address), 0, sides, sides});
    fds_hle_resolve();
}

// The BIOS's disk-ID check running: its first two bytes read on
// consecutive cycles.
void disk_id_request() {
    clock_bus.hw.cycles += 10;
    fds_hle_id_check(check_address);
    clock_bus.hw.cycles += 1;
    fds_hle_id_check(check_address + 1);
}

// A script of frames, words separated by blanks: "a" a frame with disk
// activity, "pN" N frames polling the drive status, "qN" N frames without
// status reads, "i" a frame with a disk-ID request, "uS" the user puts in
// side S (taking out what is in).
void run(const std::string& script) {
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        const int n = word.size() > 1 ? std::atoi(word.c_str() + 1) : 1;
        switch (word[0]) {
        case 'u':
            fds_eject();
            ASSERT_TRUE(fds_insert(n)) << word;
            break;
        case 'a':
            fds_hle_note_data();
            fds_hle_end_frame();
            break;
        case 'i':
            disk_id_request();
            fds_hle_end_frame();
            break;
        case 'p':
        case 'q':
            for (int i = 0; i < n; ++i) {
                if (word[0] == 'p') fds_hle_note_status_read();
                fds_hle_end_frame();
            }
            break;
        default: FAIL() << "unknown word " << word;
        }
    }
}

struct Case {
    const char* name;
    int sides;
    int first_side;
    const char* script;
    int side;  // in the drive at the end, -1 empty
    uint32_t bumps;
    uint32_t swaps;
};

const Case cases[] = {
    {"19 polling frames are not yet a bump", 2, 1, "a p19", 1, 0, 0},
    {"the 20th takes the disk out", 2, 1, "a p20 q9", -1, 0, 0},
    {"and 10 frames later puts the same side back", 2, 1, "a p20 q10", 1, 1, 0},
    {"the next bump puts in the next side", 3, 1, "a p20 q10 a p20 q10", 2, 1, 1},
    {"wrapping to side 0 after the last", 3, 2, "a p20 q10 a p20 q10", 0, 1, 1},
    {"and on round the sides", 3, 2, "a p20 q10 a p20 q10 a p20 q10", 1, 1, 2},
    {"a disk-ID request starts again with the same side", 3, 1, "a p20 q10 i p79 q10", 1, 2, 0},
    {"activity restarts the polling count", 2, 0, "a p19 a p19", 0, 0, 0},
    {"30 quiet frames keep the count", 2, 0, "a p10 q30 p10 q10", 0, 1, 0},
    {"past 30 quiet frames the count starts again", 2, 0, "a p10 q31 p19", 0, 0, 0},
    {"no bump without a bump-arming frame", 2, 0, "p40", 0, 0, 0},
    {"after a user's insert activity does not arm", 2, 0, "u1 a p40", 1, 0, 0},
    {"until the next disk-ID request", 2, 0, "u1 a p40 i p79 q10", 1, 1, 0},
    {"a user's insert during the wait drops the bump", 2, 0, "a p20 u1 q10", 1, 0, 0},
};

class FdsBump : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { set_auto_swap(fds_hle_not_given, 0); }
};

TEST_P(FdsBump, Script) {
    const Case& c = GetParam();
    std::vector<std::vector<uint8_t>> sides;
    for (int i = 0; i < c.sides; ++i) sides.push_back(fds_test::plain_side(uint8_t(i), {uint8_t(i)}));
    ASSERT_TRUE(fds_test::load_disk(fds_test::fwnes(sides)));
    set_auto_swap(1, uint32_t(c.sides));
    ASSERT_TRUE(fds_hle_status().auto_swap_active);
    fds_eject_tagged(0);
    ASSERT_TRUE(fds_insert_tagged(c.first_side, 0));

    run(c.script);
    EXPECT_EQ(fds_current_side(), c.side);
    EXPECT_EQ(fds_hle.bumps_done, c.bumps);
    EXPECT_EQ(fds_hle.swaps_done, c.swaps);
}

INSTANTIATE_TEST_SUITE_P(Scripts, FdsBump, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

}  // namespace
