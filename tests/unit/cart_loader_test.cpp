/*
 * Builds small cartridge images in memory, feeds them to the loader and checks what lands in the
 * global cart, or what stays there after a refusal. The table-driven tests run the same steps on
 * each row, and SCOPED_TRACE names the row that failed. Bank mappings are read back through the
 * bus as page stamps, so a wrong bank shows up as a wrong number. Because cart outlives a test,
 * the tests that look at it load their own image first. Others call only the header decoder, which
 * accepts boards and sizes that a full load would refuse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cart_test_image.h"
#include "cartridge/cart_access.h"
#include "core/frame_runner.h"

namespace {

// A cartridge other than the ones under test, loaded first so that each
// refusal can be seen to leave it in place.
void load_previous_cartridge() {
    TestImage previous;
    previous.mapper = 66;
    previous.prg_bytes = 65536;
    previous.chr_bytes = 16384;
    // A failed ASSERT in a helper returns from the helper alone, so the calling test still goes on
    // to its own checks.
    ASSERT_TRUE(load(previous));
}

// One image the loader must turn down. message_part is a fragment of the expected message, which
// ties the refusal to the intended check and not to some other one that also fails. As 0 means the
// whole file, keep_bytes cannot describe an empty file.
struct Refusal {
    const char* name;
    const char* message_part;
    TestImage image;
    size_t keep_bytes = 0;                               // cut the file to this length (0: whole)
    std::vector<std::pair<size_t, uint8_t>> patches = {};  // header bytes written over the built image
};

// Patches go in before the cut, so their offsets count from the start of the full image. They are
// not range-checked and must lie inside it.
std::vector<uint8_t> refusal_image(const Refusal& r) {
    std::vector<uint8_t> image = build_image(r.image);
    for (const auto& [at, value] : r.patches) image[at] = value;
    if (r.keep_bytes) {
        image.resize(r.keep_bytes);
        image.shrink_to_fit();  // so that the sanitizer sees any read past the new end
    }
    return image;
}

}  // namespace

// Each refusal answers false, names the failed check, reads nothing past
// the buffer (the sanitizer build watches) and keeps the previous cartridge.
TEST(CartLoader, MalformedHeadersAreRefusedAndKeepThePreviousCartridge) {
    // The built file is 16 + 32768 + 8192 = 40976 bytes long; the rows that cut it count their
    // lengths from these parts.
    const TestImage nrom{.prg_bytes = 32768, .chr_bytes = 8192};
    const TestImage nrom2{.nes2 = true, .prg_bytes = 32768, .chr_bytes = 8192};
    // In NES 2.0 a nibble of 0xF in byte 9 (low for PRG, high for CHR) switches the size byte to
    // exponent form: 2^(byte >> 2) * ((byte & 3) * 2 + 1). So 44 is 2^11 * 1 = 2 KB, 108 is 2^27 =
    // 128 MiB, and 255 is 2^63 * 7, which does not even fit in 64 bits. RAM shifts mean 64 <<
    // shift bytes: 11 gives 128 KB, so volatile and battery RAM together make 256 KB, and 15 gives
    // 2 MB.
    const Refusal refusals[] = {
        {"fifteen bytes", "too short", nrom, 15},
        {"bad magic", "not an iNES image", nrom, 0, {{3, 0x1B}}},
        {"iNES PRG cut short", "ends before", nrom, 16 + 20000},
        {"iNES CHR cut short", "ends before", nrom, 16 + 32768 + 100},
        {"trainer without room for the ROM", "ends before", {.trainer = true}, 16 + 512 + 32768},
        {"NES 2.0 PRG cut short", "before the PRG ROM", nrom2, 16 + 4096},
        {"NES 2.0 CHR missing", "before the CHR ROM", nrom2, 16 + 32768 + 1024},
        {"NES 2.0 PRG exponent 105 (3 << 26 bytes)", "out of range", nrom2, 0, {{9, 0x0F}, {4, 105}}},
        {"NES 2.0 PRG exponent 108", "out of range", nrom2, 0, {{9, 0x0F}, {4, 108}}},
        {"NES 2.0 CHR exponent 255", "out of range", nrom2, 0, {{9, 0xF0}, {5, 255}}},
        {"NES 2.0 PRG of 2 KB", "smaller than 4 KB", nrom2, 0, {{9, 0x0F}, {4, 44}}},
        {"console type 1", "console type", {.console_type = 1}},
        {"unsupported board 6", "not supported", {.mapper = 6}},
        {"board 20 in a cartridge header", "disk", {.mapper = 20, .nes2 = true, .chr_bytes = 0, .chr_ram_shift = 7}},
        {"timing 3", "timing", {.nes2 = true, .timing = 3}},
        {"256 KB of PRG-RAM", "PRG-RAM", {.nes2 = true, .prg_ram_shift = 11, .prg_nvram_shift = 11}},
        {"2 MB of CHR-RAM", "CHR-RAM", {.nes2 = true, .chr_bytes = 0, .chr_ram_shift = 15}},
        {"MMC3 with CHR ROM and CHR-RAM", "both", {.mapper = 4, .nes2 = true, .chr_ram_shift = 7}},
        {"NROM without CHR", "neither", {.nes2 = true, .chr_bytes = 0}},
        {"TQROM with 128 KB CHR ROM", "do not fit board 119",
         {.mapper = 119, .nes2 = true, .prg_bytes = 65536, .chr_bytes = 131072, .chr_ram_shift = 7}},
        {"TQROM without CHR-RAM", "do not fit board 119",
         {.mapper = 119, .nes2 = true, .prg_bytes = 65536, .chr_bytes = 65536}},
        {"LROG017 with 64 KB CHR ROM", "do not fit board 77", {.mapper = 77, .chr_bytes = 65536}},
        {"MMC1 submapper 6", "do not fit board 1", {.mapper = 1, .submapper = 6, .nes2 = true}},
        {"MMC1 SUROM submapper with 256 KB PRG", "do not fit board 1",
         {.mapper = 1, .submapper = 1, .nes2 = true, .prg_bytes = 262144, .chr_bytes = 0, .prg_ram_shift = 7,
          .chr_ram_shift = 7}},
        {"MMC1 with four-screen", "do not fit board 1", {.mapper = 1, .four_screen = true}},
        {"CNROM protection with 16 KB CHR", "do not fit board 185", {.mapper = 185, .chr_bytes = 16384}},
        {"NTDEC 2722 with 32 KB PRG", "do not fit board 40", {.mapper = 40}},
        {"Oeka Kids with CHR ROM", "do not fit board 96", {.mapper = 96, .nes2 = true}},
        {"Bandai FCG with volatile PRG-RAM", "do not fit board 16",
         {.mapper = 16, .nes2 = true, .prg_bytes = 131072, .chr_bytes = 131072, .prg_ram_shift = 7}},
        {"UxROM submapper 3", "do not fit board 2",
         {.mapper = 2, .submapper = 3, .nes2 = true, .chr_bytes = 0, .chr_ram_shift = 7}},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Loaded anew for each row, so that a row accepted by mistake cannot spoil the checks of
        // the next one.
        load_previous_cartridge();
        // Taken after the load, since loading may replace the buffer. Comparing the pointer later
        // shows that the refused image did not swap it, and the page stamps show that contents and
        // mapping are intact.
        const uint8_t* previous_prg = cart.prg_rom;
        const std::array<int, 8> previous_pages = prg_pages();
        const std::vector<uint8_t> image = refusal_image(refusal);
        char message[200] = "";
        EXPECT_FALSE(cart_load_image(image.data(), image.size(), message, sizeof message));
        EXPECT_NE(std::string(message).find(refusal.message_part), std::string::npos) << message;
        EXPECT_EQ(cart.board, 66);
        EXPECT_EQ(cart.prg_rom, previous_prg);
        EXPECT_EQ(prg_pages(), previous_pages);
    }
}

TEST(CartLoader, NullBufferIsRefused) {
    char message[100] = "";
    // The length of 100 is more than a header needs, so a check of the size alone would let this
    // call through.
    EXPECT_FALSE(cart_load_image(nullptr, 100, message, sizeof message));
    EXPECT_STRNE(message, "");
}

TEST(CartLoader, MessageIsCutToTheCallersCapacity) {
    const std::vector<uint8_t> image = build_image({.mapper = 6});
    char message[8];
    // Filling with 'x' removes zeros that could be there by chance: a length of 7 then means that
    // seven characters and a terminator in the last byte were written.
    std::memset(message, 'x', sizeof message);
    EXPECT_FALSE(cart_load_image(image.data(), image.size(), message, sizeof message));
    EXPECT_EQ(std::strlen(message), 7u);
}

// The exponent form reaches exactly 64 MiB at 104; 105 and up are refused.
TEST(CartLoader, Nes2ExponentSizes) {
    std::vector<uint8_t> image = build_image({.nes2 = true, .prg_bytes = 16384});
    // Selects the exponent form for PRG. Byte 4 = 104 is 26 << 2 with multiplier 1, so 2^26 bytes.
    // The file itself holds only 16 KB of PRG, which the decoder alone does not mind.
    image[9] = 0x0F;
    NesHeaderInfo info;
    image[4] = 104;
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.prg_rom_size, 64u << 20);
    image[4] = 105;
    EXPECT_FALSE(cart_decode_header(image.data(), image.size(), info));
    // Same exponent 26 with the largest multiplier, 7, so 448 MiB: the limit applies to the
    // product and not to the exponent.
    image[4] = 107;
    EXPECT_FALSE(cart_decode_header(image.data(), image.size(), info));

    // 48 KB (3 << 14) loads into a 64 KB power-of-two buffer.
    std::vector<uint8_t> odd = build_image({.nes2 = true, .prg_bytes = 49152});
    // Exponent 14 and multiplier field 1: 16384 * 3 = 49152.
    odd[4] = (14 << 2) | 1;
    odd[9] = 0x0F;
    ASSERT_TRUE(load(odd));
    EXPECT_EQ(cart.prg_rom_size, 49152u);
    // The page count covers the padded buffer, 16 * 4 KB = 64 KB, while prg_rom_size keeps the
    // size from the header.
    EXPECT_EQ(cart.prg_pages_4k, 16u);
    // Page 11 is the last one of the image. Pages 12 to 15 repeat pages 8 to 11, stamps included.
    EXPECT_EQ(cart.prg_rom[11 * 4096], 11);
    EXPECT_EQ(cart.prg_rom[12 * 4096], 8);  // the padding repeats the last 16 KB
}

// An image that must load, with the checks to run afterwards. The check takes no arguments and
// reads the global cart, so it has to run before the next load.
struct AcceptedCase {
    const char* name;
    TestImage image;
    std::function<void()> check;
};

TEST(CartLoader, HeaderDefaultsAndBoardRules) {
    // Fields left out of a row keep the TestImage defaults: an iNES 1.0 header, 32 KB of PRG, 8 KB
    // of CHR and no battery.
    const AcceptedCase cases[] = {
        {"MMC1 with a battery and byte 8 = 0 gets 32 KB of PRG-NVRAM",
         {.mapper = 1, .prg_bytes = 131072, .chr_bytes = 0, .battery = true},
         [] {
             EXPECT_EQ(cart.header.prg_nvram_size, 32768u);
             EXPECT_EQ(cart.header.prg_ram_size, 0u);
             // This size counts battery-backed bytes too, so it is 32 KB although the header's
             // volatile size is 0.
             EXPECT_EQ(cart.prg_ram_size, 32768u);
         }},
        {"MMC1 without a battery gets 32 KB of PRG-RAM", {.mapper = 1, .prg_bytes = 131072, .chr_bytes = 0},
         [] {
             EXPECT_EQ(cart.header.prg_ram_size, 32768u);
             EXPECT_EQ(cart.header.prg_nvram_size, 0u);
             EXPECT_EQ(cart.header.chr_ram_size, 8192u);
         }},
        {"byte 8 states the PRG-RAM", {.byte8 = 1}, [] { EXPECT_EQ(cart.prg_ram_size, 8192u); }},
        {"NROM has no PRG-RAM by default", {}, [] { EXPECT_EQ(cart.prg_ram_size, 0u); }},
        {"CPROM gets 16 KB of CHR-RAM", {.mapper = 13, .chr_bytes = 0},
         [] {
             EXPECT_EQ(cart.chr_size, 16384u);
             EXPECT_TRUE(cart.chr_is_ram);
         }},
        {"TQROM keeps 8 KB of CHR-RAM behind its CHR ROM", {.mapper = 119, .prg_bytes = 65536, .chr_bytes = 65536},
         [] {
             // chr_size covers the CHR ROM alone. The RAM follows it in the same buffer, so its
             // offset equals the ROM size.
             EXPECT_EQ(cart.chr_size, 65536u);
             EXPECT_EQ(cart.chr_ram_offset, 65536u);
             EXPECT_EQ(cart.chr_ram_size, 8192u);
             EXPECT_FALSE(cart.chr_is_ram);
         }},
        {"LROG017 is four-screen with 8 KB of CHR-RAM", {.mapper = 77, .chr_bytes = 32768},
         [] {
             EXPECT_TRUE(cart.header.four_screen);
             EXPECT_EQ(cart.chr_ram_offset, 32768u);
             EXPECT_EQ(cart.chr_ram_size, 8192u);
         }},
        {"X1-005 carries 128 bytes", {.mapper = 80, .prg_bytes = 131072, .chr_bytes = 131072},
         [] { EXPECT_EQ(cart.prg_ram_size, 128u); }},
        {"Namco 340 (210 without a battery) has no PRG-RAM",
         {.mapper = 210, .prg_bytes = 131072, .chr_bytes = 131072, .byte8 = 1},
         [] {
             EXPECT_EQ(cart.header.submapper, 2);
             // Byte 8 asks for 8 KB here, but the board rule wins over the header.
             EXPECT_EQ(cart.prg_ram_size, 0u);
         }},
        {"Namco 175 (210 with a battery)", {.mapper = 210, .prg_bytes = 131072, .chr_bytes = 131072, .battery = true},
         [] {
             EXPECT_EQ(cart.header.submapper, 1);
             EXPECT_EQ(cart.header.prg_nvram_size, 8192u);
         }},
        {"Holy Diver's four-screen bit means submapper 3",
         {.mapper = 78, .prg_bytes = 131072, .chr_bytes = 131072, .four_screen = true},
         [] {
             EXPECT_EQ(cart.header.submapper, 3);
             // The bit is used up in choosing the submapper and must not also give the board
             // four-screen nametables.
             EXPECT_FALSE(cart.header.four_screen);
         }},
        {"NES 2.0 board 210 submapper 0 without a row is a Namco 340",
         {.mapper = 210, .nes2 = true, .prg_bytes = 131072, .chr_bytes = 131072},
         [] { EXPECT_EQ(cart.header.submapper, 2); }},
        {"NES 2.0 timing and sizes",
         {.mapper = 4, .nes2 = true, .prg_bytes = 131072, .chr_bytes = 131072, .battery = true, .prg_nvram_shift = 7,
          .timing = 1},
         [] {
             EXPECT_TRUE(cart_header_pal());
             // A shift of 7 is 64 << 7 = 8192 bytes.
             EXPECT_EQ(cart.header.prg_nvram_size, 8192u);
             EXPECT_EQ(cart.header.prg_ram_size, 0u);
         }},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> image = build_image(c.image);
        char message[200] = "";
        // Calls the loader directly, unlike load(), to have its message for the failure output. A
        // refusal ends the whole test, because the check would otherwise look at the cartridge of
        // the row before.
        ASSERT_TRUE(cart_load_image(image.data(), image.size(), message, sizeof message)) << message;
        c.check();
    }
}

TEST(CartLoader, BytesAfterTheRomAreIgnored) {
    std::vector<uint8_t> image = build_image({});
    // Makes the file 16 bytes longer than its header says. The CHR stamps below show that CHR is
    // still located from the header's sizes and not from the end of the file.
    image.resize(image.size() + 16, 0x55);
    ASSERT_TRUE(load(image));
    EXPECT_EQ(cart.prg_rom_size, 32768u);
    EXPECT_EQ(chr_pages(), chr_8k(0));
}

TEST(CartLoader, TrainerIsSkipped) {
    ASSERT_TRUE(load(TestImage{.trainer = true, .byte8 = 1}));
    // 16 header bytes plus 512 trainer bytes.
    EXPECT_EQ(cart.header.data_offset, 528u);
    EXPECT_EQ(prg_pages(), pages_32k(0));
    EXPECT_EQ(chr_pages(), chr_8k(0));
    // byte8 = 1 gives the board 8 KB of PRG-RAM, so the loop has bytes to look at. The trainer is
    // filled with 0xEE, and a copy of it in RAM would show.
    for (uint32_t i = 0; i < cart.prg_ram_size; ++i) ASSERT_EQ(cart.prg_ram[i], 0) << i;
}

// After a load PRG-RAM is zero, except board 153's 8 KB of 0xFF, and every
// serial EEPROM byte is 0xFF.
TEST(CartLoader, FreshMemoriesAfterALoad) {
    ASSERT_TRUE(load(TestImage{.mapper = 153, .nes2 = true, .prg_bytes = 262144, .chr_bytes = 0, .battery = true,
                               .prg_nvram_shift = 7, .chr_ram_shift = 7}));
    ASSERT_EQ(cart.prg_ram_size, 8192u);
    for (uint32_t i = 0; i < 8192; ++i) ASSERT_EQ(cart.prg_ram[i], 0xFF) << i;

    ASSERT_TRUE(load(TestImage{.mapper = 159, .prg_bytes = 131072, .chr_bytes = 131072}));
    EXPECT_EQ(cart.eeprom_a.size, 128);
    EXPECT_EQ(cart.eeprom_b.size, 0);
    // Both loops cover the full data arrays and not just size bytes, so the second EEPROM is
    // checked although its size is 0 here.
    for (uint8_t byte : cart.eeprom_a.data) ASSERT_EQ(byte, 0xFF);
    for (uint8_t byte : cart.eeprom_b.data) ASSERT_EQ(byte, 0xFF);
    EXPECT_EQ(cart.eeprom_a.prev_clock, 1);
    EXPECT_EQ(cart.eeprom_a.prev_data, 1);

    ASSERT_TRUE(load(TestImage{.mapper = 157, .prg_bytes = 262144, .chr_bytes = 0, .battery = true}));
    EXPECT_EQ(cart.eeprom_a.size, 256);  // the barcode unit's memory
    EXPECT_EQ(cart.eeprom_b.size, 128);

    ASSERT_TRUE(load(TestImage{.mapper = 1, .prg_bytes = 131072, .chr_bytes = 0}));
    // Runs over the full capacity, so that bytes left by the earlier loads, such as board 153's
    // 0xFF, would be found.
    for (uint32_t i = 0; i < prg_ram_capacity; ++i) ASSERT_EQ(cart.prg_ram[i], 0) << i;
}

TEST(CartLoader, LoadingClearsThePatchFlagAndTheHashCache) {
    ASSERT_TRUE(load(TestImage{}));
    // Fills the cache, and the next line sets the flag, so that the zeros after the second load
    // can only come from that load.
    cart_prg_hash();
    code_patched = 1;
    ASSERT_TRUE(load(TestImage{.mapper = 2, .prg_bytes = 131072, .chr_bytes = 0}));
    EXPECT_EQ(code_patched, 0);
    EXPECT_EQ(cart_prg_hash_cached, 0);
}

// The runtime's header parse shares the decoder: it answers the corrected
// header without validating the board.
TEST(CartLoader, DecodeAloneChecksNoBoardRule) {
    // The same board 6 that a full load refuses as not supported.
    const std::vector<uint8_t> image = build_image({.mapper = 6});
    NesHeaderInfo info;
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.mapper, 6);
    EXPECT_EQ(info.prg_rom_size, 32768u);
    EXPECT_EQ(info.data_offset, 16u);
}

// A PRG ROM of five or three 16 KB banks: the bank a board fixes at $C000
// is the image's last one, and every bank number shows image bytes (a
// stamp), never zero padding.
TEST(CartLoader, PrgSizesThatAreNoPowerOfTwoKeepTheLastBankLast) {
    struct Case {
        const char* name;
        TestImage image;
        // Counted in 16 KB banks from 0: 80 KB holds banks 0 to 4.
        int last_bank;
    };
    const Case cases[] = {
        {"MMC1, 80 KB", {.mapper = 1, .prg_bytes = 5 * 16384, .chr_bytes = 8192}, 4},
        {"UxROM, 48 KB", {.mapper = 2, .prg_bytes = 3 * 16384, .chr_bytes = 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.image));
        machine_power_on(0);
        // For 80 KB the upper half must show pages 16 to 19.
        EXPECT_EQ(prg_pages(), pages_16k(0, c.last_bank));
        uint8_t vector_high = 0;
        ASSERT_TRUE(bus_peek(0xFFFD, vector_high));
        EXPECT_EQ(vector_high, 0xFF) << "the reset vector comes from the image";
        // Walks the padded buffer, not just the image, so pages past the end of the ROM are
        // checked as well.
        for (uint32_t page = 0; page < cart.prg_pages_4k; ++page) {
            const uint8_t* at = cart.prg_rom + page * 4096;
            // Stamps stay below the image's own page count, 20 for 80 KB and 12 for 48 KB.
            EXPECT_LT(at[0] | at[1] << 8, int(c.image.prg_bytes / 4096)) << "page " << page;
            // A zero-filled page would read as stamp 0 and pass the check above. Byte 2 of a
            // stamped page is 0xFF, which tells the two apart.
            EXPECT_EQ(at[2], 0xFF) << "page " << page;
        }
    }
}
