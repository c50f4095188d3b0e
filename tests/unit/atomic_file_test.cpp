#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "atomic_file_test_support.h"
#include "runtime/atomic_file.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::string temporary_name(const std::string& target, unsigned attempt) {
    return target + ".tmp-" + std::to_string(static_cast<unsigned long>(getpid())) + "-" + std::to_string(attempt);
}

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    ScratchDir dir;
};

TEST_F(AtomicWrite, ReplacesTheTargetAndLeavesNoTemporaryBehind) {
    const std::string target = dir.file("save.sav");
    ASSERT_TRUE(write_file_text(target, "old contents, longer than the new ones"));
    const std::string fresh = "new";
    ASSERT_TRUE(atomic_write_file(target.c_str(), fresh.data(), fresh.size()));
    EXPECT_EQ(read_file_bytes(target), bytes_of(fresh));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"save.sav"});

    // A missing target is created; an empty write gives an empty file.
    const std::string created = dir.file("empty.bin");
    ASSERT_TRUE(atomic_write_file(created.c_str(), nullptr, 0));
    EXPECT_EQ(read_file_bytes(created), std::vector<uint8_t>{});
}

TEST_F(AtomicWrite, SkipsTemporaryNamesThatAlreadyExist) {
    const std::string target = dir.file("disk.fdssave");
    const std::string leftover = temporary_name(target, 0);
    ASSERT_TRUE(write_file_text(leftover, "leftover"));
    const std::string fresh = "payload";
    ASSERT_TRUE(atomic_write_file(target.c_str(), fresh.data(), fresh.size()));
    EXPECT_EQ(read_file_bytes(target), bytes_of(fresh));
    EXPECT_EQ(read_file_bytes(leftover), bytes_of("leftover"));  // someone else's file: untouched

    // With every one of the hundred names taken the write gives up.
    for (unsigned attempt = 1; attempt < 100; ++attempt)
        ASSERT_TRUE(write_file_text(temporary_name(target, attempt), "x"));
    const std::string newer = "newer";
    EXPECT_FALSE(atomic_write_file(target.c_str(), newer.data(), newer.size()));
    EXPECT_EQ(read_file_bytes(target), bytes_of(fresh));
}

// Each row makes one step of the write fail for real; the answer must be
// false, the previous file must survive byte for byte, and no temporary
// file may stay behind.
TEST_F(AtomicWrite, EveryFailureKeepsThePreviousFile) {
    const std::string previous = "previous save";
    const std::string big(64 * 1024, 'n');

    {  // The disk fills up halfway through the data.
        const std::string target = dir.file("full.sav");
        ASSERT_TRUE(write_file_text(target, previous));
        const int status = run_in_child([&] {
            if (!limit_file_size_in_child(4096)) return 3;
            return atomic_write_file(target.c_str(), big.data(), big.size()) ? 1 : 0;
        });
        EXPECT_EQ(status, 0) << "a write cut short must be reported as a failure";
        EXPECT_EQ(read_file_bytes(target), bytes_of(previous));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"full.sav"});
    }
    {  // The folder does not exist.
        const std::string target = dir.file("missing/x.sav");
        EXPECT_FALSE(atomic_write_file(target.c_str(), big.data(), big.size()));
    }
    {  // The target is a folder: the rename fails after a complete write.
        const std::string target = dir.file("a_folder");
        ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
        EXPECT_FALSE(atomic_write_file(target.c_str(), big.data(), big.size()));
        auto names = dir.entries();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a_folder", "full.sav"}));
    }
    {  // The folder is not writable for the user (root rights dropped).
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        const std::string locked = dir.file("locked");
        ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
        const std::string target = locked + "/x.sav";
        ASSERT_TRUE(write_file_text(target, previous));
        ASSERT_EQ(chmod(target.c_str(), 0644), 0);
        ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
        const int status = run_in_child([&] {
            if (!drop_root_in_child()) return 3;
            return atomic_write_file(target.c_str(), big.data(), big.size()) ? 1 : 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_file_bytes(target), bytes_of(previous));
        EXPECT_EQ(dir.entries(locked), std::vector<std::string>{"x.sav"});
    }
}

TEST_F(AtomicWrite, RefusesMissingArguments) {
    const std::string target = dir.file("x");
    EXPECT_FALSE(atomic_write_file(nullptr, "a", 1));
    EXPECT_FALSE(atomic_write_file("", "a", 1));
    EXPECT_FALSE(atomic_write_file(target.c_str(), nullptr, 1));
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
