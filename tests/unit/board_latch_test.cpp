#include <gtest/gtest.h>

#include <vector>

#include "board_case_table.h"

// PRG banking, the CHR registers with the power-on latches ($FE) and the
// mirroring register of MMC2 and MMC4.
TEST(PatternLatchBoards, Banking) {
    const std::vector<Write> chr_registers = {{0xB000, 1}, {0xC000, 2}, {0xD000, 3}, {0xE000, 0x24}};
    const BoardCase cases[] = {
        {"MMC2 power-on", board(9, 128, 128), {}, pages_8k(0, 13, 14, 15), chr_4k(0, 0)},
        {"MMC2 $A000 picks 8 KB at $8000", board(9, 128, 128), {{0xA000, 0x13}}, pages_8k(3, 13, 14, 15)},
        {"MMC4 power-on", board(10, 128, 128), {}, pages_16k(0, 7), chr_4k(0, 0)},
        {"MMC4 $A000 picks 16 KB at $8000", board(10, 128, 128), {{0xAFFF, 2}}, pages_16k(2, 7)},
        {"MMC2 CHR: the $FE registers show", board(9, 128, 128), chr_registers, std::nullopt, chr_4k(2, 4)},
        {"MMC4 CHR: the $FE registers show", board(10, 128, 128), chr_registers, std::nullopt, chr_4k(2, 4)},
        {"$F000 bit 0: horizontal", board(9, 128, 128), {{0xF000, 1}}, std::nullopt, std::nullopt,
         mirroring_horizontal},
        {"$F000 bit 0 clear: vertical", board(10, 128, 128), {{0xF000, 1}, {0xFFFF, 0}}, std::nullopt,
         std::nullopt, mirroring_vertical},
    };
    for (const BoardCase& c : cases) run_case(c);
}

namespace {

// A pattern fetch, or the release of the read strobe that ends one.
struct FetchStep {
    uint16_t address;  // release: the strobe level 0
    bool release;
};
FetchStep fetch(uint16_t address) { return {address, false}; }
constexpr FetchStep release = {0, true};

}  // namespace

// The latches: set by fetches of the $FD and $FE tile rows, in force from the
// strobe release after the fetch. $FD banks: 1 ($0000) and 3 ($1000); $FE
// banks: 2 and 4.
TEST(PatternLatchBoards, LatchesFollowPatternFetches) {
    const struct {
        const char* name;
        uint16_t mapper;
        std::vector<FetchStep> steps;
        std::array<int, 8> chr;
    } cases[] = {
        {"MMC2: $0FD8 selects the $FD bank", 9, {fetch(0x0FD8), release}, chr_4k(1, 4)},
        {"MMC2: $0FD9 leaves latch 0", 9, {fetch(0x0FD9), release}, chr_4k(2, 4)},
        {"MMC4: $0FD9 sets latch 0", 10, {fetch(0x0FD9), release}, chr_4k(1, 4)},
        {"MMC4: $0FDF sets latch 0", 10, {fetch(0x0FDF), release}, chr_4k(1, 4)},
        {"MMC2: $0FE8 returns to $FE", 9, {fetch(0x0FD8), release, fetch(0x0FE8), release}, chr_4k(2, 4)},
        {"MMC2: $0FEF does not", 9, {fetch(0x0FD8), release, fetch(0x0FEF), release}, chr_4k(1, 4)},
        {"MMC2: latch 1 takes the whole $1FD8 row", 9, {fetch(0x1FDF), release}, chr_4k(2, 3)},
        {"MMC4: latch 1 back to $FE at $1FE8", 10, {fetch(0x1FD8), release, fetch(0x1FEB), release},
         chr_4k(2, 4)},
        {"Nothing before the strobe release", 9, {fetch(0x0FD8)}, chr_4k(2, 4)},
        {"The first fetch before a release counts", 9, {fetch(0x0FD8), fetch(0x1FD8), release}, chr_4k(1, 4)},
        {"Other tiles change nothing", 10, {fetch(0x0FC8), release, fetch(0x1FF8), release}, chr_4k(2, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_and_power_on(board(c.mapper, 128, 128));
        for (const Write& w : {Write{0xB000, 1}, Write{0xC000, 2}, Write{0xD000, 3}, Write{0xE000, 4}})
            bus_write(w.address, w.value);
        for (const FetchStep& step : c.steps) {
            if (step.release) {
                board_ppu_read_strobe(1);  // a high level ends nothing
                board_ppu_read_strobe(0);
            } else {
                board_chr_read(step.address);
            }
        }
        std::array<int, 8> pages{};
        for (unsigned slot = 0; slot < 8; ++slot) pages[slot] = int(cart.chr_map[slot] >> 10);
        EXPECT_EQ(pages, c.chr);
    }
}

// Latch bytes from a state image are used by their bit 0 only.
TEST(PatternLatchBoards, LatchBytesBeyondOneStayInsideTheRegisters) {
    load_and_power_on(board(9, 128, 128));
    bus_write(0xC000, 2);
    bus_write(0xE000, 4);
    cart.regs.chr0 = 0xFF;
    cart.regs.chr1 = 0x81;
    bus_write(0xB000, 1);  // any CHR register write maps both halves again
    std::array<int, 8> pages{};
    for (unsigned slot = 0; slot < 8; ++slot) pages[slot] = int(cart.chr_map[slot] >> 10);
    EXPECT_EQ(pages, chr_4k(2, 4));
}
