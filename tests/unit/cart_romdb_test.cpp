#include <gtest/gtest.h>

#include <set>

#include "cart_test_image.h"

namespace {

// An image of the row's sizes whose PRG + CHR CRC is the row's: the four
// bytes in the middle of the first PRG page carry the difference.
std::vector<uint8_t> image_of_row(const RomDbEntry& row, TestImage t) {
    t.prg_bytes = row.prg_rom_size;
    t.chr_bytes = row.chr_rom_size;
    if (!t.chr_bytes && t.nes2) t.chr_ram_shift = 7;
    std::vector<uint8_t> image = build_image(t);
    const size_t data = t.trainer ? 528 : 16;
    force_crc(image, data, size_t(row.prg_rom_size) + row.chr_rom_size, data + 0x800, row.crc);
    return image;
}

}  // namespace

TEST(RomDatabase, RowsAreGroupedAndUnique) {
    ASSERT_GT(rom_db_row_count, 1000u);
    std::set<uint32_t> crcs;
    for (size_t i = 0; i < rom_db_row_count; ++i) {
        const RomDbEntry& row = rom_db_rows[i];
        EXPECT_TRUE(crcs.insert(row.crc).second) << std::hex << row.crc;
        EXPECT_TRUE(board_is_supported(row.mapper)) << row.mapper;
        EXPECT_LE(row.mirroring, 2);
        EXPECT_EQ(row.zero11, 0);
    }
}

// An image filed under Namco 163 (19) that the database knows as a Namco
// 175 / 340 becomes board 210 with the row's submapper and mirroring.
TEST(RomDatabase, CorrectsTheBoardOfAnInes1Image) {
    const RomDbEntry* row = find_row(210, 19, 1);
    ASSERT_NE(row, nullptr);
    TestImage t;
    t.mapper = 19;
    ASSERT_TRUE(load(image_of_row(*row, t)));
    EXPECT_EQ(cart.board, 210);
    EXPECT_EQ(cart.header.mapper, 210);
    EXPECT_EQ(cart.header.submapper, 1);
    if (row->mirroring) {
        EXPECT_EQ(cart.header.vertical_mirroring, row->mirroring == 2);
    }
    EXPECT_EQ(cart.header.prg_ram_size, row->prg_ram_size);
    EXPECT_EQ(cart.header.prg_nvram_size, row->prg_nvram_size);
}

TEST(RomDatabase, RowOfAnotherBoardIsNotApplied) {
    const RomDbEntry* row = find_row(4, 4);
    ASSERT_NE(row, nullptr);
    TestImage t;
    t.mapper = 0;
    const std::vector<uint8_t> image = image_of_row(*row, t);
    NesHeaderInfo info;
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.mapper, 0);
    EXPECT_EQ(info.submapper, 0);
}

// NES 2.0 headers are corrected only for boards 185 and 210 with submapper
// 0, and keep their own RAM sizes unless the row carries some.
TEST(RomDatabase, Nes2HeadersAreCorrectedOnlyWhereTheyCannotSay) {
    const RomDbEntry* mmc1 = find_row(1, 1, 5);
    ASSERT_NE(mmc1, nullptr);
    TestImage t;
    t.mapper = 1;
    t.nes2 = true;
    t.prg_ram_shift = 7;
    std::vector<uint8_t> image = image_of_row(*mmc1, t);
    NesHeaderInfo info;
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.submapper, 0);
    EXPECT_EQ(info.prg_ram_size, 8192u);

    const RomDbEntry* cnrom = nullptr;
    for (int sub = 4; sub <= 7 && !cnrom; ++sub) cnrom = find_row(185, 185, sub);
    ASSERT_NE(cnrom, nullptr);
    TestImage p;
    p.mapper = 185;
    p.nes2 = true;
    image = image_of_row(*cnrom, p);
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.submapper, cnrom->submapper);
    ASSERT_TRUE(load(image));
    EXPECT_EQ(cart.header.submapper, cnrom->submapper);
}

// A header that states the RAM of MMC1, UxROM or MMC3 wins over the row.
TEST(RomDatabase, StatedRamOfCommonBoardsWinsOverTheRow) {
    const RomDbEntry* row = nullptr;
    for (size_t i = 0; i < rom_db_row_count && !row; ++i)
        if (rom_db_rows[i].mapper == 1 && rom_db_rows[i].ram_sizes_valid && rom_db_rows[i].prg_nvram_size == 8192 &&
            rom_db_rows[i].prg_rom_size <= 262144)
            row = &rom_db_rows[i];
    ASSERT_NE(row, nullptr);
    TestImage t;
    t.mapper = 1;
    std::vector<uint8_t> image = image_of_row(*row, t);
    NesHeaderInfo info;
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.prg_nvram_size, 8192u);  // the row's
    EXPECT_TRUE(info.battery);

    image[8] = 2;  // the header says 16 KB of volatile PRG-RAM
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.prg_ram_size, 16384u);
    EXPECT_EQ(info.prg_nvram_size, 0u);
    EXPECT_FALSE(info.battery);
}

// A file whose length does not match its header is a known image with
// another CHR size: the row's size is used.
TEST(RomDatabase, LengthFixTakesTheRowsChrSize) {
    const RomDbEntry* row = nullptr;
    for (size_t i = 0; i < rom_db_row_count && !row; ++i)
        if (rom_db_rows[i].mapper == 4 && rom_db_rows[i].chr_rom_size >= 16384 && rom_db_rows[i].prg_rom_size <= 131072)
            row = &rom_db_rows[i];
    ASSERT_NE(row, nullptr);
    TestImage t;
    t.mapper = 4;
    std::vector<uint8_t> image = image_of_row(*row, t);
    image[5] = uint8_t(row->chr_rom_size / 8192 / 2);  // the header claims half the CHR ROM
    NesHeaderInfo info;
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.chr_rom_size, row->chr_rom_size);

    image.push_back(0);  // no longer the known image: the header's sizes stand
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.chr_rom_size, row->chr_rom_size / 2);
}
