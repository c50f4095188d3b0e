// The shared test cartridges live beside the checkout (ICEBRAND_TESTROMS),
// not in it. Without them a test that plays one is skipped, and says so,
// rather than failing on a missing file; the one test test_cartridges_found
// fails then, naming the folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

inline bool test_cartridges_found() { return std::filesystem::is_directory(ICEBRAND_TESTROMS); }

// GTEST_SKIP leaves the function it stands in, so this stays a macro: the
// test's first statement.
#define SKIP_WITHOUT_TEST_CARTRIDGES()                                                               \
    do {                                                                                             \
        if (!test_cartridges_found())                                                                \
            GTEST_SKIP() << "skipped: the shared test cartridges are not in " ICEBRAND_TESTROMS;     \
    } while (0)
