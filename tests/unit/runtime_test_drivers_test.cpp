// The AccuracyCoin drivers on a menu of our own: the report read from the
// PRG ROM tables, the result codes, the walker's timings and timeouts, and
// the spam driver's seed rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/test_cartridge_drivers.h"

namespace {

// A 32 KB PRG ROM with the menu at $8100: page pointers, then per page a
// title and its tests (name, $FF, result address, two bytes), ended by $FF.
struct MenuBuilder {
    std::vector<uint8_t> prg = std::vector<uint8_t>(32768, 0xFF);
    uint16_t at = 0x8200;
    int pages = 0;

    void text(const char* s) {
        for (; *s; ++s) prg[at++ - 0x8000] = uint8_t(*s);
        prg[at++ - 0x8000] = 0xFF;
    }
    void page(const char* title, std::initializer_list<std::pair<const char*, uint16_t>> tests) {
        prg[0x100 + 2 * pages] = uint8_t(at);
        prg[0x101 + 2 * pages] = uint8_t(at >> 8);
        ++pages;
        text(title);
        for (const auto& [name, result] : tests) {
            text(name);
            prg[at++ - 0x8000] = uint8_t(result);
            prg[at++ - 0x8000] = uint8_t(result >> 8);
            at += 2;
        }
        prg[at++ - 0x8000] = 0xFF;
    }
};

std::string capture(const std::vector<uint8_t>& prg, const uint8_t* ram, bool verbose, AcccoinReport& report) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    report = acccoin_report(prg.data(), prg.size(), ram, out, verbose);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

// Two pages right after a two-entry table at $8100.
std::vector<uint8_t> two_page_menu() {
    MenuBuilder menu;
    menu.at = 0x8104;
    menu.page("CPU", {{"Alpha", 0x0400}, {"Beta", 0x0401}, {"Gamma", 0x0402}});
    menu.page("PPU", {{"Delta", 0x0403}, {"Power\x01On", 0x03FF}, {"Epsilon", 0x0404}});
    return menu.prg;
}

TEST(AccuracyCoinReport, ResultBytesAndLines) {
    const std::vector<uint8_t> prg = two_page_menu();
    uint8_t ram[2048] = {};
    ram[0x400] = 0x41;  // passed with code G
    ram[0x401] = 0x42;  // failed with error G
    ram[0x402] = 0x04;  // not run
    ram[0x403] = 0xFF;  // skipped
    ram[0x404] = 0x01;  // passed
    AcccoinReport report;
    const std::string quiet = capture(prg, ram, false, report);
    EXPECT_EQ(quiet,
              "  [FAIL] Beta                         $401=42 (error G)\n"
              "  [----] Gamma                        $402=04\n"
              "AccuracyCoin: 2/5 passed, 1 failed, 1 skipped, 1 not run\n");
    EXPECT_EQ(report.passed, 2);
    EXPECT_EQ(report.total, 5);  // the $03xx test is neither shown nor counted
    const std::string verbose = capture(prg, ram, true, report);
    EXPECT_NE(verbose.find("Page 1: CPU\n  [PASS] Alpha                        $400=41 (code G)\n"), std::string::npos);
    EXPECT_NE(verbose.find("Page 2: PPU\n  [SKIP] Delta"), std::string::npos);
    EXPECT_NE(verbose.find("  [PASS] Epsilon                      $404=01\n"), std::string::npos);
    EXPECT_EQ(verbose.find("Power"), std::string::npos);
}

TEST(AccuracyCoinReport, ResultAddresses) {
    const std::vector<uint8_t> prg = two_page_menu();
    EXPECT_EQ(acccoin_result_address(prg.data(), prg.size(), 0, 2), 0x0402);
    EXPECT_EQ(acccoin_result_address(prg.data(), prg.size(), 1, 0), 0x0403);
    EXPECT_EQ(acccoin_result_address(prg.data(), prg.size(), 0, 3), 0);   // past the page's tests
    EXPECT_EQ(acccoin_result_address(prg.data(), prg.size(), 2, 0), 0);   // past the pages
}

TEST(AccuracyCoinReport, NoMenu) {
    std::vector<uint8_t> prg(32768, 0xFF);
    prg[0x100] = 0x01;  // first page pointer $8101: no menu
    prg[0x101] = 0x81;
    uint8_t ram[2048] = {};
    AcccoinReport report;
    EXPECT_EQ(capture(prg, ram, true, report), "AccuracyCoin: 0/0 passed, 0 failed, 0 skipped, 0 not run\n");
    EXPECT_EQ(report.total, 0);
}

TEST(AccuracyCoinReport, UnendedTextStaysInTheRom) {
    // A corrupt table whose names never end: the walk stops, the names are cut.
    std::vector<uint8_t> prg(32768, 'A');
    prg[0x100] = 0x02;
    prg[0x101] = 0x81;
    uint8_t ram[2048] = {};
    AcccoinReport report;
    const std::string text = capture(prg, ram, true, report);
    EXPECT_NE(text.find("AccuracyCoin: "), std::string::npos);
}

TEST(AccuracyCoinDriver, WalksTheMenuAndWaits) {
    AcccoinDriver driver;
    acccoin_driver_init(driver);
    uint8_t ram[2048] = {};
    ram[0xEC] = 10;  // the menu shows
    int frame = 0;
    while (driver.state == 0) {
        EXPECT_EQ(acccoin_driver_step(driver, ram), 0);
        ++frame;
    }
    EXPECT_EQ(frame, 31);
    int start_frames = 0;
    while (driver.state == 1) start_frames += acccoin_driver_step(driver, ram) == pad_start;
    EXPECT_EQ(start_frames, 4);  // Start held for four frames
    ram[0x35] = 1;                // the tests run
    acccoin_driver_step(driver, ram);
    EXPECT_EQ(driver.state, 3u);
    for (int i = 0; i < 100; ++i) acccoin_driver_step(driver, ram);
    EXPECT_EQ(driver.state, 3u);
    ram[0x35] = 0;  // quiet from now on
    for (int i = 0; i < 60; ++i) acccoin_driver_step(driver, ram);
    EXPECT_EQ(driver.state, 4u);
    for (int i = 0; i < 119; ++i) acccoin_driver_step(driver, ram);
    EXPECT_FALSE(driver.done);
    acccoin_driver_step(driver, ram);
    EXPECT_TRUE(driver.done);
    EXPECT_FALSE(driver.timed_out);
}

TEST(AccuracyCoinDriver, MenuThatNeverShowsTimesOut) {
    AcccoinDriver driver;
    acccoin_driver_init(driver);
    uint8_t ram[2048] = {};
    ram[0xEC] = 9;
    int frames = 0;
    while (!driver.done) {
        acccoin_driver_step(driver, ram);
        ++frames;
    }
    EXPECT_EQ(frames, 3601);
    EXPECT_TRUE(driver.timed_out);
}

TEST(AccuracyCoinDriver, StartPressedAgainWhenTheTestsDoNotBegin) {
    AcccoinDriver driver;
    acccoin_driver_init(driver);
    driver.state = 2;
    uint8_t ram[2048] = {};
    for (int i = 0; i < 120; ++i) acccoin_driver_step(driver, ram);
    EXPECT_EQ(driver.state, 1u);
}

TEST(SpamDriver, SeedZeroIsSeedOne) {
    const std::vector<uint8_t> prg = two_page_menu();
    SpamDriver zero, one;
    spam_driver_init(zero, prg.data(), prg.size(), 0, 1, 0, true);
    spam_driver_init(one, prg.data(), prg.size(), 0, 1, 1, true);
    EXPECT_EQ(zero.address_a, 0x0401);
    EXPECT_EQ(zero.address_b, 0x0402);
    uint8_t ram[2048] = {};
    ram[0xEC] = 10;
    ram[0x16] = 0xFF;
    for (int frame = 0; frame < 200; ++frame) {
        if (frame == 60) ram[0x16] = 1;
        ASSERT_EQ(spam_driver_step(zero, ram, nullptr), spam_driver_step(one, ram, nullptr)) << frame;
    }
    EXPECT_EQ(zero.state, one.state);
}

TEST(SpamDriver, CountsResultsAfterRunning) {
    const std::vector<uint8_t> prg = two_page_menu();
    SpamDriver driver;
    spam_driver_init(driver, prg.data(), prg.size(), 0, 1, 5, false);
    driver.state = 4;
    uint8_t ram[2048] = {};
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ram[0x401] = 3;  // running
    ram[0x402] = 3;
    spam_driver_step(driver, ram, out);
    ram[0x401] = 0x01;  // passed
    ram[0x402] = 0x0A;  // failed, error 2
    spam_driver_step(driver, ram, out);
    spam_driver_step(driver, ram, out);  // no new result
    std::fclose(out);
    EXPECT_EQ(driver.results, 2u);
    EXPECT_EQ(driver.passed, 1u);
    EXPECT_EQ(std::string(text, size), "frame 2: row 2 FAIL error 2 ($402=0A) after 2 results\n");
    std::free(text);
}

}  // namespace
