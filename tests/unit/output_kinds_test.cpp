// Files the program names itself (save slots, thumbnails, the quick state,
// the replay recorder's segments) are written only over their own kind, and
// never through a link planted where one of them would go.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "atomic_file_test_support.h"
#include "records/output_file.h"
#include "runtime/cyc_state.h"

namespace {

// The bytes come as a std::string so that zero bytes are written too. A failed ASSERT here returns
// only from this helper, and the calling test goes on.
void write_bytes(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace

TEST(OutputKinds, OnlyNothingOrAFileOfTheKindMayBeReplaced) {
    ScratchDir dir;
    write_bytes(dir.file("image.nes"), std::string("NES\x1a", 4) + std::string(60, '\0'));
    write_bytes(dir.file("old.state"), "CYCSTATE and the rest");
    write_bytes(dir.file("short.state"), "CYC");
    // A link is judged by what it leads to: the one to a save state may be replaced, the one to an
    // image may not. One that leads nowhere is refused, although a name with nothing at it, such
    // as new.state, is allowed.
    ASSERT_EQ(symlink(dir.file("image.nes").c_str(), dir.file("slot-to-image.state").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("old.state").c_str(), dir.file("slot-to-state.state").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("not-yet").c_str(), dir.file("dangling.state").c_str()), 0);
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so the check
    // has to refuse it without such a wait.
    ASSERT_EQ(mkfifo(dir.file("fifo.state").c_str(), 0600), 0);
    mkdir(dir.file("folder.state").c_str(), 0700);
    const struct {
        const char* name;
        bool may;
    } cases[] = {{"new.state", true},           {"old.state", true},          {"slot-to-state.state", true},
                 {"image.nes", false},          {"short.state", false},       {"slot-to-image.state", false},
                 {"dangling.state", false},     {"fifo.state", false},        {"folder.state", false}};
    for (const auto& c : cases) {
        char error[512] = "";
        EXPECT_EQ(file_may_replace(dir.file(c.name).c_str(), save_state_file_kind, error, sizeof error), c.may)
            << c.name << ": " << error;
        if (!c.may) {
            EXPECT_NE(std::string(error).find("exists and is not a save state: it was not replaced"),
                      std::string::npos);
        }
    }
    // This kind has no marker bytes and is told by its size of 4 alone, so "1234" passes and
    // "12345" does not.
    const FileKind sized = {"a thumbnail", nullptr, 0, 4};
    write_bytes(dir.file("four.thumb"), "1234");
    write_bytes(dir.file("five.thumb"), "12345");
    char error[512];
    EXPECT_TRUE(file_may_replace(dir.file("four.thumb").c_str(), sized, error, sizeof error));
    EXPECT_FALSE(file_may_replace(dir.file("five.thumb").c_str(), sized, error, sizeof error));
}

TEST(OutputKinds, NewFilesAreMadeNewAndNeverThroughALink) {
    ScratchDir dir;
    write_bytes(dir.file("victim"), "keep");
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("planted").c_str()), 0);
    // An ordinary creating open would follow this link and make its missing target, so the test
    // also looks for made-by-link afterwards.
    ASSERT_EQ(symlink(dir.file("made-by-link").c_str(), dir.file("planted-dangling").c_str()), 0);
    EXPECT_EQ(output_create_new(dir.file("planted").c_str()), nullptr);
    EXPECT_EQ(output_create_new(dir.file("planted-dangling").c_str()), nullptr);
    EXPECT_EQ(output_create_new(dir.file("victim").c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.file("made-by-link")));
    FILE* file = output_create_new(dir.file("fresh").c_str());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    FILE* victim = std::fopen(dir.file("victim").c_str(), "rb");
    char head[8] = "";
    ASSERT_NE(victim, nullptr);
    // The buffer holds 8 bytes, so a count of exactly 4 shows that the file was neither emptied
    // nor extended.
    EXPECT_EQ(std::fread(head, 1, sizeof head, victim), 4u);
    std::fclose(victim);
    EXPECT_EQ(std::string(head, 4), "keep");
}

TEST(OutputKinds, AFolderOthersMayWriteIsRefusedUnlessStickyAndOurs) {
    ScratchDir dir;
    // In a sticky folder other users may add files but not rename or remove ours, which is what
    // sets 01777 apart from 0777.
    const struct {
        const char* name;
        mode_t mode;
        bool ok;
    } cases[] = {{"private", 0700, true}, {"readable", 0755, true},     {"group-writable", 0770, false},
                 {"world-writable", 0777, false}, {"sticky", 01777, true}};
    for (const auto& c : cases) {
        const std::string folder = dir.file(c.name);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        // The mode given to mkdir is cut by the umask: under 022, 0777 would become 0755 and be
        // accepted. chmod sets the mode exactly, sticky bit included.
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        char reason[512] = "";
        EXPECT_EQ(folder_is_private(folder.c_str(), reason, sizeof reason), c.ok) << c.name << ": " << reason;
    }
    char reason[512];
    EXPECT_FALSE(folder_is_private(dir.file("missing").c_str(), reason, sizeof reason));
    // A folder another user owns (root's /tmp, or the other way round) is
    // never ours, sticky or not.
    if (geteuid() != 0) {
        // Skipped for root, who may own /tmp and would then be asking about a sticky folder of its
        // own.
        EXPECT_FALSE(folder_is_private("/tmp", reason, sizeof reason));
    }
}

// The diagnostic logs an environment variable names (pacing, motion) open
// as streamed outputs: a FIFO nobody reads is refused at once, where a plain
// open would wait for a reader and hold up the window's start.
TEST(OutputKinds, EnvironmentLogsNeverWaitForAReader) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("log.fifo").c_str(), 0600), 0);
    const struct {
        std::string value;
        bool opens;
    } cases[] = {{"", false}, {dir.file("log.fifo"), false}, {dir.file("log.txt"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The final 1 lets each case overwrite the value of the one before. An empty value counts
        // as no log, just as the unset variable does at the end.
        ASSERT_EQ(setenv("OUTPUT_KINDS_TEST_LOG", c.value.c_str(), 1), 0);
        FILE* file = output_open_env_log("OUTPUT_KINDS_TEST_LOG");
        EXPECT_EQ(file != nullptr, c.opens);
        if (file) std::fclose(file);
    }
    unsetenv("OUTPUT_KINDS_TEST_LOG");
    EXPECT_EQ(output_open_env_log("OUTPUT_KINDS_TEST_LOG"), nullptr);
}
