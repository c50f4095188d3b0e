// The runtime's adapter to the game module: collecting the game's options,
// formatting them for replay headers, applying them, and the per-frame
// pass-throughs with empty and filled slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/game_adapter.h"

namespace {

// The hook functions record their calls here. SetUp clears the first two, but input_seen keeps its
// bytes until the next input call.
std::vector<std::string> applied;
int started;
uint8_t input_seen[2];

// The middle field says how many values follow the option on the command line: none for --wide,
// one for --period.
const GameOption options[] = {
    {"--wide", 0, "Wide view"},
    {"--period", 1, "Period length"},
};

// An option without a value arrives with a null pointer, noted here as a dash. The value "no"
// stands in for one that the game refuses.
bool apply(uint64_t user, const char* name, const char* value) {
    EXPECT_EQ(user, 77u);
    applied.push_back(std::string(name) + "=" + (value ? value : "-"));
    return !value || std::strcmp(value, "no") != 0;
}

void start(uint64_t) { ++started; }

// The pads are copied before Start is added, so a test can tell what the game received from what
// it sent back.
void input(uint64_t, uint8_t* pads) {
    std::memcpy(input_seen, pads, 2);
    pads[0] |= 0x10;  // the game presses Start
}

GameHooks game() {
    GameHooks hooks = {};
    hooks.user_data = 77;
    hooks.options = options;
    hooks.option_count = 2;
    hooks.apply_option = apply;
    hooks.start = start;
    hooks.input = input;
    hooks.audio_rate = 44100;
    return hooks;
}

class GameAdapter : public ::testing::Test {
protected:
    // The adapter keeps its hooks, collected options and pad bytes between calls, so it is reset
    // on both sides of each test.
    void SetUp() override {
        vek_reset();
        applied.clear();
        started = 0;
    }
    void TearDown() override { vek_reset(); }
    // The list is copied into a member so that the array given to the adapter lives on after this
    // call. The index is passed by reference because collecting an option with a value moves it.
    bool collect(std::vector<const char*> args, int& index, bool& needs_value) {
        argv.assign(args.begin(), args.end());
        return vek_collect_option(int(argv.size()), const_cast<char**>(argv.data()), index, needs_value);
    }
    std::vector<const char*> argv;
};

TEST_F(GameAdapter, EmptyRecordTakesNothing) {
    const GameHooks empty = {};
    vek_use_hooks(&empty);
    int index = 1;
    // Starting from true shows that the flag is cleared even when the option is not taken.
    bool needs_value = true;
    EXPECT_FALSE(collect({"icebrand", "--wide"}, index, needs_value));
    EXPECT_FALSE(needs_value);
    EXPECT_EQ(vek_audio_rate(48000), 48000u);
    EXPECT_TRUE(vek_apply_options_and_start());
    uint8_t pads[2] = {1, 2};
    vek_input_hook(pads);
    EXPECT_EQ(pads[0], 1);
    // Pads are numbered from 1. With no input hook the bytes are still noted, and the caller's
    // array stays as it was.
    EXPECT_EQ(vek_pad_byte(1), 1);
    EXPECT_EQ(vek_pad_byte(2), 2);
}

TEST_F(GameAdapter, CollectsAndAppliesInOrder) {
    const GameHooks hooks = game();
    vek_use_hooks(&hooks);
    bool needs_value = false;
    int index = 1;
    ASSERT_TRUE(collect({"icebrand", "--period", "3", "--wide", "--period", "9"}, index, needs_value));
    // The index stops on the value, not after it, so a command-line loop with its own increment
    // goes on at index 3.
    EXPECT_EQ(index, 2);
    index = 3;
    ASSERT_TRUE(collect({"icebrand", "--period", "3", "--wide", "--period", "9"}, index, needs_value));
    index = 4;
    ASSERT_TRUE(collect({"icebrand", "--period", "3", "--wide", "--period", "9"}, index, needs_value));
    EXPECT_FALSE(needs_value);
    index = 1;
    EXPECT_FALSE(collect({"icebrand", "--narrow"}, index, needs_value));
    // Last on the line without its value: the game's, but nothing collected.
    index = 1;
    EXPECT_TRUE(collect({"icebrand", "--period"}, index, needs_value));
    EXPECT_TRUE(needs_value);
    EXPECT_EQ(vek_collected_option_count(), 3u);

    char buffer[256];
    const size_t length = vek_format_options(buffer, sizeof buffer);
    EXPECT_EQ(length, std::strlen(buffer));
    EXPECT_STREQ(buffer, "OPTION --period 3\nOPTION --wide\nOPTION --period 9\n");
    EXPECT_EQ(vek_format_options(buffer, 0), 0u);
    // A line that does not fit whole ends the list.
    EXPECT_EQ(vek_format_options(buffer, 25), 18u);
    EXPECT_STREQ(buffer, "OPTION --period 3\n");

    EXPECT_TRUE(vek_apply_options_and_start());
    EXPECT_EQ(applied, (std::vector<std::string>{"--period=3", "--wide=-", "--period=9"}));
    EXPECT_EQ(started, 1);
}

TEST_F(GameAdapter, FirstRefusalStopsTheStart) {
    const GameHooks hooks = game();
    vek_use_hooks(&hooks);
    bool needs_value = false;
    for (int index : {1, 3}) {
        // The copy is needed because collecting "--period no" advances its index, which the loop
        // must not see.
        int i = index;
        collect({"icebrand", "--period", "no", "--wide"}, i, needs_value);
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vek_apply_options_and_start());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--period: invalid value no\n");
    // The refusal at --period ends the work at once: --wide was collected too but is never
    // applied, and the game is not started.
    EXPECT_EQ(applied, (std::vector<std::string>{"--period=no"}));
    EXPECT_EQ(started, 0);
}

TEST_F(GameAdapter, OptionsWithoutApplyAreRefused) {
    GameHooks hooks = game();
    hooks.apply_option = nullptr;
    vek_use_hooks(&hooks);
    bool needs_value = false;
    int index = 1;
    collect({"icebrand", "--wide"}, index, needs_value);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vek_apply_options_and_start());
    // Without an apply function a collected option counts as refused. The message ends after
    // "value" because --wide carries none.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--wide: invalid value\n");
}

TEST_F(GameAdapter, PadsWordsAndHooks) {
    const GameHooks hooks = game();
    vek_use_hooks(&hooks);
    const uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    vek_set_pad_bytes(bytes, 9);
    EXPECT_EQ(vek_pad_byte(4), 4);
    // Nine bytes were offered but four pads are kept, so pad 5 reads as 0.
    EXPECT_EQ(vek_pad_byte(5), 0);
    vek_set_pad_bytes(bytes, 2);
    EXPECT_EQ(vek_pad_byte(2), 2);
    // Pad 3 held 3 a moment ago: a shorter list clears the pads that it does not cover.
    EXPECT_EQ(vek_pad_byte(3), 0);
    const uint32_t words[2] = {0x11111111, 0x22222222};
    vek_set_ext_words(words, 2);
    EXPECT_EQ(vek_ext_word(2), 0x22222222u);
    // A null list clears the words, even with a count of 4.
    vek_set_ext_words(nullptr, 4);
    EXPECT_EQ(vek_ext_word(1), 0u);

    uint8_t pads[2] = {0x01, 0x80};
    vek_input_hook(pads);
    EXPECT_EQ(input_seen[0], 0x01);
    EXPECT_EQ(pads[0], 0x11);  // the game's change reaches the caller
    // The adapter notes the pad before the game changes it, so this stays 0x01 while the caller's
    // array holds 0x01 | 0x10 = 0x11.
    EXPECT_EQ(vek_pad_byte(1), 0x01);
    EXPECT_EQ(vek_audio_rate(48000), 44100u);
}

TEST_F(GameAdapter, UsageLines) {
    const GameHooks hooks = game();
    vek_use_hooks(&hooks);
    char* text = nullptr;
    size_t size = 0;
    // With open_memstream the text and size are dependable after the stream is closed, hence the
    // fclose before the comparison. The buffer then belongs to the test.
    FILE* out = open_memstream(&text, &size);
    vek_print_options_usage(out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, size),
              "       game options:\n         --wide  Wide view\n         --period VALUE  Period length\n");
    std::free(text);
}

TEST_F(GameAdapter, ModsEntryPoints) {
    testing::internal::CaptureStderr();
    // A build without mods still reports success, so a mods folder does not stop the program; it
    // is mentioned on standard error and ignored.
    EXPECT_TRUE(vek_mods_load_root("mods", nullptr, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[mods] this program is built without mod support; mods is not read\n");
    EXPECT_EQ(vek_mods_plugin_count(), 0);
    EXPECT_EQ(vek_mods_catalog(), nullptr);
    // The counter is compared with its own earlier value, since it need not start at 0 here.
    const uint64_t before = vek_mods_generation();
    vek_mods_note_change();
    EXPECT_EQ(vek_mods_generation(), before + 1);
}

}  // namespace
