// The diagnostics session log: closed by default (writers do nothing but the
// warning on standard error), and when opened, its file name, line form,
// heartbeat rule and exit line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "runtime/diagnostics_log.h"

namespace {

namespace fs = std::filesystem;

// The whole file is taken as one string, so the tests can check the position of a line as well as
// its presence.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// This relies on no log being open and none being requested by the environment. All four writers
// are called, and the exact match on standard error shows that the warning alone produces output,
// without any prefix.
TEST(DiagnosticsLog, ClosedByDefault) {
    ASSERT_FALSE(diag_log_is_open());
    EXPECT_FALSE(diag_open_if_requested());
    testing::internal::CaptureStderr();
    diag_log("nothing %d", 1);
    diag_warn("warned %d\n", 2);
    diag_heartbeat(300, 1, 2);
    diag_exit_code(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warned 2\n");
    EXPECT_EQ(diag_wrap_mod_catalog(nullptr), nullptr);
}

TEST(DiagnosticsLog, OpenWriteClose) {
    const fs::path folder = fs::path(ICEBRAND_TEST_BINARY_DIR) / "diagnostics_test";
    fs::remove_all(folder);
    // The folder is read from the environment when the log opens, so the variable can be removed
    // straight afterwards and does not reach later tests.
    setenv("CORVANE_DIAGNOSTICS_DIR", folder.c_str(), 1);
    ASSERT_TRUE(diag_open_now());
    unsetenv("CORVANE_DIAGNOSTICS_DIR");
    ASSERT_TRUE(diag_log_is_open());
    diag_log("reading selected ROM");
    // Of these 600 calls, frames 1, 300 and 600 appear in the log, while frame 2 does not. The
    // closing lines repeat the state of the last frame: 600 x 29781 gives 17868600 cycles.
    for (uint64_t frame = 1; frame <= 600; ++frame) diag_heartbeat(frame, frame * 29781, 0xC0DE);
    testing::internal::CaptureStderr();
    diag_warn("a warning\n");
    const std::string err = testing::internal::GetCapturedStderr();
    // The exit code has to be reported before the log closes, since a closed log takes no more
    // lines.
    diag_exit_code(3);
    diag_close_if_open();
    EXPECT_FALSE(diag_log_is_open());

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    // The folder was wiped at the start, so exactly one file proves that one session makes one
    // log.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex(R"(corvane-\d{8}-\d{6}-\d+-\d+\.log)")));
    const std::string log = read_file(files[0]);
    // Position 0 is required: the session line must come before everything else in the file.
    EXPECT_EQ(log.find("[diagnostics] session version=development revision=unknown pointer_bits=64 time=UTC "
                       "backend=cycle\n"),
              0u);
    EXPECT_NE(log.find("[diagnostics] reading selected ROM\n"), std::string::npos);
    EXPECT_NE(log.find("[diagnostics] heartbeat frame=1 cycles=29781 pc=C0DE\n"), std::string::npos);
    EXPECT_NE(log.find("[diagnostics] heartbeat frame=300 "), std::string::npos);
    EXPECT_NE(log.find("[diagnostics] heartbeat frame=600 "), std::string::npos);
    EXPECT_EQ(log.find("heartbeat frame=2 "), std::string::npos);
    // Standard error here is not captured into the log (ctest gives a pipe),
    // so the warning goes to both.
    EXPECT_EQ(err, "a warning\n");
    EXPECT_NE(log.find("\na warning\n"), std::string::npos);
    EXPECT_NE(log.find("[diagnostics] exit code=3 frame=600 cycles=17868600 pc=C0DE\n"), std::string::npos);
    EXPECT_NE(log.find("[diagnostics] diagnostics stopped frame=600 cycles=17868600 pc=C0DE\n"), std::string::npos);
    fs::remove_all(folder);
}

TEST(DiagnosticsLog, UnwritableFolder) {
    // No folder can be made under /proc, so opening fails. The failure is told on standard error
    // and leaves the log closed.
    setenv("CORVANE_DIAGNOSTICS_DIR", "/proc/no-such-folder", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(diag_open_now());
    unsetenv("CORVANE_DIAGNOSTICS_DIR");
    EXPECT_TRUE(std::regex_match(testing::internal::GetCapturedStderr(),
                                 std::regex(R"(\[diagnostics\] Cannot create a session log \(errno=\d+\)\n)")));
    EXPECT_FALSE(diag_log_is_open());
}

}  // namespace
