#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "atomic_file_test_support.h"
#include "records/atomic_file.h"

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

// What the path names decides where the bytes go: a link's target is
// replaced (the link stays), permission bits survive, and nothing that is
// not a regular file is ever renamed over.
TEST_F(AtomicWrite, FollowsLinksKeepsModesAndNeverReplacesSpecialFiles) {
    const std::string fresh = "fresh";
    const std::string target = dir.file("target.sav");
    ASSERT_TRUE(write_file_text(target, "old"));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string link = dir.file("link.sav");
    ASSERT_EQ(symlink("target.sav", link.c_str()), 0);
    const std::string chain = dir.file("chain.sav");
    ASSERT_EQ(symlink("link.sav", chain.c_str()), 0);
    ASSERT_TRUE(atomic_write_file(chain.c_str(), fresh.data(), fresh.size()));
    struct stat info;
    ASSERT_EQ(lstat(chain.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file_bytes(target), bytes_of(fresh));
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A dangling link gets its target made; a loop is refused.
    const std::string dangling = dir.file("dangling.sav");
    ASSERT_EQ(symlink("made.sav", dangling.c_str()), 0);
    ASSERT_TRUE(atomic_write_file(dangling.c_str(), fresh.data(), fresh.size()));
    EXPECT_EQ(read_file_bytes(dir.file("made.sav")), bytes_of(fresh));
    const std::string loop = dir.file("loop.sav");
    ASSERT_EQ(symlink("loop.sav", loop.c_str()), 0);
    EXPECT_FALSE(atomic_write_file(loop.c_str(), fresh.data(), fresh.size()));

    // A FIFO: refused by the atomic write; a picture with a reader gets the
    // bytes directly; without a reader it is refused at once, not waited on.
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(atomic_write_file(fifo.c_str(), fresh.data(), fresh.size()));
    EXPECT_FALSE(write_whole_output(fifo.c_str(), fresh.data(), fresh.size()));
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(write_whole_output(fifo.c_str(), fresh.data(), fresh.size()));
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), ssize_t(fresh.size()));
    EXPECT_EQ(std::string(got), fresh);
    close(reader);
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is still a FIFO";
    // Character devices take the FIFO's path; they are not tried here, as a
    // fault would replace a system device when the tests run as root.
}

TEST_F(AtomicWrite, RefusesMissingArguments) {
    const std::string target = dir.file("x");
    EXPECT_FALSE(atomic_write_file(nullptr, "a", 1));
    EXPECT_FALSE(atomic_write_file("", "a", 1));
    EXPECT_FALSE(atomic_write_file(target.c_str(), nullptr, 1));
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
