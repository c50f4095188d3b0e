// The early stop's rules on made-up frames: it must stop on a jam and on a
// machine standing still, and never while a verdict could still change.
#include <gtest/gtest.h>

#include "rom_watch.h"

namespace {

RomFrameView view(uint8_t content, bool jammed = false) { return {jammed, 0xC123, std::vector<uint8_t>(64, content)}; }

const Verdict running{VerdictState::running, ""};
const Verdict failing{VerdictState::failed, "result code 0"};
const Verdict passed{VerdictState::passed, ""};
const Verdict reset_wanted{VerdictState::reset_wanted, ""};

}  // namespace

TEST(RomWatch, StopsOnAJamUnlessTheVerdictCanStillChange) {
    RomWatch watch;
    EXPECT_EQ(rom_watch_step(watch, view(1), running, 1), "");
    EXPECT_EQ(rom_watch_step(watch, view(2, true), running, 2), "the CPU jammed at $C123 by frame 2");
    // Passed already, or waiting for the reset button the runner presses.
    EXPECT_EQ(rom_watch_step(watch, view(2, true), passed, 3), "");
    EXPECT_EQ(rom_watch_step(watch, view(2, true), reset_wanted, 4), "");
}

TEST(RomWatch, StopsOnlyAfterTheWholeWindowStandsStill) {
    for (const Verdict& verdict : {running, failing}) {
        RomWatch watch;
        int frame = 1;
        EXPECT_EQ(rom_watch_step(watch, view(7), verdict, frame++), "");
        for (int i = 1; i < rom_frozen_frames; ++i) ASSERT_EQ(rom_watch_step(watch, view(7), verdict, frame++), "");
        EXPECT_NE(rom_watch_step(watch, view(7), verdict, frame).find("stood still"), std::string::npos);
    }
}

TEST(RomWatch, AnyChangeOrAPassRestartsTheWindow) {
    RomWatch watch;
    int frame = 1;
    for (int i = 0; i < rom_frozen_frames; ++i) ASSERT_EQ(rom_watch_step(watch, view(7), running, frame++), "");
    EXPECT_EQ(rom_watch_step(watch, view(8), running, frame++), "");  // one byte moved
    for (int i = 0; i < rom_frozen_frames - 1; ++i) ASSERT_EQ(rom_watch_step(watch, view(8), running, frame++), "");
    EXPECT_EQ(rom_watch_step(watch, view(8), passed, frame++), "");  // a still machine that passed runs on
    for (int i = 0; i < rom_frozen_frames; ++i) ASSERT_EQ(rom_watch_step(watch, view(8), running, frame++), "");
    EXPECT_NE(rom_watch_step(watch, view(8), running, frame), "");
}
