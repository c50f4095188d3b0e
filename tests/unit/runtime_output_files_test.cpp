// Names of numbered pictures and the WAV header.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/output_paths.h"
#include "runtime/wav_output.h"

namespace {

// Checks that a frame number lands before the extension, padded to five digits, with .png added
// when there is none, and that a WAV header can be rewritten once the sample count is known.
TEST(OutputFiles, NumberedPaths) {
    const struct {
        const char* path;
        int64_t frame;
        const char* expected;
    } cases[] = {
        {"out.png", 0, "out_00000.png"},
        {"shots/run.png", 30, "shots/run_00030.png"},
        {"out.d/shot", 60, "out.d/shot_00060.png"},  // the dot belongs to the folder
        {"noext", 123456, "noext_123456.png"},
        {"a.b.c", 7, "a.b_00007.c"},
        {"dir.x\\pic", 1, "dir.x\\pic_00001.png"},
    };
    for (const auto& c : cases) {
        char out[1024];
        ASSERT_TRUE(numbered_output_path(out, sizeof out, c.path, c.frame));
        EXPECT_STREQ(out, c.expected);
    }
    char small[8];
    // "long_00001.png" needs 15 bytes with its terminator, so 8 must be refused.
    EXPECT_FALSE(numbered_output_path(small, sizeof small, "long.png", 1));
}

TEST(OutputFiles, WavHeader) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The read size is the current position, so callers must be at the end of the file.
    const auto contents = [&] {
        std::fflush(file);
        std::string bytes(size_t(std::ftell(file)), '\0');
        std::rewind(file);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
        return bytes;
    };
    wav_write_header(file, 48000, 0);
    // Little-endian: 48000 is 0xBB80, and 48000 * 2 bytes per second is 0x17700.
    const uint8_t expected[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                  16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0x00, 0x77, 1, 0,
                                  2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    std::string bytes = contents();
    ASSERT_EQ(bytes.size(), wav_header_size);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 44), 0);
    // C requires a reposition between reading and writing.
    std::fseek(file, 0, SEEK_END);
    std::fputs("xxxx", file);  // two samples
    // Called at offset 48, yet the header at the start must change and the file must not grow.
    wav_write_header(file, 48000, 2);
    std::fseek(file, 0, SEEK_END);
    bytes = contents();
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(uint8_t(bytes[4]), 40);  // 36 + 4
    EXPECT_EQ(uint8_t(bytes[40]), 4);
    EXPECT_EQ(bytes.substr(44), "xxxx");
    std::fclose(file);
}

}  // namespace
