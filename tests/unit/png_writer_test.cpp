/*
 * Checks the PNG writer by encoding generated pictures and having a separate decoder report each
 * file's structure and pixels. Further tests cover the ignored alpha byte, refused input and
 * writes that fail partway. Files go into a scratch folder owned by the fixture, and the failures
 * that need process-wide limits or dropped rights are provoked in a child process so that the test
 * process keeps its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atomic_file_test_support.h"
#include "png_decoder_client.h"
#include "video_audio/png_writer.h"

namespace {

// A picture with every channel varying and a changing, never-opaque alpha
// byte, which the file must not show.
std::vector<uint32_t> test_picture(int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // The seed depends on the size alone, so a picture is the same on each run while the sizes
    // used here start from different values.
    uint32_t state = 0x12345678u + uint32_t(width) * 31u + uint32_t(height);
    for (auto& pixel : pixels) {
        state = state * 1664525u + 1013904223u;
        pixel = state;
    }
    return pixels;
}

std::vector<uint8_t> rgb_bytes(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> rgb;
    // A pixel is 0xAARRGGBB and the file stores red, green, blue: 0x80112233 becomes 11 22 33.
    for (uint32_t pixel : pixels) {
        rgb.push_back(uint8_t(pixel >> 16));
        rgb.push_back(uint8_t(pixel >> 8));
        rgb.push_back(uint8_t(pixel));
    }
    return rgb;
}

class PngWriter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    ScratchDir dir;
};

struct PngCase {
    int width, height;
    // Each row takes one filter byte plus three bytes per pixel. For 256 x 240 that is 769 x 240 =
    // 184560 bytes; three 5-byte block headers, 6 bytes of zlib framing and 57 bytes of other PNG
    // structure bring it to 184638.
    size_t file_size;
    // A stored block holds at most 65535 bytes, so 184560 splits into two full blocks and a final
    // one of 53490.
    const char* blocks;  // stored block lengths and final flags, in order
};

// 256 x 240 is the console picture (three blocks); 1 x 1 is one 4-byte
// block; 28 x 771 and 428 x 102 fill exactly one and two full blocks, the
// last of them final, with no empty block after; 864 x 240 is the widest
// presented picture.
const PngCase png_cases[] = {
    {256, 240, 184638, "65535:0 65535:0 53490:1"},
    {1, 1, 72, "4:1"},
    {28, 771, 65603, "65535:1"},
    {428, 102, 131143, "65535:0 65535:1"},
    {864, 240, 622433,
     "65535:0 65535:0 65535:0 65535:0 65535:0 65535:0 65535:0 65535:0 65535:0 32505:1"},
};

TEST_F(PngWriter, FilesDecodeIndependentlyToTheExactPixels) {
    std::vector<std::string> pngs;
    std::vector<std::vector<uint32_t>> pictures;
    for (const PngCase& c : png_cases) {
        pictures.push_back(test_picture(c.width, c.height));
        pngs.push_back(dir.file(std::to_string(c.width) + "x" + std::to_string(c.height) + ".png"));
        EXPECT_EQ(png_file_size(c.width, c.height), c.file_size);
        ASSERT_TRUE(png_write_file(pngs.back().c_str(), pictures.back().data(), c.width, c.height));
    }
    // The files are all written first, then decoded in one call that returns one report per file
    // in the same order.
    const auto reports = png_decode_independently(pngs);
    ASSERT_EQ(reports.size(), pngs.size()) << (reports.empty() ? "" : reports.front());
    for (size_t i = 0; i < pngs.size(); ++i) {
        const PngCase& c = png_cases[i];
        SCOPED_TRACE(pngs[i]);
        // The 57 bytes outside the IDAT data are the signature (8), the IHDR chunk (25), the IDAT
        // chunk's own framing (12) and IEND (12).
        EXPECT_EQ(reports[i], "size " + std::to_string(c.width) + " " + std::to_string(c.height) + "\nfile " +
                                  std::to_string(c.file_size) + "\nidat " + std::to_string(c.file_size - 57) +
                                  "\nblocks " + c.blocks + "\n");
        EXPECT_TRUE(png_decoded_rgb(pngs[i]) == rgb_bytes(pictures[i])) << "decoded pixels differ";
    }
}

TEST_F(PngWriter, AlphaByteHasNoEffect) {
    auto pixels = test_picture(256, 240);
    const size_t size = png_file_size(256, 240);
    std::vector<uint8_t> with_alpha(size), opaque(size);
    ASSERT_TRUE(png_encode(pixels.data(), 256, 240, with_alpha.data(), size));
    // The first encoding must be done before this loop, which overwrites the varied alpha in
    // place.
    for (auto& pixel : pixels) pixel |= 0xFF000000u;
    ASSERT_TRUE(png_encode(pixels.data(), 256, 240, opaque.data(), size));
    EXPECT_TRUE(with_alpha == opaque);
}

TEST_F(PngWriter, RefusesPicturesItCannotStore) {
    const auto pixels = test_picture(4, 4);
    const std::string png = dir.file("x.png");
    EXPECT_FALSE(png_write_file(png.c_str(), nullptr, 4, 4));
    EXPECT_FALSE(png_write_file(png.c_str(), pixels.data(), 0, 4));
    EXPECT_FALSE(png_write_file(png.c_str(), pixels.data(), 4, 0));
    EXPECT_FALSE(png_write_file(png.c_str(), pixels.data(), -4, 4));
    EXPECT_FALSE(png_write_file(nullptr, pixels.data(), 4, 4));
    // A refused picture must not leave even an empty file behind.
    EXPECT_TRUE(dir.entries().empty());
    // More than one IDAT chunk can hold (2^31 - 1 bytes).
    EXPECT_EQ(png_file_size(30000, 30000), 0u);
    // A 4 x 4 picture needs 120 bytes, so 16 are too few and the encoder has to refuse.
    uint8_t small[16];
    EXPECT_FALSE(png_encode(pixels.data(), 4, 4, small, sizeof small));
}

// A write that fails at any point is a failure, and the picture written
// before stays whole.
TEST_F(PngWriter, FailedWritesKeepThePreviousPicture) {
    const auto before = test_picture(16, 16);
    const auto after = test_picture(256, 240);
    const std::string png = dir.file("keep.png");
    ASSERT_TRUE(png_write_file(png.c_str(), before.data(), 16, 16));
    const auto previous = read_file_bytes(png);

    // The child returns 0 when the write fails as wanted, 1 when it claims success and 3 when the
    // limit could not be set up.
    const int full_disk = run_in_child([&] {
        if (!limit_file_size_in_child(100000)) return 3;  // the disk fills halfway through
        return png_write_file(png.c_str(), after.data(), 256, 240) ? 1 : 0;
    });
    EXPECT_EQ(full_disk, 0) << "a truncated picture was reported as written";
    EXPECT_EQ(read_file_bytes(png), previous);
    // A leftover partial file under another name would show up in this listing.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.png"});

    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const int read_only_folder = run_in_child([&] {
        // Root may write to a folder despite its mode, so the child gives up root first; otherwise
        // the write could succeed.
        if (!drop_root_in_child()) return 3;
        return png_write_file(png.c_str(), after.data(), 256, 240) ? 1 : 0;
    });
    // Permissions are restored before the results are checked, so the folder can be written and
    // cleaned up again whatever the child returned.
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    EXPECT_EQ(read_only_folder, 0);
    EXPECT_EQ(read_file_bytes(png), previous);

    EXPECT_FALSE(png_write_file(dir.file("no/such/folder.png").c_str(), after.data(), 256, 240));
    EXPECT_EQ(read_file_bytes(png), previous);
}

}  // namespace
