// IPS patches: applying (truncation, malformed patches) and encoding (runs,
// literals, the offset that reads as "EOF").
#include <gtest/gtest.h>

#include <vector>

#include "runtime/ips_patch.h"

namespace {

std::vector<uint8_t> applied(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& source, bool* ok = nullptr) {
    IpsLengths lengths;
    const bool measured = ips_apply(patch.data(), patch.size(), source.data(), source.size(), nullptr, 0, lengths);
    if (ok) *ok = measured;
    if (!measured) return {};
    std::vector<uint8_t> out(lengths.buffer);
    EXPECT_TRUE(ips_apply(patch.data(), patch.size(), source.data(), source.size(), out.data(), out.size(), lengths));
    out.resize(lengths.result);
    return out;
}

TEST(Ips, ApplyAndTruncate) {
    const std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(applied({'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'}, source), source) << "an empty patch";
    // A record past the end grows the image; "EOF" and three bytes cut it.
    const std::vector<uint8_t> grow = {'P', 'A', 'T', 'C', 'H', 0, 0, 8, 0, 2, 9, 9, 'E', 'O', 'F'};
    EXPECT_EQ(applied(grow, source), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0, 9, 9}));
    // The truncation length is shorter than what the records write: the
    // records are applied in full first, then the result is cut.
    std::vector<uint8_t> cut = grow;
    cut.insert(cut.end(), {0, 0, 3});
    IpsLengths lengths;
    ASSERT_TRUE(ips_apply(cut.data(), cut.size(), source.data(), source.size(), nullptr, 0, lengths));
    EXPECT_EQ(lengths.buffer, 10u);
    EXPECT_EQ(lengths.result, 3u);
    std::vector<uint8_t> small(3);
    EXPECT_FALSE(ips_apply(cut.data(), cut.size(), source.data(), source.size(), small.data(), small.size(), lengths))
        << "a buffer of the cut length is too small for the records";
    EXPECT_EQ(applied(cut, source), (std::vector<uint8_t>{1, 2, 3}));
    // A run record.
    EXPECT_EQ(applied({'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 0, 0, 3, 7, 'E', 'O', 'F'}, source),
              (std::vector<uint8_t>{1, 7, 7, 7, 5, 6}));
}

TEST(Ips, MalformedPatches) {
    const std::vector<uint8_t> source(16, 0);
    const std::vector<std::vector<uint8_t>> bad = {
        {'P', 'A', 'T', 'C', 'H', 'E', 'O'},                    // 7 bytes
        {'P', 'A', 'T', 'C', 'X', 'E', 'O', 'F'},               // no "PATCH"
        {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 5, 1, 2, 'E', 'O', 'F'},  // record longer than the patch
        {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 1, 1},            // no end
    };
    for (const auto& patch : bad) {
        bool ok = true;
        applied(patch, source, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(Ips, EncodeRoundTripsRunsAndLiterals) {
    std::vector<uint8_t> old_image(5000, 0);
    std::vector<uint8_t> new_image = old_image;
    for (int i = 100; i < 400; ++i) new_image[i] = 0xAB;          // one run of 300
    for (int i = 1000; i < 1010; ++i) new_image[i] = uint8_t(i);  // a literal
    const std::vector<uint8_t> patch = ips_encode(old_image.data(), new_image.data(), new_image.size());
    EXPECT_EQ(applied(patch, old_image), new_image);
    const std::vector<uint8_t> run_record = {0, 0, 100, 0, 0, 0x01, 0x2C, 0xAB};
    EXPECT_EQ(std::vector<uint8_t>(patch.begin() + 5, patch.begin() + 13), run_record);
}

// A record starting at 0x454F46 would read as the patch's end: it starts one
// byte earlier instead.
TEST(Ips, NoRecordStartsAtTheEofOffset) {
    const size_t size = ips_eof_offset + 64;
    std::vector<uint8_t> old_image(size, 0);
    std::vector<uint8_t> new_image = old_image;
    new_image[ips_eof_offset] = 1;
    new_image[ips_eof_offset + 1] = 2;
    const std::vector<uint8_t> patch = ips_encode(old_image.data(), new_image.data(), size);
    ASSERT_GE(patch.size(), 8u);
    EXPECT_NE(std::vector<uint8_t>(patch.begin() + 5, patch.begin() + 8), (std::vector<uint8_t>{'E', 'O', 'F'}));
    EXPECT_EQ(applied(patch, old_image), new_image);
}

}  // namespace
