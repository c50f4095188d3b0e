#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cart_test_image.h"
#include "core/frame_runner.h"

namespace {

// A cartridge other than the ones under test, loaded first so that each
// refusal can be seen to leave it in place.
void load_previous_cartridge() {
    TestImage previous;
    previous.mapper = 66;
    previous.prg_bytes = 65536;
    previous.chr_bytes = 16384;
    ASSERT_TRUE(load(previous));
}

struct Refusal {
    const char* name;
    std::function<std::vector<uint8_t>()> image;
    const char* message_part;
};

TestImage nes2(uint16_t mapper, uint32_t prg, uint32_t chr) {
    TestImage t;
    t.nes2 = true;
    t.mapper = mapper;
    t.prg_bytes = prg;
    t.chr_bytes = chr;
    return t;
}

TestImage ines(uint16_t mapper, uint32_t prg, uint32_t chr) {
    TestImage t;
    t.mapper = mapper;
    t.prg_bytes = prg;
    t.chr_bytes = chr;
    return t;
}

TestImage with(TestImage t, const std::function<void(TestImage&)>& change) {
    change(t);
    return t;
}

std::vector<uint8_t> resized(std::vector<uint8_t> image, size_t size) {
    image.resize(size);
    image.shrink_to_fit();  // so that ASan sees any read past the new end
    return image;
}

std::vector<uint8_t> patched(std::vector<uint8_t> image, size_t at, uint8_t value) {
    image[at] = value;
    return image;
}

}  // namespace

// Each refusal answers false, names the failed check, reads nothing past
// the buffer (the sanitizer build watches) and keeps the previous cartridge.
TEST(CartLoader, MalformedHeadersAreRefusedAndKeepThePreviousCartridge) {
    const Refusal refusals[] = {
        {"fifteen bytes", [] { return resized(build_image(ines(0, 16384, 8192)), 15); }, "too short"},
        {"bad magic", [] { return patched(build_image(ines(0, 16384, 8192)), 3, 0x1B); }, "not an iNES image"},
        {"iNES PRG cut short", [] { return resized(build_image(ines(0, 32768, 8192)), 16 + 20000); }, "ends before"},
        {"iNES CHR cut short", [] { return resized(build_image(ines(0, 32768, 8192)), 16 + 32768 + 100); },
         "ends before"},
        {"trainer without room for the ROM",
         [] { return resized(build_image(with(ines(0, 16384, 8192), [](TestImage& t) { t.trainer = true; })),
                             16 + 512 + 16384); },
         "ends before"},
        {"NES 2.0 PRG cut short", [] { return resized(build_image(nes2(0, 32768, 8192)), 16 + 4096); },
         "before the PRG ROM"},
        {"NES 2.0 CHR missing", [] { return resized(build_image(nes2(0, 32768, 8192)), 16 + 32768 + 1024); },
         "before the CHR ROM"},
        {"NES 2.0 PRG exponent 105 (3 << 26 bytes)",
         [] { return patched(patched(build_image(nes2(0, 16384, 8192)), 9, 0x0F), 4, 105); }, "out of range"},
        {"NES 2.0 PRG exponent 108",
         [] { return patched(patched(build_image(nes2(0, 16384, 8192)), 9, 0x0F), 4, 108); }, "out of range"},
        {"NES 2.0 CHR exponent 255",
         [] { return patched(patched(build_image(nes2(0, 16384, 8192)), 9, 0xF0), 5, 255); }, "out of range"},
        {"NES 2.0 PRG of 2 KB",
         [] { return patched(patched(build_image(nes2(0, 16384, 8192)), 9, 0x0F), 4, 44); }, "smaller than 4 KB"},
        {"console type 1", [] { return build_image(with(ines(0, 16384, 8192), [](TestImage& t) { t.console_type = 1; })); },
         "console type"},
        {"unsupported board 6", [] { return build_image(ines(6, 16384, 8192)); }, "not supported"},
        {"board 20 in a cartridge header",
         [] { return build_image(with(nes2(20, 16384, 0), [](TestImage& t) { t.chr_ram_shift = 7; })); }, "disk"},
        {"timing 3", [] { return build_image(with(nes2(0, 16384, 8192), [](TestImage& t) { t.timing = 3; })); },
         "timing"},
        {"256 KB of PRG-RAM",
         [] { return build_image(with(nes2(0, 16384, 8192), [](TestImage& t) { t.prg_ram_shift = t.prg_nvram_shift = 11; })); },
         "PRG-RAM"},
        {"2 MB of CHR-RAM",
         [] { return build_image(with(nes2(0, 16384, 0), [](TestImage& t) { t.chr_ram_shift = 15; })); }, "CHR-RAM"},
        {"MMC3 with CHR ROM and CHR-RAM",
         [] { return build_image(with(nes2(4, 32768, 8192), [](TestImage& t) { t.chr_ram_shift = 7; })); }, "both"},
        {"NROM without CHR", [] { return build_image(nes2(0, 32768, 0)); }, "neither"},
        {"TQROM with 128 KB CHR ROM",
         [] { return build_image(with(nes2(119, 65536, 131072), [](TestImage& t) { t.chr_ram_shift = 7; })); },
         "do not fit board 119"},
        {"TQROM without CHR-RAM", [] { return build_image(nes2(119, 65536, 65536)); }, "do not fit board 119"},
        {"LROG017 with 64 KB CHR ROM", [] { return build_image(ines(77, 32768, 65536)); }, "do not fit board 77"},
        {"MMC1 submapper 6",
         [] { return build_image(with(nes2(1, 131072, 8192), [](TestImage& t) { t.submapper = 6; })); },
         "do not fit board 1"},
        {"MMC1 SUROM submapper with 256 KB PRG",
         [] { return build_image(with(nes2(1, 262144, 0), [](TestImage& t) { t.submapper = 1; t.chr_ram_shift = 7; t.prg_ram_shift = 7; })); },
         "do not fit board 1"},
        {"MMC1 with four-screen",
         [] { return build_image(with(ines(1, 131072, 8192), [](TestImage& t) { t.four_screen = true; })); },
         "do not fit board 1"},
        {"CNROM protection with 16 KB CHR", [] { return build_image(ines(185, 32768, 16384)); }, "do not fit board 185"},
        {"NTDEC 2722 with 32 KB PRG", [] { return build_image(ines(40, 32768, 8192)); }, "do not fit board 40"},
        {"Oeka Kids with CHR ROM", [] { return build_image(nes2(96, 65536, 8192)); }, "do not fit board 96"},
        {"Bandai FCG with volatile PRG-RAM",
         [] { return build_image(with(nes2(16, 131072, 131072), [](TestImage& t) { t.prg_ram_shift = 7; })); },
         "do not fit board 16"},
        {"UxROM submapper 3", [] { return build_image(with(nes2(2, 131072, 0), [](TestImage& t) { t.submapper = 3; t.chr_ram_shift = 7; })); },
         "do not fit board 2"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        load_previous_cartridge();
        const uint8_t* previous_prg = cart.prg_rom;
        const std::array<int, 8> previous_pages = prg_pages();
        const std::vector<uint8_t> image = refusal.image();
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
    EXPECT_FALSE(cart_load_image(nullptr, 100, message, sizeof message));
    EXPECT_STRNE(message, "");
}

TEST(CartLoader, MessageIsCutToTheCallersCapacity) {
    const std::vector<uint8_t> image = build_image(ines(6, 16384, 8192));
    char message[8];
    std::memset(message, 'x', sizeof message);
    EXPECT_FALSE(cart_load_image(image.data(), image.size(), message, sizeof message));
    EXPECT_EQ(std::strlen(message), 7u);
}

// The exponent form reaches exactly 64 MiB at 104; 105 and up are refused.
TEST(CartLoader, Nes2ExponentSizes) {
    std::vector<uint8_t> image = build_image(nes2(0, 16384, 8192));
    image[9] = 0x0F;
    NesHeaderInfo info;
    image[4] = 104;
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.prg_rom_size, 64u << 20);
    image[4] = 105;
    EXPECT_FALSE(cart_decode_header(image.data(), image.size(), info));
    image[4] = 107;
    EXPECT_FALSE(cart_decode_header(image.data(), image.size(), info));

    // 48 KB (3 << 14) loads into a 64 KB power-of-two buffer.
    TestImage t = nes2(0, 49152, 8192);
    std::vector<uint8_t> odd = build_image(t);
    odd[4] = (14 << 2) | 1;
    odd[9] = 0x0F;
    ASSERT_TRUE(load(odd));
    EXPECT_EQ(cart.prg_rom_size, 49152u);
    EXPECT_EQ(cart.prg_pages_4k, 16u);
    EXPECT_EQ(cart.prg_rom[11 * 4096], 11);
    EXPECT_EQ(cart.prg_rom[12 * 4096], 0);  // the padding is zero-filled
}

struct AcceptedCase {
    const char* name;
    TestImage image;
    std::function<void()> check;
};

TEST(CartLoader, HeaderDefaultsAndBoardRules) {
    const AcceptedCase cases[] = {
        {"MMC1 with a battery and byte 8 = 0 gets 32 KB of PRG-NVRAM",
         [] { TestImage t = ines(1, 131072, 0); t.battery = true; return t; }(),
         [] {
             EXPECT_EQ(cart.header.prg_nvram_size, 32768u);
             EXPECT_EQ(cart.header.prg_ram_size, 0u);
             EXPECT_EQ(cart.prg_ram_size, 32768u);
         }},
        {"MMC1 without a battery gets 32 KB of PRG-RAM", ines(1, 131072, 0),
         [] {
             EXPECT_EQ(cart.header.prg_ram_size, 32768u);
             EXPECT_EQ(cart.header.prg_nvram_size, 0u);
             EXPECT_EQ(cart.header.chr_ram_size, 8192u);
         }},
        {"byte 8 states the PRG-RAM", [] { TestImage t = ines(0, 32768, 8192); t.byte8 = 1; return t; }(),
         [] { EXPECT_EQ(cart.prg_ram_size, 8192u); }},
        {"NROM has no PRG-RAM by default", ines(0, 32768, 8192), [] { EXPECT_EQ(cart.prg_ram_size, 0u); }},
        {"CPROM gets 16 KB of CHR-RAM", ines(13, 32768, 0),
         [] {
             EXPECT_EQ(cart.chr_size, 16384u);
             EXPECT_TRUE(cart.chr_is_ram);
         }},
        {"TQROM keeps 8 KB of CHR-RAM behind its CHR ROM", ines(119, 65536, 65536),
         [] {
             EXPECT_EQ(cart.chr_size, 65536u);
             EXPECT_EQ(cart.chr_ram_offset, 65536u);
             EXPECT_EQ(cart.chr_ram_size, 8192u);
             EXPECT_FALSE(cart.chr_is_ram);
         }},
        {"LROG017 is four-screen with 8 KB of CHR-RAM", ines(77, 32768, 32768),
         [] {
             EXPECT_TRUE(cart.header.four_screen);
             EXPECT_EQ(cart.chr_ram_offset, 32768u);
             EXPECT_EQ(cart.chr_ram_size, 8192u);
         }},
        {"X1-005 carries 128 bytes", ines(80, 131072, 131072), [] { EXPECT_EQ(cart.prg_ram_size, 128u); }},
        {"Namco 340 (210 without a battery) has no PRG-RAM",
         [] { TestImage t = ines(210, 131072, 131072); t.byte8 = 1; return t; }(),
         [] {
             EXPECT_EQ(cart.header.submapper, 2);
             EXPECT_EQ(cart.prg_ram_size, 0u);
         }},
        {"Namco 175 (210 with a battery)", [] { TestImage t = ines(210, 131072, 131072); t.battery = true; return t; }(),
         [] {
             EXPECT_EQ(cart.header.submapper, 1);
             EXPECT_EQ(cart.header.prg_nvram_size, 8192u);
         }},
        {"Holy Diver's four-screen bit means submapper 3",
         [] { TestImage t = ines(78, 131072, 131072); t.four_screen = true; return t; }(),
         [] {
             EXPECT_EQ(cart.header.submapper, 3);
             EXPECT_FALSE(cart.header.four_screen);
         }},
        {"a file 16 bytes longer than its header says", ines(0, 32768, 8192), [] { EXPECT_EQ(cart.board, 0); }},
        {"NES 2.0 board 210 submapper 0 without a row is a Namco 340", nes2(210, 131072, 131072),
         [] { EXPECT_EQ(cart.header.submapper, 2); }},
        {"NES 2.0 timing and sizes", [] {
             TestImage t = nes2(4, 131072, 131072);
             t.timing = 1;
             t.prg_nvram_shift = 7;
             t.battery = true;
             return t;
         }(),
         [] {
             EXPECT_TRUE(cart_header_pal());
             EXPECT_EQ(cart.header.prg_nvram_size, 8192u);
             EXPECT_EQ(cart.header.prg_ram_size, 0u);
         }},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = build_image(c.image);
        if (std::string(c.name).find("16 bytes longer") != std::string::npos) image.resize(image.size() + 16, 0x55);
        char message[200] = "";
        ASSERT_TRUE(cart_load_image(image.data(), image.size(), message, sizeof message)) << message;
        c.check();
    }
}

TEST(CartLoader, TrainerIsSkipped) {
    TestImage t = ines(0, 32768, 8192);
    t.trainer = true;
    t.byte8 = 1;
    ASSERT_TRUE(load(t));
    EXPECT_EQ(cart.header.data_offset, 528u);
    EXPECT_EQ(prg_pages(), pages_32k(0));
    EXPECT_EQ(chr_pages(), chr_8k(0));
    for (uint32_t i = 0; i < cart.prg_ram_size; ++i) ASSERT_EQ(cart.prg_ram[i], 0) << i;
}

// After a load PRG-RAM is zero, except board 153's 8 KB of 0xFF, and every
// serial EEPROM byte is 0xFF.
TEST(CartLoader, FreshMemoriesAfterALoad) {
    TestImage jump2 = nes2(153, 262144, 0);
    jump2.prg_nvram_shift = 7;
    jump2.chr_ram_shift = 7;
    jump2.battery = true;
    ASSERT_TRUE(load(jump2));
    ASSERT_EQ(cart.prg_ram_size, 8192u);
    for (uint32_t i = 0; i < 8192; ++i) ASSERT_EQ(cart.prg_ram[i], 0xFF) << i;

    ASSERT_TRUE(load(ines(159, 131072, 131072)));
    EXPECT_EQ(cart.eeprom_a.size, 128);
    EXPECT_EQ(cart.eeprom_b.size, 0);
    for (uint8_t byte : cart.eeprom_a.data) ASSERT_EQ(byte, 0xFF);
    for (uint8_t byte : cart.eeprom_b.data) ASSERT_EQ(byte, 0xFF);
    EXPECT_EQ(cart.eeprom_a.prev_clock, 1);
    EXPECT_EQ(cart.eeprom_a.prev_data, 1);

    TestImage datach = ines(157, 262144, 0);
    datach.battery = true;
    ASSERT_TRUE(load(datach));
    EXPECT_EQ(cart.eeprom_a.size, 256);  // the barcode unit's memory
    EXPECT_EQ(cart.eeprom_b.size, 128);

    TestImage mmc1 = ines(1, 131072, 0);
    ASSERT_TRUE(load(mmc1));
    for (uint32_t i = 0; i < prg_ram_capacity; ++i) ASSERT_EQ(cart.prg_ram[i], 0) << i;
}

TEST(CartLoader, LoadingClearsThePatchFlagAndTheHashCache) {
    ASSERT_TRUE(load(ines(0, 32768, 8192)));
    cart_prg_hash();
    code_patched = 1;
    ASSERT_TRUE(load(ines(2, 131072, 0)));
    EXPECT_EQ(code_patched, 0);
    EXPECT_EQ(cart_prg_hash_cached, 0);
}

// The runtime's header parse shares the decoder: it answers the corrected
// header without validating the board.
TEST(CartLoader, DecodeAloneChecksNoBoardRule) {
    const std::vector<uint8_t> image = build_image(ines(6, 32768, 8192));
    NesHeaderInfo info;
    ASSERT_TRUE(cart_decode_header(image.data(), image.size(), info));
    EXPECT_EQ(info.mapper, 6);
    EXPECT_EQ(info.prg_rom_size, 32768u);
    EXPECT_EQ(info.data_offset, 16u);
}
