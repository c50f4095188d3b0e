/*
 * Checks the list of ignored and blocked players through its file, its size limits and its
 * queries. The functions take no handle, so the tests share one table, and each test that reads it
 * first loads from a folder of its own. Changes are written back to that folder at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "launcher/model/moderation.h"
#include "launcher_test_support.h"

namespace {

// The size in bytes of the comment block that opens each saved file.
const size_t header_size = 561;

std::string entries(int count) {
    std::string text = "[blocked]\n";
    for (int i = 0; i < count; ++i) text += "id" + std::to_string(i) + " = player " + std::to_string(i) + "\n";
    return text;
}

}  // namespace

TEST(Moderation, FileFormatRoundTrip) {
    TempDir dir;
    moderation_load(dir.path.c_str());
    EXPECT_EQ(moderation_count(), 0);
    EXPECT_EQ(moderation_save(), 0);
    const std::string header = read_text(dir.file("moderation.ini"));
    ASSERT_EQ(header.size(), header_size);  // an empty table writes only the comment block
    EXPECT_EQ(header.substr(0, 61), "# Players you have chosen not to hear from, or not to meet.\n#");

    // Only two lines here yield entries: chatty, with its blanks trimmed, and noequals, which gets
    // an empty label. Text before a section, a section name in the wrong case and a 40-character
    // id are all skipped.
    write_text(dir.file("moderation.ini"),
               "loose = before any section\n"
               "[Ignored]\nwrong-case = skipped\n"
               "[ignored]\n  chatty = Chatty Cathy  \n; comment\n"
               "[blocked]\n\tnoequals\t\n" + std::string(40, 'x') + " = id too long\n"
               "# note\n");
    moderation_load(dir.path.c_str());
    ASSERT_EQ(moderation_count(), 2);
    EXPECT_EQ(moderation_level("chatty"), 1);
    EXPECT_EQ(moderation_level("Chatty"), 0);  // ids match exactly
    EXPECT_TRUE(moderation_is_blocked("noequals"));
    EXPECT_FALSE(moderation_is_listed("wrong-case"));
    moderation_set("newcomer", "New", 2);  // every change is saved
    EXPECT_EQ(read_text(dir.file("moderation.ini")),
              header + "\n[ignored]\nchatty = Chatty Cathy\n\n[blocked]\nnoequals = \nnewcomer = New\n");
}

TEST(Moderation, CapacityRemovalAndBlockedIds) {
    TempDir dir;
    // Of the 600 entries 512 are kept, and a full table drops further additions without an error.
    write_text(dir.file("moderation.ini"), entries(600));
    moderation_load(dir.path.c_str());
    EXPECT_EQ(moderation_count(), 512);
    moderation_set("one-more", "x", 2);
    EXPECT_EQ(moderation_count(), 512);

    write_text(dir.file("moderation.ini"), entries(3));
    moderation_load(dir.path.c_str());
    // Level 0 removes an entry. Filling the gap from the end changes the order, so id0, id1, id2
    // becomes id2, id1.
    moderation_set("id0", nullptr, 0);  // the last entry moves into the first place
    char id[40];
    int level = 0;
    ASSERT_TRUE(moderation_entry(0, id, sizeof id, nullptr, 0, &level));
    EXPECT_STREQ(id, "id2");
    ASSERT_TRUE(moderation_entry(1, id, sizeof id, nullptr, 0, &level));
    EXPECT_STREQ(id, "id1");
    EXPECT_FALSE(moderation_entry(2, id, sizeof id, nullptr, 0, &level));

    char one[1] = {'z'};
    EXPECT_EQ(moderation_blocked_ids(one, sizeof one), 7u);  // "id2;id1"
    EXPECT_EQ(one[0], '\0');
    // The return value is the full length without the terminator, whatever the buffer holds. Four
    // characters would fit "id2;", but only whole ids are written, so the text stops at "id2".
    char five[5];
    EXPECT_EQ(moderation_blocked_ids(five, sizeof five), 7u);
    EXPECT_STREQ(five, "id2");
    EXPECT_EQ(moderation_blocked_ids(nullptr, 0), 7u);
    // Setting a listed id again updates its label and level in place, so it keeps index 1.
    moderation_set("id1", "renamed", 1);
    char label[64];
    moderation_entry(1, nullptr, 0, label, sizeof label, &level);
    EXPECT_STREQ(label, "renamed");
    EXPECT_EQ(level, 1);
}

TEST(Moderation, UnwritableFileKeepsChangesInMemory) {
    TempDir dir;
    // The folder does not exist, so loading finds nothing and saving fails, yet the change must
    // still hold for this session.
    moderation_load((dir.path + "/missing-folder").c_str());
    moderation_set("someone", "label", 1);
    EXPECT_EQ(moderation_level("someone"), 1);
    EXPECT_EQ(moderation_save(), -1);
}

TEST(Moderation, TrimRemovesTheReaderBlanks) {
    char line[] = " \t id = x \t\r\n";
    moderation_trim(line);
    EXPECT_STREQ(line, "id = x");
}
