// Opening inputs: each kind of thing a path can name, read without blocking
// and refused with the kind it was; sizes above the cap refused before a
// byte is read; lines of any length read in bounded memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "atomic_file_test_support.h"
#include "records/input_file.h"

namespace {

class InputFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    ScratchDir dir;
};

TEST_F(InputFile, OpensOnlyRegularFilesWithinTheCap) {
    const std::string regular = dir.file("regular.bin");
    ASSERT_TRUE(write_file_text(regular, "twelve bytes"));
    const std::string folder = dir.file("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string fifo = dir.file("fifo");  // nobody writes to it: an open that waits would hang
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string huge = dir.file("huge.bin");  // 6 GB, sparse
    ASSERT_TRUE(write_file_text(huge, ""));
    ASSERT_EQ(truncate(huge.c_str(), 6ll << 30), 0);
    const std::string link = dir.file("link");
    ASSERT_EQ(symlink("regular.bin", link.c_str()), 0);

    const struct {
        const char* what;
        std::string path;
        uint64_t cap;
        bool opens;
        bool missing;
        const char* reason;
    } cases[] = {
        {"a regular file", regular, 100, true, false, ""},
        {"a link to one", link, 100, true, false, ""},
        {"exactly the cap", regular, 12, true, false, ""},
        {"one byte over the cap", regular, 11, false, false, "is 12 bytes, more than the 11 this input may hold"},
        {"a sparse 6 GB file", huge, state_file_cap, false, false,
         "is 6442450944 bytes, more than the 67108864 this input may hold"},
        {"nothing", dir.file("none"), 100, false, true, "cannot open: No such file or directory"},
        {"a directory", folder, 100, false, false, "is a directory, not a regular file"},
        {"a FIFO without a writer", fifo, 100, false, false, "is a FIFO, not a regular file"},
        {"an endless device", "/dev/zero", 100, false, false, "is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        InputProblem problem;
        uint64_t size = 0;
        FILE* file = input_open(c.path.c_str(), c.cap, problem, &size);
        EXPECT_EQ(file != nullptr, c.opens) << c.what;
        EXPECT_EQ(problem.missing, c.missing) << c.what;
        EXPECT_STREQ(problem.reason, c.reason) << c.what;
        if (file) {
            EXPECT_EQ(size, 12u) << c.what;
            std::fclose(file);
        }
    }
    std::vector<uint8_t> bytes;
    InputProblem problem;
    EXPECT_FALSE(input_read_all(huge.c_str(), image_file_cap, bytes, problem));
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(input_read_all(regular.c_str(), 100, bytes, problem));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "twelve bytes");
}

TEST_F(InputFile, LinesAreCappedAndLineEndsDropped) {
    const std::string path = dir.file("lines.txt");
    const std::string long_line(100000, 'x');
    ASSERT_TRUE(write_file_text(path, "first\r\n12345\n123456\n" + long_line + "\n\nlast"));
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const struct {
        LineRead read;
        const char* line;
    } expected[] = {
        {LineRead::line, "first"},  {LineRead::line, "12345"}, {LineRead::too_long, nullptr},
        {LineRead::too_long, nullptr}, {LineRead::line, ""}, {LineRead::line, "last"},
        {LineRead::end, ""},
    };
    std::string line;
    for (const auto& e : expected) {
        EXPECT_EQ(input_read_line(file, line, 5), e.read);
        if (e.line) {
            EXPECT_EQ(line, e.line);
        }
        EXPECT_LE(line.size(), 6u) << "a long line is never held whole";
    }
    std::fclose(file);
}

}  // namespace
