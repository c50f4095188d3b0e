// Runs a test body in a forked child, for state that lives for the whole
// process (registries with no way back): the parent's state stays as it was.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The child collects its own assertion results (gtest forwards no events
// from a death-test child) and repeats the failures on standard error,
// which the parent shows.
template <typename Body>
void in_fresh_process(Body body) {
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter reporter(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                body();
            }
            bool failed = false;
            for (int i = 0; i < results.size(); ++i) {
                const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                if (!result.failed()) continue;
                failed = true;
                std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                             result.line_number(), result.message());
            }
            std::_Exit(failed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// What fn writes to standard error. Works inside the forked child, where
// gtest already captures the stream.
template <typename Fn>
std::string stderr_of(Fn fn) {
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    const int saved = dup(2);
    dup2(fileno(sink), 2);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;) text += char(c);
    std::fclose(sink);
    return text;
}
