// The translator's parts on their own: the board model it learns from the
// runtime's boards, the bank a jump into another page reaches, the miss-log
// reader, and the code finder's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cartridge/cart_loader.h"
#include "records/cart.h"
#include "tools/translator/board_model.h"
#include "tools/translator/code_finder.h"
#include "tools/translator/miss_log.h"

namespace {

// An iNES 1.0 image: the header, PRG of NOPs and CHR of zeros.
PrgPlacements load_and_explore(uint8_t mapper, uint32_t prg_bytes, uint32_t chr_bytes) {
    std::vector<uint8_t> image(16 + prg_bytes + chr_bytes, 0);
    image[0] = 'N';
    image[1] = 'E';
    image[2] = 'S';
    image[3] = 0x1A;
    image[4] = uint8_t(prg_bytes / 16384);
    image[5] = uint8_t(chr_bytes / 8192);
    image[6] = uint8_t((mapper & 0x0F) << 4);
    image[7] = uint8_t(mapper & 0xF0);
    std::fill(image.begin() + 16, image.begin() + 16 + prg_bytes, 0xEA);
    char message[256];
    EXPECT_TRUE(cart_load_image(image.data(), image.size(), message, sizeof message)) << message;
    return explore_prg_placements(cart.prg_pages_4k);
}

// UxROM, 64 KB: a 16 KB window at $8000 switches, $C000-$FFFF holds the last
// 16 KB for good.
TEST(TranslatorBoardModel, UxromHasOneWindowThatSwitchesAndOneFixed) {
    const PrgPlacements p = load_and_explore(2, 65536, 8192);
    EXPECT_EQ(banks_seen_text(p, 0), "0, 4, 8, 12");
    EXPECT_EQ(banks_seen_text(p, 4), "12");
    EXPECT_EQ(banks_seen_text(p, 7), "15");
    EXPECT_TRUE(p.linked[0][3]);
    EXPECT_FALSE(p.linked[0][4]);
    EXPECT_EQ(p.power_on_bank[7], 15);
    // From the switched window into the fixed one and within the window;
    // from the fixed window into the switched one the bank is open.
    EXPECT_EQ(bank_reached(p, 4, 0, 5), 13);
    EXPECT_EQ(bank_reached(p, 4, 0, 2), 6);
    EXPECT_EQ(bank_reached(p, 15, 7, 1), -1);
    EXPECT_EQ(bank_reached(p, 15, 7, 4), 12);
}

// AxROM switches all 32 KB at once: every page is linked to every other.
TEST(TranslatorBoardModel, AxromSwitchesThirtyTwoKilobytesTogether) {
    const PrgPlacements p = load_and_explore(7, 131072, 0);
    EXPECT_EQ(banks_seen_text(p, 7), "7, 15, 23, 31");
    EXPECT_TRUE(p.linked[7][0]);
    EXPECT_EQ(bank_reached(p, 15, 7, 0), 8);
}

// MMC3, 64 KB: 8 KB windows at $8000, $A000 and $C000 switch (two pages
// each, always together), $E000 holds the last 8 KB; $C000 shows the
// second-last bank or R6's.
TEST(TranslatorBoardModel, Mmc3SwitchesEightKilobyteWindows) {
    const PrgPlacements p = load_and_explore(4, 65536, 8192);
    EXPECT_EQ(banks_seen_text(p, 0), "0, 2, 4, 6, 8, 10, 12, 14");
    EXPECT_EQ(banks_seen_text(p, 2), "0, 2, 4, 6, 8, 10, 12, 14");
    EXPECT_EQ(banks_seen_text(p, 5), "1, 3, 5, 7, 9, 11, 13, 15");
    EXPECT_EQ(banks_seen_text(p, 6), "14");
    EXPECT_TRUE(p.linked[0][1]);
    EXPECT_FALSE(p.linked[0][2]);
    EXPECT_EQ(p.power_on_bank[2], 2);
    EXPECT_EQ(p.power_on_bank[4], 12);
    EXPECT_EQ(bank_reached(p, 4, 0, 1), 5);
    EXPECT_EQ(bank_reached(p, 4, 0, 2), -1);
    EXPECT_EQ(bank_reached(p, 6, 2, 7), 15);
}

TEST(TranslatorMissLog, ReadsTheRuntimesLinesAndSkipsTheRest) {
    const std::string path = std::string(::testing::TempDir()) + "translator.miss";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n"
               "4k:03:B123 7\n"
               "4k:1F:FFF0 1\n"
               "2:9000 4\n"         // the older 8 KB form: 8 KB bank 2 at $9000 is 4 KB bank 5
               "4k:40:8000 1\n"     // a bank the image does not have
               "4k:01:7000 1\n"     // not ROM
               "8123 2\n"           // an address without its bank
               "#\n# 0300 5 1\n",   // the RAM section
               file);
    std::fclose(file);
    std::vector<EntryPoint> entries;
    std::string error;
    ASSERT_TRUE(read_miss_log(path, 32, entries, error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].bank, 3u);
    EXPECT_EQ(entries[0].address, 0xB123);
    EXPECT_EQ(entries[1].bank, 31u);
    EXPECT_EQ(entries[2].bank, 5u);
    EXPECT_EQ(entries[2].address, 0x9000);
    std::remove(path.c_str());
    EXPECT_FALSE(read_miss_log(path, 32, entries, error));
    EXPECT_NE(error.find("cannot read the miss log"), std::string::npos);
}

// An instruction whose bytes would run past $FFFF into RAM cannot be
// translated; one that runs into the next bank can, as a straddle.
TEST(TranslatorCodeFinder, RefusesInstructionsThatRunPastFFFF) {
    std::vector<uint8_t> prg(0x8000, 0xEA);
    prg[0x7FFC] = 0xFE;  // reset vector $FFFE: a three-byte load there
    prg[0x7FFD] = 0xFF;
    prg[0x7FFE] = 0xAD;
    prg[0x0FFE] = 0xAD;  // $8FFE: LDA $xxxx runs on into bank 1
    PrgPlacements p;
    p.bank_count = 8;
    for (uint32_t page = 0; page < 8; ++page) {
        p.seen[page].assign(8, 0);
        p.seen[page][page] = 1;
        p.power_on_bank[page] = int(page);
    }
    const CodeMap code = find_code(prg.data(), 8, p, {{0, 0x8FFE}});
    EXPECT_FALSE(code.chunks[7][7].starts[0xFFE]);
    EXPECT_EQ(code.refused_entries, 1u);
    EXPECT_TRUE(code.chunks[0][0].starts[0xFFE]);
    EXPECT_TRUE(straddles(code, 0, 0xFFE));
    // The straddling load's bytes are translated and folded in both banks.
    EXPECT_TRUE((code.folded_bytes[0x0FFF >> 3] >> (0x0FFF & 7)) & 1);
    EXPECT_TRUE((code.folded_bytes[0x1000 >> 3] >> 0) & 1);
}

}  // namespace
