// Save regions: which bytes of the cartridge record a battery save holds, in
// which order, and that a wrong size copies nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cartridge/save_regions.h"
#include "records/cart.h"

namespace {

// Works on the one cartridge record and puts it back afterwards.
class SaveRegions : public ::testing::Test {
protected:
    void SetUp() override {
        saved = std::make_unique<CartDescriptor>(cart);
        std::memset(&cart, 0, sizeof cart);
    }
    void TearDown() override { cart = *saved; }
    std::unique_ptr<CartDescriptor> saved;
};

struct RegionCase {
    uint16_t board;
    uint8_t battery, submapper;
    uint32_t prg_ram, prg_nvram, eeprom_a, eeprom_b;
    size_t region0, region1;
};

TEST_F(SaveRegions, SizesByBoard) {
    const RegionCase cases[] = {
        {0, 0, 0, 8192, 0, 0, 0, 0, 0},            // volatile PRG-RAM only
        {1, 1, 0, 0, 8192, 0, 0, 8192, 0},         // MMC1 with battery RAM
        {1, 1, 0, 8192, 8192, 0, 0, 8192, 0},      // the NV part follows the volatile part
        {5, 0, 0, 0, 32768, 0, 0, 32768 + 1024, 0},  // MMC5: ExRAM kept with NV-RAM
        {5, 0, 0, 8192, 0, 0, 0, 0, 0},            // ...and dropped without it
        {19, 1, 0, 0, 8192, 0, 0, 8192 + 128, 0},  // Namco 163 sound RAM with the battery
        {19, 0, 1, 0, 0, 0, 0, 128, 0},            // ...or submapper 1
        {19, 0, 0, 0, 0, 0, 0, 0, 0},
        {16, 0, 0, 0, 0, 256, 0, 256, 0},          // Bandai: the EEPROM alone
        {159, 0, 0, 8192, 8192, 128, 0, 128, 0},
        {157, 0, 0, 0, 0, 256, 0, 0, 256},         // Datach: game EEPROM, then the reader's
        {157, 0, 0, 0, 0, 256, 128, 128, 256},
    };
    for (const RegionCase& c : cases) {
        std::memset(&cart, 0, sizeof cart);
        cart.board = c.board;
        cart.header.mapper = c.board;
        cart.header.battery = c.battery;
        cart.header.submapper = c.submapper;
        cart.header.prg_ram_size = c.prg_ram;
        cart.header.prg_nvram_size = c.prg_nvram;
        cart.prg_ram_size = c.prg_ram + c.prg_nvram;
        cart.eeprom_a.size = uint16_t(c.eeprom_a);
        cart.eeprom_b.size = uint16_t(c.eeprom_b);
        EXPECT_EQ(cart_save_size(0), c.region0) << "board " << c.board;
        EXPECT_EQ(cart_save_size(1), c.region1) << "board " << c.board;
        EXPECT_EQ(cart_save_size(2), 0u);
    }
}

TEST_F(SaveRegions, PiecesInOrderAndRoundTrip) {
    cart.board = 5;
    cart.header.prg_ram_size = 8192;
    cart.header.prg_nvram_size = 8192;
    cart.prg_ram_size = 16384;
    std::vector<uint8_t> chr(8192 + 8192 + 4096);
    cart.chr = chr.data();
    cart.chr_ram_offset = 8192;     // CHR ROM first
    cart.chr_ram_size = 8192 + 4096;
    cart.header.chr_ram_size = 8192;
    cart.header.chr_nvram_size = 4096;
    for (int i = 0; i < 16384; ++i) cart.prg_ram[i] = uint8_t(i >> 8);
    for (size_t i = 0; i < chr.size(); ++i) chr[i] = uint8_t(0x80 | (i >> 12));
    for (int i = 0; i < 1024; ++i) cart.exram[i] = 0xEE;

    ASSERT_EQ(cart_save_size(0), 8192u + 4096u + 1024u);
    std::vector<uint8_t> bytes(cart_save_size(0));
    ASSERT_TRUE(cart_save_export(0, bytes.data(), bytes.size()));
    EXPECT_EQ(bytes[0], 0x20);            // PRG-RAM offset 8192: the NV half
    EXPECT_EQ(bytes[8192], 0x84);         // CHR buffer offset 8192 + 8192: after the volatile CHR-RAM
    EXPECT_EQ(bytes[8192 + 4096], 0xEE);  // ExRAM last

    std::vector<uint8_t> changed(bytes.size(), 0x5A);
    ASSERT_TRUE(cart_save_import(0, changed.data(), changed.size()));
    EXPECT_EQ(cart.prg_ram[0], 0x00);  // the volatile part is not the save's
    EXPECT_EQ(cart.prg_ram[8192], 0x5A);
    EXPECT_EQ(chr[8192 + 8192], 0x5A);
    EXPECT_EQ(chr[8192 + 8191], 0x83);  // the volatile CHR-RAM is not the save's
    EXPECT_EQ(cart.exram[1023], 0x5A);
    ASSERT_TRUE(cart_save_import(0, bytes.data(), bytes.size()));
    std::vector<uint8_t> again(bytes.size());
    ASSERT_TRUE(cart_save_export(0, again.data(), again.size()));
    EXPECT_EQ(again, bytes);
}

TEST_F(SaveRegions, WrongSizesCopyNothing) {
    cart.board = 1;
    cart.header.prg_nvram_size = 8192;
    cart.prg_ram_size = 8192;
    std::memset(cart.prg_ram, 0x11, 8192);
    std::vector<uint8_t> short_save(8191, 0x22), long_save(8193, 0x22);
    EXPECT_FALSE(cart_save_import(0, short_save.data(), short_save.size()));
    EXPECT_FALSE(cart_save_import(0, long_save.data(), long_save.size()));
    EXPECT_FALSE(cart_save_import(0, nullptr, 8192));
    EXPECT_FALSE(cart_save_export(0, short_save.data(), short_save.size()));
    EXPECT_EQ(cart.prg_ram[0], 0x11);
    EXPECT_EQ(cart.prg_ram[8191], 0x11);
    EXPECT_EQ(short_save[0], 0x22);
    // An absent region takes only an empty buffer.
    EXPECT_TRUE(cart_save_import(1, nullptr, 0));
    EXPECT_FALSE(cart_save_import(1, short_save.data(), 1));
}

TEST_F(SaveRegions, HeaderSizesBeyondTheBuffersAreCut) {
    // A record whose header claims more NV-RAM than the buffers hold never
    // reaches past them.
    cart.board = 1;
    cart.header.prg_ram_size = 4096;
    cart.header.prg_nvram_size = 1u << 20;
    cart.prg_ram_size = 8192;
    EXPECT_EQ(cart_save_size(0), 4096u);
}

}  // namespace
