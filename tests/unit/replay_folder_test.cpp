/*
 * Checks that pruning a replay folder deletes replay files by age until their total size fits a
 * limit. The helper gives each file a chosen size and a back-dated write time, the two things that
 * decide what goes. The test prunes one scratch folder twice, first to 8000 bytes and then to 0,
 * so the second call works on what the first one left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "runtime/replay_folder.h"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, size_t size, int age_minutes) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'r');
    // The temporary stream is closed by now; a later write would replace this time with the
    // current one.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(age_minutes));
}

// Earlier sessions' segments and sidecars go oldest first until the rest
// fits; whatever else shares the folder stays.
TEST(ReplayFolder, OldestReplayFilesGoUntilTheRestFits) {
    const fs::path folder = fs::temp_directory_path() / ("replay_folder_test_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    write_file(folder / "demo-replay-20261201-100000-7-000001.cycreplay", 4000, 50);
    write_file(folder / "demo-replay-20261201-100000-7-000001.cycreplay.state", 1000, 49);
    write_file(folder / "demo-replay-20261202-100000-8-000001.cycreplay", 4000, 30);
    write_file(folder / "demo-replay-20261203-100000-9-000001.cycreplay", 4000, 10);
    write_file(folder / "corvane-20261201-100000-7-1.log", 50000, 60);
    write_file(folder / "notes.cycreplay.txt", 50000, 60);

    // The replay files total 13000 bytes. Dropping the oldest leaves 9000, still too much, so its
    // sidecar goes too and exactly 8000 may stay.
    replay_prune_folder(folder.c_str(), 8000);
    EXPECT_FALSE(fs::exists(folder / "demo-replay-20261201-100000-7-000001.cycreplay"));
    EXPECT_FALSE(fs::exists(folder / "demo-replay-20261201-100000-7-000001.cycreplay.state"));
    EXPECT_TRUE(fs::exists(folder / "demo-replay-20261202-100000-8-000001.cycreplay"));
    EXPECT_TRUE(fs::exists(folder / "demo-replay-20261203-100000-9-000001.cycreplay"));
    EXPECT_TRUE(fs::exists(folder / "corvane-20261201-100000-7-1.log"));
    EXPECT_TRUE(fs::exists(folder / "notes.cycreplay.txt"));

    replay_prune_folder(folder.c_str(), 0);
    EXPECT_FALSE(fs::exists(folder / "demo-replay-20261203-100000-9-000001.cycreplay"));
    EXPECT_TRUE(fs::exists(folder / "notes.cycreplay.txt"));
    replay_prune_folder((folder / "missing").c_str(), 0);  // no folder: nothing to do
    fs::remove_all(folder);
}

}  // namespace
