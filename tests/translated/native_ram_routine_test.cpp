// The capture log on tests/asm/native_ram_routine.s, whose ROM code (run
// translated) copies routines into RAM and calls them; this build compiles
// no RAM views, so every RAM instruction is interpreted and noted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/capture_log.h"
#include "core/ramview.h"
#include "translated_harness.h"

namespace {

// Every line of the log that starts with prefix.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
        at = end + 1;
    }
    return out;
}

std::string read_file(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

void write_file(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

// One run of the program in a fresh capture log, as one process would.
RunResult run_program() {
    capture_clear();
    EXPECT_TRUE(ramview_capture_enable());
    Scenario scenario;
    scenario.cycles = 3000;
    return run_scenario(scenario, true);
}

class CaptureLog : public testing::Test {
protected:
    void TearDown() override { capture_clear(); }
};

TEST_F(CaptureLog, NotesEveryRamInstructionWithItsVariantAndOneImage) {
    const RunResult run = run_program();
    EXPECT_GT(run.native_cycles, 0u);  // the copy loops ran translated
    EXPECT_EQ(ramview_stats.ram_instructions, 18u);  // 3 x 4 + 2 x 2, and the 2 of the stack page
    const std::string log = capture_log_text("game");
    EXPECT_EQ(lines_starting(log, "# Written by"),
              std::vector<std::string>{
                  "# Written by game --capture-log (merged across runs); game.toml [game] cycle_capture_file."});
    const std::vector<std::string> expected_insns = {
        "insn 0300 A911 2", "insn 0300 A955 1", "insn 0302 8510 3", "insn 0304 E611 3",
        "insn 0306 60 3",   "insn 0320 EE2403 2", "insn 0323 60 2",
    };
    EXPECT_EQ(lines_starting(log, "insn "), expected_insns);
    // The rewritten operand at $0301 counts on the same image: only the
    // opcode is compared where two variants share it.
    const std::vector<std::string> code = lines_starting(log, "code ");
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(code[0].substr(0, 9), "code 0000");
    EXPECT_EQ(code[0].substr(18), " 16 0300,0302,0304,0306,0320,0323");
    const std::vector<std::string> data = lines_starting(log, "data ");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].size(), 5u + 2 * 1026);
    EXPECT_EQ(data[0].substr(5 + 2 * 0x300, 14), "A9118510E61160");  // the image holds the routine
    EXPECT_TRUE(lines_starting(log, "volatile ").empty());
    EXPECT_TRUE(lines_starting(log, "# ").size() == 3);  // no drops
}

TEST_F(CaptureLog, TheRamViewListOfThisBuildHoldsOnlyItsHeader) {
    run_program();
    EXPECT_EQ(ramview_count(), 0u);
    EXPECT_EQ(ramview_lookup(0x0300), -1);
    EXPECT_EQ(ramview_state_size(), 0u);
    const std::string path = temp_path("ram_view_list.txt");
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ramview_write_list(file);
    std::fclose(file);
    EXPECT_EQ(read_file(path), "# RAM views: index hash first-last entries folded-bytes runs state\n");
}

TEST_F(CaptureLog, RunsMergeIntoTheFileAndWritingTwiceDoublesEveryCount) {
    const std::string path = temp_path("capture_merge.txt");
    std::remove(path.c_str());
    run_program();
    EXPECT_EQ(ramview_capture_write(path.c_str(), nullptr), 7);
    const std::string first = read_file(path);
    EXPECT_EQ(lines_starting(first, "# Written by")[0].substr(0, 26), "# Written by cyc_interp --");
    // A second process: its own run, merged with the file.
    run_program();
    EXPECT_EQ(ramview_capture_write(path.c_str(), "game"), 7);
    const std::string second = read_file(path);
    EXPECT_EQ(lines_starting(second, "insn 0300 ")[0], "insn 0300 A911 4");
    EXPECT_EQ(lines_starting(second, "insn 0306 ")[0], "insn 0306 60 6");
    ASSERT_EQ(lines_starting(second, "code ").size(), 1u);
    EXPECT_EQ(lines_starting(second, "code ")[0].substr(18), " 32 0300,0302,0304,0306,0320,0323");
    // Writing again without running merges the file into the tables first.
    EXPECT_EQ(ramview_capture_write(path.c_str(), "game"), 7);
    EXPECT_EQ(lines_starting(read_file(path), "insn 0300 ")[0], "insn 0300 A911 8");
    std::remove(path.c_str());
}

TEST_F(CaptureLog, MergeSkipsMalformedLinesOneByOne) {
    ASSERT_TRUE(ramview_capture_enable());
    const std::string path = temp_path("capture_malformed.txt");
    const std::string data_1026(2 * 1026, 'A');
    const std::string data_1025(2 * 1025, 'A');
    write_file(path,
               "# comment\r\n"
               "insn 0200 EA 5\r\n"             // kept, the CR dropped
               "insn 0210 A9112233 1\n"         // 8 hex characters: ignored
               "insn 0900 EA 1\n"               // not in the capture space: ignored
               "insn 0220 a9 2\n"               // lower case
               "insn 0230 A91 3\n"              // 3 characters: one byte
               "code 0000 00000000 4 0200\n"    // its data line is short: both ignored
               "data " + data_1025 + "\n"
               "code 0400 00000000 6 0410,0800,0412\n"  // $0800 lies outside the chunk
               "data " + data_1026 + "\n"
               "code 0300 00000000 1 0300\n"    // not a chunk base: ignored with its data
               "data " + data_1026 + "\n"
               "volatile 0301 55 1234ABCD 2\n"
               "volatile 0301 155 1234ABCD 2\n" // value above 255: ignored
               "bogus line\n");
    capture_merge_file(path.c_str());
    const std::string log = capture_log_text("game");
    EXPECT_EQ(lines_starting(log, "insn "),
              (std::vector<std::string>{"insn 0200 EA 5", "insn 0220 A9 2", "insn 0230 A9 3"}));
    const std::vector<std::string> code = lines_starting(log, "code ");
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(code[0].substr(0, 9), "code 0400");
    EXPECT_EQ(code[0].substr(18), " 6 0410,0412");
    EXPECT_EQ(lines_starting(log, "volatile "), std::vector<std::string>{"volatile 0301 55 1234ABCD 2"});
    std::remove(path.c_str());
}

TEST_F(CaptureLog, AnOffLogOrAnUnwritableFileGivesMinusOne) {
    EXPECT_EQ(ramview_capture_write(temp_path("never.txt").c_str(), "game"), -1);
    ASSERT_TRUE(ramview_capture_enable());
    EXPECT_EQ(ramview_capture_write("/nonexistent-folder/capture.txt", "game"), -1);
}

TEST(CaptureReadLine, ReadsLinesOfAnyLengthWithoutCarriageReturns) {
    const std::string path = temp_path("capture_lines.txt");
    const std::string long_line(10000, 'x');
    write_file(path, long_line + "\r\n\nlast");
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::string line;
    ASSERT_TRUE(capture_read_line(file, line));
    EXPECT_EQ(line, long_line);
    ASSERT_TRUE(capture_read_line(file, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(capture_read_line(file, line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(capture_read_line(file, line));
    std::fclose(file);
    std::remove(path.c_str());
}

}  // namespace
