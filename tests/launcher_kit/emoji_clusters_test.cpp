/*
 * Checks the emoji finder and the UTF-8 decoder against tables of texts with known answers. The
 * texts are mostly built from code points by utf8, and the expected offsets and lengths count
 * bytes, not characters. For the grammar table, clusters drives the finder over a whole text,
 * restarting after each hit, and the resulting list is compared. Two later tests call the finder
 * with a chosen start or with null arguments to pin down its edges, and the last one feeds raw
 * bytes to the decoder alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/text/emoji_clusters.h"

namespace {

// Encodes without help from the decoder under test. The size of the code point picks one to four
// bytes: 0xE9 becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9, while 0x1F600 takes four. Code
// points are not checked for validity.
std::string utf8(std::initializer_list<uint32_t> code_points) {
    std::string text;
    for (uint32_t c : code_points) {
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xF0 | (c >> 18));
            text += char(0x80 | ((c >> 12) & 0x3F));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

struct Cluster {
    size_t offset, length;
    bool operator==(const Cluster&) const = default;
};

// Every cluster of the text, searching on from the end of the last.
std::vector<Cluster> clusters(const std::string& text) {
    std::vector<Cluster> found;
    size_t offset = 0, length = 0, start = 0;
    // The loop moves on only by the length of the hit, so a zero-length cluster would repeat for
    // ever. Bytes that belong to no cluster show up as gaps between entries.
    while (pui_find_next_emoji(text.data(), text.size(), start, &offset, &length)) {
        found.push_back({offset, length});
        start = offset + length;
    }
    return found;
}

// Both take three bytes in UTF-8, so a joined pair of four-byte emoji is 4 + 3 + 4 = 11 bytes
// long.
const uint32_t zwj = 0x200D, vs16 = 0xFE0F;

TEST(EmojiClusters, TheGrammarSplitsTextsAsTheTableSays) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Cluster> expected;
    };
    // Five tag characters of four bytes each. Between the flag and the cancel tag they make 4 + 20
    // + 4 = 28 bytes; without the cancel tag the cluster is just the flag's 4.
    const std::string tags = utf8({0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067});
    // Where a join fails, the cluster ends before the joiner. With the bare heart the first person
    // keeps 4 bytes, and the second starts at 4 + 3 + 3 + 3 = 13.
    const Case cases[] = {
        {"joined family inside letters", "ab" + utf8({0x1F468, zwj, 0x1F469}) + "c", {{2, 11}}},
        {"three joined", utf8({0x1F468, zwj, 0x1F469, zwj, 0x1F467}), {{0, 18}}},
        {"heart with selector joins", utf8({0x1F469, zwj, 0x2764, vs16, zwj, 0x1F468}), {{0, 20}}},
        {"bare heart does not join", utf8({0x1F469, zwj, 0x2764, zwj, 0x1F468}), {{0, 4}, {13, 4}}},
        {"joiner before a letter stays out", utf8({0x1F468, zwj, 'x'}), {{0, 4}}},
        {"joiner at the end stays out", utf8({0x1F468, zwj}), {{0, 4}}},
        {"two flags", utf8({0x1F1FA, 0x1F1F8, 0x1F1EB, 0x1F1F7}), {{0, 8}, {8, 8}}},
        {"odd indicator alone", utf8({0x1F1FA, 0x1F1F8, 0x1F1EB}), {{0, 8}, {8, 4}}},
        {"wave with tone", utf8({0x1F44B, 0x1F3FD}), {{0, 8}}},
        {"wave, selector, tone", utf8({0x1F44B, vs16, 0x1F3FD}), {{0, 11}}},
        {"two tones", utf8({0x1F3FB, 0x1F3FD}), {{0, 4}, {4, 4}}},
        {"selector after the tone is left", utf8({0x1F600, 0x1F3FB, vs16}), {{0, 8}}},
        {"subdivision flag", utf8({0x1F3F4}) + tags + utf8({0xE007F}), {{0, 28}}},
        {"tag run without cancel", utf8({0x1F3F4}) + tags, {{0, 4}}},
        {"cancel tag alone", utf8({0x1F3F4, 0xE007F}), {{0, 4}}},
        {"copyright alone", utf8({0xA9}), {}},
        {"copyright with selector", utf8({0xA9, vs16}), {{0, 5}}},
        {"heart, selector, tone", utf8({0x2764, vs16, 0x1F3FD}), {{0, 10}}},
        {"bad bytes stepped singly", "\xFF\xC3" + utf8({0x1F600}), {{2, 4}}},
        {"side by side", utf8({0x1F600, 0x1F601}), {{0, 4}, {4, 4}}},
        {"keycap", utf8({'1', 0x20E3}), {{0, 4}}},
        {"keycap with selector", utf8({'#', vs16, 0x20E3}), {{0, 7}}},
        {"digit with selector only", utf8({'1', vs16}), {}},
        {"letter with keycap mark", utf8({'A', 0x20E3}), {}},
        {"plain text", "hello, world", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(clusters(c.text), c.expected) << c.what;
}

// The é fills bytes 0 and 1, so a start of 1 is not a character boundary. The search must still
// report the face at its true offset, 2.
TEST(EmojiClusters, ASearchFromInsideACharacterStepsOverItsContinuationBytes) {
    const std::string text = utf8({0xE9, 0x1F600});  // é then the grinning face
    size_t offset = 0, length = 0;
    ASSERT_EQ(pui_find_next_emoji(text.data(), text.size(), 1, &offset, &length), 1);
    EXPECT_EQ(offset, 2u);
    EXPECT_EQ(length, 4u);
    // From inside the emoji itself nothing whole is left.
    EXPECT_EQ(pui_find_next_emoji(text.data(), text.size(), 3, &offset, &length), 0);
}

TEST(EmojiClusters, NullArgumentsFindNothingAndLeaveTheOutsAlone) {
    const std::string text = utf8({0x1F600});
    // No search here could give 77, so finding it afterwards shows that a failed call writes
    // neither out value. The third call fails because it starts at the end of the text.
    size_t offset = 77, length = 77;
    EXPECT_EQ(pui_find_next_emoji(nullptr, 4, 0, &offset, &length), 0);
    EXPECT_EQ(pui_find_next_emoji(text.data(), text.size(), 0, nullptr, &length), 0);
    EXPECT_EQ(pui_find_next_emoji(text.data(), text.size(), 4, &offset, &length), 0);
    EXPECT_EQ(offset, 77u);
    EXPECT_EQ(length, 77u);
}

TEST(EmojiClusters, TheDecoderTurnsBrokenSequencesIntoReplacementCharacters) {
    struct Case {
        std::string bytes;
        uint32_t code_point;
        int used;
    };
    // A broken sequence uses up one byte whatever length its lead byte promised. A caller can then
    // retry at the next byte without losing a valid character behind the damage.
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x80\x8D", 0x200D, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\x80", 0xFFFD, 1},          // stray continuation
        {"\xC3", 0xFFFD, 1},          // cut
        {"\xE2\x80", 0xFFFD, 1},      // cut
        {"\xE2\x41\x41", 0xFFFD, 1},  // broken
        {"\xFF", 0xFFFD, 1},
        {"\xC0\x80", 0, 2},           // over-long forms pass as decoded
    };
    for (const Case& c : cases) {
        uint32_t code_point = 0;
        EXPECT_EQ(pui_utf8_decode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), &code_point),
                  c.used);
        EXPECT_EQ(code_point, c.code_point);
    }
}

}  // namespace
