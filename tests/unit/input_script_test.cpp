// Input scripts: the line format, the four step kinds, the order in which
// steps take effect, cheat commands, refusals and the window feed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/clock.h"
#include "runtime/cheats.h"
#include "runtime/disk_control.h"
#include "runtime/input_script.h"
#include "test_machine.h"

namespace {

// Each test works on its own temporary script file, while the script, the cheat schedule and the
// disk events outlive a test. The cheats are cleared on both sides of a test; the disk events are
// only counted, so that the expected summary can allow for them.
class InputScript : public ::testing::Test {
protected:
    void SetUp() override {
        // mkstemp writes the chosen name over the six X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/input_script_XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        path = pattern;
        cheat_clear_schedule();
        // None of the scripts that load here has a disk command, so the count taken now still
        // holds for each summary a test compares.
        disk_events_before = disk_event_count();
    }
    void TearDown() override {
        std::remove(path.c_str());
        cheat_clear_schedule();
    }

    // What a load prints: its disk events count those scheduled before it
    // (by the command line, or by an earlier test in this process).
    std::string summary(int steps, int cheat_commands) const {
        return "input: " + std::to_string(steps) + " steps, " + std::to_string(disk_events_before) + " disk events, " +
               std::to_string(cheat_commands) + " cheat commands from " + path + "\n";
    }

    // Loads text as a script; returns what the load printed on standard
    // output and error.
    bool load(const std::string& text, std::string* out = nullptr, std::string* err = nullptr) {
        // Mode "w" empties the file first, so a second load in one test replaces the earlier
        // script instead of adding to it.
        FILE* file = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), file);
        std::fclose(file);
        // Both captures are ended before the function returns, whatever the load answered, since
        // only one capture of a stream can be active at a time.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = input_script_load(path.c_str());
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        if (out) *out = printed;
        if (err) *err = errors;
        return ok;
    }

    // Steps the script up to frame f and returns what it gives there. The tests ask for frames in
    // ascending order after a load, as a run would. The result starts zeroed, so a field the step
    // leaves alone reads as 0.
    InputScriptFrame frame(int64_t f) {
        InputScriptFrame out{};
        input_script_step(f, out);
        return out;
    }

    std::string path;
    size_t disk_events_before = 0;
};

}  // namespace

// Buttons add up by bit: A 0x80, B 0x40, SELECT 0x20, START 0x10, UP 0x08, DOWN 0x04, so SELECT,
// START, UP and DOWN give 0x3C. In the extended word L is 1 and R is 2. Without a port prefix a
// command means port 1, which is index 0 here.
TEST_F(InputScript, ControllerCommands) {
    struct Case {
        const char* command;
        int port;        // the port whose game byte changes
        uint8_t pad;     // the game's pad byte of that port
        uint32_t ext;    // the extended word of that port
    } cases[] = {
        {"A+B", 0, 0xC0, 0},
        {"a b", 0, 0xC0, 0},
        {"select\tStart+up+DOWN", 0, 0x3C, 0},
        {"2:START", 1, 0x10, 0},
        {"4:A", 3, 0x80, 0},
        {"1:", 0, 0x00, 0},
        {"-", 0, 0x00, 0},
        {"l2:a", 1, 0x80, 0},     // latched
        {"X1:L R", 0, 0x00, 3},
        {"x3:r", 2, 0x00, 2},
        {"l1:=", 0, 0x00, 0},
        {"X2:-", 1, 0x00, 0},
    };
    for (const Case& c : cases) {
        // Each load must also drop what the script before it set. After "l2:a" has latched port 2,
        // for instance, the next case expects 0 there.
        ASSERT_TRUE(load(std::string("0 ") + c.command + "\n")) << c.command;
        const InputScriptFrame f = frame(0);
        // All four ports are compared, so a button that lands on a second port fails as well as
        // one that is missing.
        for (int port = 0; port < 4; ++port) {
            EXPECT_EQ(f.game_pads[port], port == c.port ? c.pad : 0) << c.command << " port " << port;
            EXPECT_EQ(f.ext_words[port], port == c.port ? c.ext : 0u) << c.command << " port " << port;
        }
    }
}

TEST_F(InputScript, StepsTakeEffectInFileOrderFromTheirFrame) {
    std::string out;
    // Eight lines give five steps: the comment, the empty line and the line of blanks are not
    // counted. The frame-130 line also has leading spaces, a tab as separator and a carriage
    // return before its newline.
    ASSERT_TRUE(load("# a comment\n"
                     "\n"
                     "   \t\n"
                     "120 2:START\n"
                     "121 2:-\n"
                     "  130\t1:B\r\n"
                     "140 1:A\n"
                     "135 1:SELECT\n",     // waits behind the frame-140 line
                     &out));
    EXPECT_EQ(out, summary(5, 0));
    EXPECT_EQ(frame(119).game_pads[1], 0x00);
    EXPECT_EQ(frame(120).game_pads[1], 0x10);
    EXPECT_EQ(frame(121).game_pads[1], 0x00);
    EXPECT_EQ(frame(130).game_pads[0], 0x40);
    EXPECT_EQ(frame(135).game_pads[0], 0x40) << "the SELECT line waits for the A line";
    EXPECT_EQ(frame(139).game_pads[0], 0x40);
    // Both waiting lines take effect in this one call, A first and then SELECT. The later one
    // replaces the byte, so the result is 0x20 and not 0xA0.
    EXPECT_EQ(frame(140).game_pads[0], 0x20);
    EXPECT_EQ(frame(400).pads[0], 0x20) << "values stay until a later step changes them";
}

TEST_F(InputScript, LatchCoversThePadByteUntilReleased) {
    ASSERT_TRUE(load("5 3:B\n10 L3:A\n15 3:SELECT\n20 L3:=\n"));
    EXPECT_EQ(frame(5).game_pads[2], 0x40);
    EXPECT_EQ(frame(10).game_pads[2], 0x80);
    EXPECT_EQ(frame(15).game_pads[2], 0x80) << "the pad byte changes underneath";
    // The release uncovers the 0x20 set at frame 15 while the latch was on, not the 0x40 from
    // before the latch.
    EXPECT_EQ(frame(20).game_pads[2], 0x20);
    // The controller ports get the plain pad bytes of ports 1 and 2.
    ASSERT_TRUE(load("0 1:A\n0 L1:B\n0 2:START\n"));
    // Three steps share frame 0, and a single call must apply them all.
    const InputScriptFrame f = frame(0);
    EXPECT_EQ(f.game_pads[0], 0x40);
    EXPECT_EQ(f.pads[0], 0x80);
    EXPECT_EQ(f.pads[1], 0x10);
}

TEST_F(InputScript, CheatCommandsAreScheduled) {
    test_machine_boot({0x4C, 0x00, 0x80});
    std::string out;
    // Keywords ignore case, the $ is optional, numbers are hexadecimal (22 is stored as 0x22) and
    // a trailing comment is dropped. These lines count as cheat commands, which leaves the step
    // count at 0.
    ASSERT_TRUE(load("7 hold 10 05\n8 Poke $11 22 # comment\n9 UNHOLD 10\n", &out));
    EXPECT_EQ(out, summary(0, 3));
    // Cleared by hand so that the 0 seen at frame 6 shows the hold has not begun, whatever the RAM
    // held before.
    clock_bus.hw.ram[0x10] = 0;
    cheat_run_frame(6);
    EXPECT_EQ(clock_bus.hw.ram[0x10], 0);
    cheat_run_frame(7);
    EXPECT_EQ(clock_bus.hw.ram[0x10], 5);
    cheat_run_frame(8);
    EXPECT_EQ(clock_bus.hw.ram[0x11], 0x22);
    // Only the hold is counted; the poke of frame 8 leaves no entry behind.
    EXPECT_EQ(cheat_hold_count(), 1);
    cheat_run_frame(9);
    EXPECT_EQ(cheat_hold_count(), 0);
}

TEST_F(InputScript, RefusedScripts) {
    struct Case {
        const char* text;
        const char* message;  // after "<path>: "
    } cases[] = {
        {"0 A\n3 poke 2000 1\n", "cheat: $2000-$2000 is not RAM ($0000-$1FFF, $6000-$DFFF): poke 2000 1\n"},
        {"3 HOLD_MAX 10\n", "cheat: bad byte value: HOLD_MAX 10\n"},
        {"3 unhold 10 extra", "cheat: trailing text: unhold 10 extra"},
        {"30 DISK_PRESS\n", "bad disk command: DISK_PRESS\n"},
        {"30 DISK_SELECT\n", "bad disk command: DISK_SELECT\n"},
    };
    // The message repeats the offending line as it was read. The unhold text has no newline at its
    // end, so its expected message has none either.
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_FALSE(load(c.text, &out, &err)) << c.text;
        EXPECT_EQ(err, path + ": " + c.message) << c.text;
        EXPECT_EQ(out, "") << c.text;
        // A refusal covers the whole script: in the first case the valid "0 A" before the bad line
        // must not stay in force.
        EXPECT_FALSE(input_script_loaded());
    }
    std::string err;
    testing::internal::CaptureStderr();
    // Called directly, because the load helper would first write the fixture's own file.
    EXPECT_FALSE(input_script_load("/nonexistent/script.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read /nonexistent/script.txt\n");
}

// A line that is no step is refused with its number, never counted as one
// that presses nothing (or passed over).
TEST_F(InputScript, LinesThatAreNoStepAreRefusedByNumber) {
    struct Case {
        const char* text;
        const char* message;  // after "<path>:"
    } cases[] = {
        {"0 FOO+BAR+TURBO\n", "1: not a controller step: 0 FOO+BAR+TURBO\n"},
        {"0 A\n0 5:A\n", "2: not a controller step: 0 5:A\n"},
        {"0 left right nothing\n", "1: not a controller step: 0 left right nothing\n"},
        {"0 X1 A\n", "1: not a controller step: 0 X1 A\n"},
        {"0 1:-A\n", "1: not a controller step: 0 1:-A\n"},
        {"0 x3:r q\n", "1: not a controller step: 0 x3:r q\n"},
        {"0 disk_eject\n", "1: not a controller step: 0 disk_eject\n"},
        {"-5 START\n", "1: not a frame number: -5 START\n"},
        {"A\n", "1: not a frame number: A\n"},
        {"5START\n", "1: not a frame number: 5START\n"},
        {"\x01\xff\x80 junk\n", "1: not a frame number: \x01\xff\x80 junk\n"},
        {"# fine\n99999999999999999999 A\n", "2: frame number out of range: 99999999999999999999 A\n"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_FALSE(load(c.text, &out, &err)) << c.text;
        EXPECT_EQ(err, path + ":" + c.message) << c.text;
        EXPECT_FALSE(input_script_loaded());
    }
}

TEST_F(InputScript, OverlongLineIsNotReadAsTwo) {
    // 255 characters of comment, then text that would read as a step.
    const std::string line = "#" + std::string(254, 'x') + "7 1:START\n";
    std::string out;
    ASSERT_TRUE(load(line + "8 1:A\n", &out));
    EXPECT_EQ(out, summary(1, 0));
    EXPECT_EQ(frame(7).game_pads[0], 0);
    EXPECT_EQ(frame(8).game_pads[0], 0x80);
}

TEST_F(InputScript, WindowFeed) {
    ASSERT_TRUE(load("0 1:A\n0 L1:B\n0 X2:R\n5 2:START\n"));
    // The 9s mark bytes nobody has written: they must survive while the feed is off and be
    // replaced on all ports, even those without a step, once it is on.
    uint8_t pads[4] = {9, 9, 9, 9};
    // The feed is off until the runtime main switches it on (for good).
    EXPECT_FALSE(cli_input_script_step(0, pads, 4));
    EXPECT_EQ(pads[0], 9);
    // No other test here makes this call, and it cannot be undone, so the check of the feed being
    // off has to come before it.
    input_script_enable_window_feed();
    ASSERT_TRUE(cli_input_script_step(0, pads, 4));
    EXPECT_EQ(pads[0], 0x80) << "latches have no effect in a window run";
    EXPECT_EQ(pads[1], 0);
    uint32_t words[4] = {7, 7, 7, 7};
    cli_input_script_ext_words(words, 4);
    EXPECT_EQ(words[0], 7u) << "only ports the script set are replaced";
    EXPECT_EQ(words[1], 2u);
    // A caller with two ports passes 2 as the count, and port 2's START from frame 5 arrives at
    // index 1.
    uint8_t two[2] = {};
    ASSERT_TRUE(cli_input_script_step(5, two, 2));
    EXPECT_EQ(two[1], 0x10);
}
