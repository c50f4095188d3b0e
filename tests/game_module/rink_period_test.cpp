// The rink memory and its file, and the period-length patch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_machine.h"
#include "game/vek_capture.h"
#include "game/vek_frame_end.h"
#include "game/vek_game_values.h"
#include "game/vek_lifecycle.h"
#include "game/vek_options.h"
#include "game/vek_rink.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

namespace fs = std::filesystem;

namespace {

class RinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CTest runs the tests side by side: a data folder per test.
        home = fs::path(::testing::TempDir()) /
               (std::string("rink_home_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A file left by an earlier run would pass for one this test saved.
        fs::remove_all(home);
        fs::create_directories(home);
        // Points the rink file into this test's folder, so the user's own data is not touched.
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        module_reset();
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    fs::path file() const { return home / "VekPlinth" / "rink.bin"; }

    // The game in play on the rink: state 5, mode 6, camera at x.
    static void in_play(int camera_x) {
        fake.ram[0x18] = 5;
        fake.ram[0x30] = 6;
        // The camera is stored low byte first: 300 becomes 44 and 1. The line scroll below must
        // agree with it in its low nine bits.
        fake.ram[0x40] = uint8_t(camera_x);
        fake.ram[0x41] = uint8_t(camera_x >> 8);
        fake.ram[0x42] = 0;
        for (int line = 0; line < 240; ++line) fake.scroll_x[line] = uint16_t(camera_x & 511);
    }
    // Marks every pixel opaque as well, so the colour counts as drawn background and not as
    // backdrop.
    static void paint(uint32_t colour) {
        for (int i = 0; i < 256 * 240; ++i) {
            fake.background[i] = colour;
            fake.opaque[i] = 1;
        }
    }
    // Two frame ends make the game values current; a third learns.
    static void learn_frames(int frames) {
        // Each frame end is followed by a fresh capture. Once the game values are current, a call
        // with one frame is enough to learn again.
        for (int f = 0; f < frames; ++f) {
            vek_frame_end(0);
            vek_mark_stale();
            vek_current_capture();
        }
    }
    // Counts the cells with any state set, whether opaque or backdrop.
    static long learned() {
        long count = 0;
        for (auto& row : vek_rink.state)
            for (uint8_t s : row) count += s != 0;
        return count;
    }

    fs::path home;
};

TEST_F(RinkTest, FileRoundTripAndDamagedFiles) {
    in_play(100);
    paint(0xFF203040u);
    learn_frames(3);
    ASSERT_GT(vek_rink.pending, 0);
    const long before = learned();
    ASSERT_TRUE(vek_rink_save());
    // The file is 8 bytes of magic, 327680 state bytes and four colour bytes per state: 8 + 327680
    // + 1310720 = 1638408.
    ASSERT_EQ(fs::file_size(file()), 1638408u);
    // Emptied first, so that the count and colour checked below can only come from the file.
    vek_rink_clear();
    vek_rink_load();
    EXPECT_EQ(learned(), before);
    // Columns are picture x plus the camera: with the camera at 100, column 120 was seen at x 20.
    EXPECT_EQ(vek_rink.colour[100][120], 0xFF203040u);

    struct Case {
        const char* what;
        size_t keep;  // bytes kept of the good file
        bool wrong_magic;
    };
    const Case cases[] = {{"short after the states", 8 + 327680, false},
                          {"short in the magic", 5, false},
                          {"another magic", 1638408, true}};
    std::vector<char> good(1638408);
    FILE* f = std::fopen(file().c_str(), "rb");
    ASSERT_EQ(std::fread(good.data(), 1, good.size(), f), good.size());
    std::fclose(f);
    for (const Case& c : cases) {
        std::vector<char> bytes(good.begin(), good.begin() + long(c.keep));
        // Changes the last byte of the magic and leaves the length right, so only the magic can
        // give the file away.
        if (c.wrong_magic) bytes[7] = '1';
        f = std::fopen(file().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // In the first case the memory still holds the good rink, so a refused file must empty it.
        // The second load starts from an empty memory and must not leave a partly read rink
        // behind.
        vek_rink_load();
        EXPECT_EQ(learned(), 0) << c.what;
        vek_rink_clear();
        vek_rink_load();
        EXPECT_EQ(learned(), 0) << c.what;
    }
}

// A column and its mirror add up to 831, so 0 and 831 stand for each other. A lookup succeeds if
// either is inside the memory and learned: 1023 is found by itself although its mirror, -192, is
// outside.
TEST_F(RinkTest, ColumnsAndTheirMirrorOutsideTheMemoryAreEmpty) {
    vek_rink.state[10][0] = rink_opaque;
    vek_rink.colour[10][0] = 0xFF010203u;
    vek_rink.state[10][1023] = rink_backdrop;
    vek_rink.state[10][831] = rink_opaque;
    uint8_t state = 0;
    uint32_t colour = 0;
    struct Case {
        int row, column;
        bool found;
    };
    const Case cases[] = {
        {10, 0, true},      {10, 1023, true},  {10, 831, true},  {10, 0 + 831, true},
        {10, -1, false},    {10, -488, false}, {10, 1024, false}, {10, 1511, false},
        {10, 832, false},   // mirror -1
        {-1, 0, false},     {480, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vek_rink_lookup(c.row, c.column, &state, &colour), c.found) << c.row << "," << c.column;
    EXPECT_TRUE(vek_rink_lookup(10, 831, &state, &colour));
    // Column 831 has its own state, so its own colour, still 0, must come back and not the
    // 0xFF010203 of its mirror.
    EXPECT_EQ(colour, vek_rink.colour[10][831]);
}

// A different arena or a fade is not learned over the known rink.
TEST_F(RinkTest, QuarterOfFourThousandKnownPixelsDifferingLearnsNothing) {
    in_play(100);
    paint(0xFF203040u);
    learn_frames(3);
    const uint32_t known = vek_rink.colour[100][200];
    // Now every known pixel differs, far more than a quarter, so the frame must leave the memory
    // alone.
    paint(0xFF999999u);
    learn_frames(1);
    EXPECT_EQ(vek_rink.colour[100][200], known);
    // A quarter less one pixel is learned.
    in_play(100);
    // Back to the known colour, so that only the pixels changed below differ.
    paint(0xFF203040u);
    const int total = 224 * 248;
    for (int n = 0, i = 0; n < total / 4 - 1; ++i) {
        const int line = 8 + i / 248, x = 8 + i % 248;
        fake.background[line * 256 + x] = 0xFF999999u;
        ++n;
    }
    learn_frames(1);
    EXPECT_EQ(vek_rink.colour[8][108], 0xFF999999u);
}

TEST_F(RinkTest, PendingLearningIsSavedBeforeAResetForgetsIt) {
    in_play(100);
    paint(0xFF203040u);
    learn_frames(3);
    ASSERT_GT(vek_rink.pending, 0);
    ASSERT_FALSE(fs::exists(file()));
    // Another running copy's temporary file must survive our save.
    fs::create_directories(file().parent_path());
    { std::FILE* other = std::fopen((file().string() + ".tmp").c_str(), "w"); std::fputs("other", other); std::fclose(other); }
    vek_on_state_loaded(0);
    EXPECT_EQ(learned(), 0);
    ASSERT_TRUE(fs::exists(file()));
    // Still the five bytes of "other": the save neither wrote to that name nor renamed it away.
    EXPECT_EQ(fs::file_size(file().string() + ".tmp"), 5u);
    vek_rink_load();
    EXPECT_GT(learned(), 0);
}

TEST_F(RinkTest, PendingLearningIsSavedAtExit) {
    // The block runs in a child process. It exits with 0 only if pixels were pending and no file
    // existed yet, so a file found afterwards was written during the exit itself.
    EXPECT_EXIT(
        {
            vek_on_start(0);
            in_play(100);
            paint(0xFF203040u);
            learn_frames(3);
            std::exit(vek_rink.pending > 0 && !fs::exists(file()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_TRUE(fs::exists(file()));
    // The child's memory is gone and this process learned nothing, so the pixel below comes from
    // the file.
    vek_rink_load();
    EXPECT_EQ(vek_rink.colour[100][120], 0xFF203040u);
}

TEST_F(RinkTest, EnvironmentSwitchesLogChecksAndSaves) {
    in_play(100);
    paint(0xFF203040u);
    learn_frames(2);
    setenv("VEK_RINK_CHECK_LOG", "", 1);  // set, whatever its value
    setenv("VEK_RINK_SAVE_LOG", "0", 1);
    // The next frame end becomes frame 600, the number both messages carry. Their 55552 pixels are
    // the full 224 x 248 area.
    vek_state.frame = 599;
    ::testing::internal::CaptureStderr();
    learn_frames(1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    unsetenv("VEK_RINK_CHECK_LOG");
    unsetenv("VEK_RINK_SAVE_LOG");
    EXPECT_EQ(err, "[rink check] 600 cam 100 known 55552 differ 0\n"
                   "[vek wide] frame 600: saving the rink (55552 new pixels)\n");
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(vek_rink.pending, 0);
}

TEST_F(RinkTest, NoDataDirectoryKeepsTheRinkInMemoryOnly) {
    unsetenv("XDG_DATA_HOME");
    const char* saved_home = std::getenv("HOME");
    // Copied before the variable is removed, since the pointer from getenv need not stay valid
    // after that.
    const std::string home_value = saved_home ? saved_home : "";
    unsetenv("HOME");
    EXPECT_EQ(vek_rink_path(), "");
    EXPECT_FALSE(vek_rink_save());
    // Later tests in the same process need the home folder again.
    if (!home_value.empty()) setenv("HOME", home_value.c_str(), 1);
}

class PeriodTest : public ::testing::Test {
protected:
    void SetUp() override { module_reset(); }
    // One digit per byte, tens of minutes first: 1, 5, 3, 2 is 15:32.
    static void clock(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        fake.ram[0xC0] = a, fake.ram[0xC1] = b, fake.ram[0xC2] = c, fake.ram[0xC3] = d;
    }
    static std::vector<int> bytes() { return {fake.ram[0xC0], fake.ram[0xC1], fake.ram[0xC2], fake.ram[0xC3]}; }
};

// The patch acts when the clock changes to 20:00 from something else, which takes a remembered
// earlier clock. The default period is five minutes, so 2, 0, 0, 0 becomes 0, 5, 0, 0.
TEST_F(PeriodTest, NewPeriodClockIsPatchedButNotOnTheFirstCall) {
    clock(2, 0, 0, 0);
    vek_period_patch(0);  // already at 20:00 on the first frame: kept
    EXPECT_EQ(bytes(), (std::vector<int>{2, 0, 0, 0}));
    clock(1, 5, 3, 2);
    vek_period_patch(0);
    clock(2, 0, 0, 0);  // the game sets the clock for a new period
    vek_period_patch(0);
    EXPECT_EQ(bytes(), (std::vector<int>{0, 5, 0, 0}));
    // The patched clock is not 20:00, so a further call leaves it alone.
    vek_period_patch(0);
    EXPECT_EQ(bytes(), (std::vector<int>{0, 5, 0, 0}));

    struct Case {
        const char* period;
        std::vector<int> patched;
    };
    const Case cases[] = {{"10", {1, 0, 0, 0}}, {"15", {1, 5, 0, 0}}, {"20", {2, 0, 0, 0}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(vek_apply_option(0, "--period", c.period));
        // Another clock has to be seen first, or the 20:00 below would not count as a change.
        clock(0, 0, 0, 0);
        vek_period_patch(0);
        clock(2, 0, 0, 0);
        vek_period_patch(0);
        EXPECT_EQ(bytes(), c.patched) << c.period;
    }
}

TEST_F(PeriodTest, AStateLoadAtTwentyMinutesWaitsForTheNextPeriod) {
    clock(2, 0, 0, 0);
    vek_period_patch(0);
    clock(2, 0, 0, 0);  // a state saved at 20:00 is loaded: the remembered bytes survive
    // If the load forgot or altered the remembered 20:00, the next call could take the loaded
    // clock for a new period and shorten it.
    vek_on_state_loaded(0);
    vek_period_patch(0);
    EXPECT_EQ(bytes(), (std::vector<int>{2, 0, 0, 0}));
    // At 19:59 play has moved on, so the next 20:00 is a new period and is patched.
    clock(1, 9, 5, 9);
    vek_period_patch(0);
    clock(2, 0, 0, 0);
    vek_period_patch(0);
    EXPECT_EQ(bytes(), (std::vector<int>{0, 5, 0, 0}));
}

}  // namespace
