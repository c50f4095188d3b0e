/*
 * Dumps made-up memories through trace_dump_memories and compares the text line by line.
 * DumpMemories fills each memory with a recognisable pattern and returns the dump split into
 * lines, while row_of builds the expected row and rows_named counts the rows of one memory. Rows
 * hold 32 bytes and come in a fixed order, so the tests find a row by adding up the row counts of
 * the memories before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "records/trace.h"

namespace {

struct DumpMemories {
    std::vector<uint8_t> ram = std::vector<uint8_t>(2048);
    std::vector<uint8_t> ciram;
    std::vector<uint8_t> oam = std::vector<uint8_t>(256, 0xEE);
    std::vector<uint8_t> palette = std::vector<uint8_t>(32);
    std::vector<uint16_t> pixels = std::vector<uint16_t>(256 * 240);

    // 2048 bytes is the usual nametable memory; the four-screen test passes 4096. The first pixel
    // of each picture row differs from the rest, so a row that starts at the wrong place shows.
    explicit DumpMemories(size_t ciram_size = 2048) : ciram(ciram_size, 0x24) {
        for (size_t i = 0; i < ram.size(); ++i) ram[i] = uint8_t(i);
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(0xC0 | i);  // bits 6-7 are not shown
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i % 256 == 0 ? 0x1C5 : 0x00F);
    }

    std::vector<std::string> dump(const uint8_t* chr_ram, size_t chr_ram_size, const uint8_t* wram,
                                  size_t wram_size) const {
        char* data = nullptr;
        size_t size = 0;
        FILE* file = open_memstream(&data, &size);
        const TraceMemories memories{.ram = ram.data(),
                                     .ciram = ciram.data(),
                                     .ciram_size = ciram.size(),
                                     .oam = oam.data(),
                                     .palette = palette.data(),
                                     .chr_ram = chr_ram,
                                     .chr_ram_size = chr_ram_size,
                                     .wram = wram,
                                     .wram_size = wram_size,
                                     .pixels = pixels.data()};
        trace_dump_memories(file, 123456789012ull, memories);
        // open_memstream settles data and size only on a flush or close, so the file is closed
        // before they are read. The buffer then belongs to this function, which frees it after the
        // lines are copied.
        std::fclose(file);
        std::vector<std::string> lines;
        std::istringstream text(std::string(data, size));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        std::free(data);
        return lines;
    }
};

size_t rows_named(const std::vector<std::string>& lines, const std::string& name) {
    size_t count = 0;
    // Searching backwards from position 0 tests only the start of the line. The added space makes
    // the whole name match.
    for (const std::string& line : lines) count += line.rfind(name + " ", 0) == 0;
    return count;
}

std::string row_of(const char* name, unsigned offset, const std::vector<uint8_t>& bytes) {
    char head[32];
    std::snprintf(head, sizeof head, "%s %04X:", name, offset);
    std::string row = head;
    for (uint8_t b : bytes) {
        char item[4];
        std::snprintf(item, sizeof item, " %02X", b);
        row += item;
    }
    return row;
}

}  // namespace

TEST(TraceDump, RowsOfEveryMemoryInOrder) {
    const DumpMemories m;
    const std::vector<std::string> lines = m.dump(nullptr, 0, nullptr, 0);
    // One cycles line, 2048 / 32 = 64 rows each of ram and ciram, 256 / 32 = 8 of oam, one of
    // palette and 240 picture rows.
    ASSERT_EQ(lines.size(), 1u + 64 + 64 + 8 + 1 + 240);
    EXPECT_EQ(lines[0], "cycles 123456789012");
    EXPECT_EQ(lines[1], row_of("ram", 0, std::vector<uint8_t>(m.ram.begin(), m.ram.begin() + 32)));
    EXPECT_EQ(lines[64], row_of("ram", 0x7E0, std::vector<uint8_t>(m.ram.end() - 32, m.ram.end())));
    EXPECT_EQ(lines[65], row_of("ciram", 0, std::vector<uint8_t>(32, 0x24)));
    EXPECT_EQ(lines[129], row_of("oam", 0, std::vector<uint8_t>(32, 0xEE)));
    // The stored bytes are 0xC0 | i, so the expected row holds just the low six bits: 0xC5 is
    // shown as 05.
    std::vector<uint8_t> shown_palette(32);
    for (unsigned i = 0; i < 32; ++i) shown_palette[i] = uint8_t(i);
    EXPECT_EQ(lines[137], row_of("palette", 0, shown_palette));
    std::string first_picture_row = "frame   0: 1C5";
    for (int x = 1; x < 256; ++x) first_picture_row += " 00F";
    EXPECT_EQ(lines[138], first_picture_row);
    EXPECT_EQ(lines[138 + 239].substr(0, 15), "frame 239: 1C5 ");
    // Without CHR-RAM or PRG-RAM there are no rows for them.
    EXPECT_EQ(rows_named(lines, "chr_ram"), 0u);
    EXPECT_EQ(rows_named(lines, "wram"), 0u);
}

TEST(TraceDump, FourScreenCiramAndPartialLastRows) {
    const DumpMemories m(4096);
    // 40 bytes make one full row and a last one of 8, which must end there without padding.
    std::vector<uint8_t> chr_ram(40);
    for (size_t i = 0; i < chr_ram.size(); ++i) chr_ram[i] = uint8_t(0xA0 + i);
    const std::vector<uint8_t> wram(8192, 0x5A);
    const std::vector<std::string> lines = m.dump(chr_ram.data(), chr_ram.size(), wram.data(), wram.size());
    EXPECT_EQ(rows_named(lines, "ciram"), 128u);
    ASSERT_EQ(rows_named(lines, "chr_ram"), 2u);
    EXPECT_EQ(rows_named(lines, "wram"), 256u);
    // chr_ram follows the palette: 1 + 64 + 128 + 8 + 1 = 202. Its two rows put wram at 204, and
    // 256 rows later the picture starts at 460.
    const size_t chr_first = 1 + 64 + 128 + 8 + 1;
    EXPECT_EQ(lines[chr_first], row_of("chr_ram", 0, std::vector<uint8_t>(chr_ram.begin(), chr_ram.begin() + 32)));
    EXPECT_EQ(lines[chr_first + 1], row_of("chr_ram", 0x20, std::vector<uint8_t>(chr_ram.begin() + 32, chr_ram.end())));
    EXPECT_EQ(lines[chr_first + 2].substr(0, 15), "wram 0000: 5A 5");
    EXPECT_EQ(lines[chr_first + 2 + 256].substr(0, 10), "frame   0:");
}

TEST(TraceDump, PointersWithSizeZeroGiveNoRows) {
    const DumpMemories m;
    // The pointers are not null, so the size alone has to suppress the rows; just one byte is
    // readable behind them.
    const uint8_t byte = 1;
    const std::vector<std::string> lines = m.dump(&byte, 0, &byte, 0);
    EXPECT_EQ(rows_named(lines, "chr_ram"), 0u);
    EXPECT_EQ(rows_named(lines, "wram"), 0u);
}
